// TModulesExDict: the modules layer's string dictionary, the framework's with nothing added. The
// product's code lists answer one.
#pragma once

#include "RadOzar/RadOzarLibrary.h"

class TModulesExDict : public TRadOzarExDict {};
