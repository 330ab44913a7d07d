// The modules layer's configuration controller: the framework's, with nothing added.
#pragma once

#include "RadOzar/SYS_CONFIGControllerClass.h"

class TModulesSYS_CONFIG_Controller : public TSYS_CONFIG_Controller {
public:
    using TSYS_CONFIG_Controller::TSYS_CONFIG_Controller;
};
