#include "Zedirivez/Integracao/Tolm/Config.h"

#include "Zedirivez/Horse/SettingsTable.h"
#include "Zedirivez/Horse/horseclass.h"
#include "platform/ini/IniFile.h"
#include "platform/text/TextUtil.h"

std::string TTolmConfig::NormalizarUrl(const std::string& AUrl) {
    std::string url = platform::text::Trim(AUrl);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

void TTolmConfig::Carregar() { CarregarDe(Tserver::SettingsFileName(), Tserver::SettingsSection()); }

void TTolmConfig::CarregarDe(const std::string& AFileName, const std::string& ASection) {
    ReadSettings(platform::TIniFile(AFileName), ASection, TolmSettings());
}

void TTolmConfig::Reset() {
    TTolmSettings::TolmUrl.clear();
    TTolmSettings::ControladorUrl.clear();
    TTolmSettings::ApiKey.clear();
    TTolmSettings::Ibge.clear();
    TTolmSettings::Tipo.clear();
    TTolmSettings::TimeOut = 30000;
    TTolmSettings::SyncMax = 500;
}

bool TTolmConfig::IbgeValido() {
    const std::string ibge = IbgeEntidade();
    if (ibge.size() != 7) return false;
    for (char c : ibge)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string TTolmConfig::TolmUrl() { return TTolmSettings::TolmUrl; }
std::string TTolmConfig::ControladorUrl() { return TTolmSettings::ControladorUrl; }
std::string TTolmConfig::ControladorApiKey() { return TTolmSettings::ApiKey; }
int TTolmConfig::TimeOut() { return TTolmSettings::TimeOut; }
std::string TTolmConfig::IbgeEntidade() { return TTolmSettings::Ibge; }
std::string TTolmConfig::TipoEntidade() { return TTolmSettings::Tipo.empty() ? "all" : TTolmSettings::Tipo; }
int TTolmConfig::SyncLimiteMaximo() { return TTolmSettings::SyncMax; }
