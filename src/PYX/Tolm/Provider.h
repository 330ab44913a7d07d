// TPYXTolmProvider: the HR system's people for the supplier registry: its employees with a CPF of 11
// characters or more (after "." and "-" are taken out), with their address and contacts; an employee with
// a death date is sent as disabled. TPYXTolm::Registry hands the provider to the registry of providers and
// registers the registry routes.
#pragma once

#include "Zedirivez/Integracao/Tolm/Provider.h"

class TPYXTolmProvider : public TTolmSyncProvider {
public:
    int32_t CodigoSistema() const override { return 3; }
    std::string NomeOrigem() const override { return "DBPYX.TBL_FUNCIONARIO"; }
    int32_t Coletar(IConnection& AConnection, const TTolmFiltro& AFiltro, std::vector<TTolmPessoa>& ALista) override;

    // The collecting statement of a filter.
    static std::string SelectFor(const TTolmFiltro& AFiltro);
};

struct TPYXTolm {
    static void Registry();
};
