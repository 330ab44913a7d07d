// TTolmConfig: the settings of the supplier-registry integration, from this server's section of the
// settings file: the registry's and the sanctions service's addresses, the service's key (a secret: never
// logged nor answered), the time-out of one call, the entity's municipality code and kind of entity, and the
// most people one synchronisation run may send. Each is declared in its table (TolmSettings), with what it
// means; the server reads them with its own settings before it listens, into TTolmSettings, and they are
// only read afterwards.
#pragma once

#include "Zedirivez/lib/SettingsTable.h"

#include <string>
#include <vector>

// The keys of the supplier registry and the sanctions service in the settings table (the server's table holds
// them too).
const std::vector<TSetting>& TolmSettings();

// The values as read.
struct TTolmSettings {
    static inline std::string TolmUrl, ControladorUrl, ApiKey, Ibge, Tipo;
    static inline int TimeOut = 30000;
    static inline int SyncMax = 500;
};

class TTolmConfig {
public:
    // Reads the server's settings file now.
    static void Carregar();
    // Reads the given file's section now (the server's own file and section by Carregar).
    static void CarregarDe(const std::string& AFileName, const std::string& ASection);
    // Every value back to its default (the table's).
    static void Reset();

    static std::string NormalizarUrl(const std::string& AUrl);
    static bool IbgeValido();
    static bool TolmHabilitado() { return !TolmUrl().empty(); }
    static bool ControladorHabilitado() { return !ControladorUrl().empty(); }

    static std::string TolmUrl();
    static std::string ControladorUrl();
    static std::string ControladorApiKey();
    static int TimeOut();
    static std::string IbgeEntidade();
    static std::string TipoEntidade();
    static int SyncLimiteMaximo();
};
