// TTolmSync: one synchronisation run: the provider's people, each checked, turned into the registry
// payload and inserted (or updated when the registry has it), one by one in the provider's order, on the
// caller's thread and connection. A person that fails is counted and does not stop the run; a database
// error while collecting ends it with that error.
#pragma once

#include "Zedirivez/Integracao/Tolm/Provider.h"
#include "Zedirivez/Integracao/Tolm/Resultado.h"

class TTolmSync {
public:
    static TTolmSyncResultado Sincronizar(IConnection& AConnection, const TTolmFiltro& AFiltro,
                                          const std::string& AToken);
};
