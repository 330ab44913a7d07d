// The people a synchronisation sends to the supplier registry come from a provider of the system that
// serves it: TTolmSyncProvider collects them from its database by a filter (TTolmFiltro). The process
// holds at most one provider (TTolmSyncRegistry), set at start and only read while the server serves.
#pragma once

#include "Zedirivez/Integracao/Tolm/Payload.h"
#include "Zedirivez/interfaces/connection.h"

#include <memory>
#include <string>
#include <vector>

struct TTolmFiltro {
    std::string Documento;    // not blank: only this document
    TDateTime DesdeData = 0;  // above 0: only people changed on or after this day
    int32_t Limite = 0;       // above 0: at most this many
    int32_t Offset = 0;       // above 0: skip this many

    void Clear() { *this = TTolmFiltro(); }
};

class TTolmSyncProvider {
public:
    virtual ~TTolmSyncProvider() = default;
    virtual int32_t CodigoSistema() const = 0;
    virtual std::string NomeOrigem() const = 0;
    // Appends the people that the filter selects; answers how many.
    virtual int32_t Coletar(IConnection& AConnection, const TTolmFiltro& AFiltro, std::vector<TTolmPessoa>& ALista) = 0;
    virtual std::string IbgeEntidade(IConnection& AConnection);
    virtual std::string TipoEntidade(IConnection& AConnection);
};

class TTolmSyncRegistry {
public:
    // Holds the provider (the one held before is freed); the one already held is kept.
    static void Registrar(std::shared_ptr<TTolmSyncProvider> AProvider);
    // The provider (shared, so that a run keeps it alive), or nothing.
    static std::shared_ptr<TTolmSyncProvider> Provider();
    static bool Disponivel() { return Provider() != nullptr; }
    static void Liberar();
};
