// TTolmConfig: the settings of the supplier-registry integration, from this server's section of the
// settings file, read with the server's settings before it listens (Zedirivez/Horse/SettingsTable.h) into
// TTolmSettings, and only read afterwards:
//   tolmUrl, controladorUrl      base addresses of the registry and the sanctions service (trailing "/" removed)
//   controladorApiKey            the sanctions service's key (a secret: never logged nor answered)
//   integracaoTimeOut            milliseconds one call may take (30000, also for a value of 0 or less)
//   ibgeEntidade, tipoEntidade   the entity's 7-digit municipality code and kind of entity ("all" when empty)
//   tolmSyncLimiteMaximo         the most people one synchronisation run may send (500; 1 to 100000)
#pragma once

#include <string>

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
    // Every value back to its default.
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
