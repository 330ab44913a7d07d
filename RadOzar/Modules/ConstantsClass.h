// The modules layer's constants: nothing of its own; the product's are in PYX/ConstantsClass.h.
#pragma once

#include "RadOzar/ConstantsClass.h"
