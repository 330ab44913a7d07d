// The modules layer's controller base: the framework's, with nothing added.
#pragma once

#include "RadOzar/ControllerClass.h"

class TModulesController : public TRadOzarController {
public:
    using TRadOzarController::TRadOzarController;
};
