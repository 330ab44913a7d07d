// TRegisterRouters: the system identity of this server and the registration of every product route,
// in one fixed order.
#pragma once

struct TEntity;
class TModelMeta;

class TRegisterRouters {
public:
    // System name "NIMBREL_PYX", id 3, HTTP port 20030, update port 30030, update service
    // "NIMBREL_PYX_UPDATE_30030". Calling it again sets them again.
    static void setConfigSystem();
    // Every registration of the list, in its order: the HR tables' entities and the controllers of
    // their own.
    static void Registry();
    // The entity of the list whose model is of that class; nullptr when none is.
    static const TEntity* Entity(const TModelMeta& AModel);
    static void AfterStart() {}
    static void OnDestroy() {}
};
