#include "Zedirivez/Integracao/Tolm/Config.h"

#include "Zedirivez/Horse/horseclass.h"
#include "platform/ini/IniFile.h"
#include "platform/text/TextUtil.h"

#include <mutex>

namespace {

struct TValues {
    bool loaded = false;
    std::string tolmUrl, controladorUrl, apiKey, ibge, tipo;
    int timeOut = 30000;
    int syncMax = 500;
};

std::mutex gLock;
TValues gValues;

TValues Snapshot() {
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gValues.loaded) return gValues;
    }
    TTolmConfig::Carregar();
    std::lock_guard<std::mutex> lock(gLock);
    return gValues;
}

}  // namespace

std::string TTolmConfig::NormalizarUrl(const std::string& AUrl) {
    std::string url = platform::text::Trim(AUrl);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

void TTolmConfig::Carregar() { CarregarDe(Tserver::SettingsFileName(), Tserver::SettingsSection()); }

void TTolmConfig::CarregarDe(const std::string& AFileName, const std::string& ASection) {
    platform::TIniFile ini(AFileName);
    TValues v;
    v.tolmUrl = NormalizarUrl(ini.ReadString(ASection, "tolmUrl", ""));
    v.controladorUrl = NormalizarUrl(ini.ReadString(ASection, "controladorUrl", ""));
    v.apiKey = platform::text::Trim(ini.ReadString(ASection, "controladorApiKey", ""));
    v.timeOut = ini.ReadInteger(ASection, "integracaoTimeOut", 30000);
    if (v.timeOut <= 0) v.timeOut = 30000;
    v.ibge = platform::text::Trim(ini.ReadString(ASection, "ibgeEntidade", ""));
    v.tipo = platform::text::Lower(platform::text::Trim(ini.ReadString(ASection, "tipoEntidade", "")));
    v.syncMax = ini.ReadInteger(ASection, "tolmSyncLimiteMaximo", 500);
    if (v.syncMax <= 0) v.syncMax = 500;
    v.loaded = true;
    std::lock_guard<std::mutex> lock(gLock);
    gValues = std::move(v);
}

void TTolmConfig::Reset() {
    std::lock_guard<std::mutex> lock(gLock);
    gValues = TValues();
}

bool TTolmConfig::IbgeValido() {
    const std::string ibge = IbgeEntidade();
    if (ibge.size() != 7) return false;
    for (char c : ibge)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string TTolmConfig::TolmUrl() { return Snapshot().tolmUrl; }
std::string TTolmConfig::ControladorUrl() { return Snapshot().controladorUrl; }
std::string TTolmConfig::ControladorApiKey() { return Snapshot().apiKey; }
int TTolmConfig::TimeOut() { return Snapshot().timeOut; }
std::string TTolmConfig::IbgeEntidade() { return Snapshot().ibge; }
std::string TTolmConfig::TipoEntidade() {
    const std::string tipo = Snapshot().tipo;
    return tipo.empty() ? "all" : tipo;
}
int TTolmConfig::SyncLimiteMaximo() { return Snapshot().syncMax; }
