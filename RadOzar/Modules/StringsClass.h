// The modules layer's text toolbox: the framework's, with nothing added.
#pragma once

#include "RadOzar/RadOzarStrings.h"

class TModulesStrings : public TRadOzarStrings {};
