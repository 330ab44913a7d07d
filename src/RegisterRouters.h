// TRegisterRouters: the system identity of this server and the registration of every product route,
// in one fixed order.
#pragma once

class TRegisterRouters {
public:
    // System name "NIMBREL_PYX", id 3, HTTP port 20030, update port 30030, update service
    // "NIMBREL_PYX_UPDATE_30030". Calling it again sets them again.
    static void setConfigSystem();
    static void Registry();
    static void AfterStart() {}
    static void OnDestroy() {}
};
