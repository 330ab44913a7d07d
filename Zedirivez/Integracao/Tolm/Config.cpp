/*
 * One table ties each key to its default, its bounds and a static field of TTolmSettings; loading
 * and resetting both go through it, and the getters return copies of those fields. The fields have
 * no lock, so loading must be over before other threads read them.
 */
#include "Zedirivez/Integracao/Tolm/Config.h"

#include "Zedirivez/lib/ServerConfig.h"
#include "platform/ini/IniFile.h"
#include "platform/text/TextUtil.h"

#include <climits>

// Built on the first call and shared afterwards. The addresses and the kind of entity are
// normalised as they are stored, so readers can use them directly.
const std::vector<TSetting>& TolmSettings() {
    static const std::vector<TSetting> table = {
        {.Key = "tolmUrl", .Meaning = "the base address of the supplier registry",
         .Holder = IntoText([](const std::string& v) { TTolmSettings::TolmUrl = TTolmConfig::NormalizarUrl(v); },
                            [] { return TTolmSettings::TolmUrl; })},
        {.Key = "controladorUrl", .Meaning = "the base address of the sanctions service",
         .Holder = IntoText([](const std::string& v) { TTolmSettings::ControladorUrl = TTolmConfig::NormalizarUrl(v); },
                            [] { return TTolmSettings::ControladorUrl; })},
        {.Key = "controladorApiKey", .Meaning = "the sanctions service's key, sent as `X-API-Key`", .Secret = true,
         .Holder = Into(TTolmSettings::ApiKey)},
        // 30000 when the value read is not above 0.
        {.Key = "integracaoTimeOut", .Meaning = "milliseconds one call to the supplier registry or the sanctions service may take",
         .Default = "30000", .Type = TSettingType::Milliseconds, .Min = 1, .Max = INT_MAX,
         .OutOfBounds = TOutOfBounds::BelowIsDefault, .Holder = Into(TTolmSettings::TimeOut)},
        {.Key = "ibgeEntidade", .Meaning = "the entity's 7-digit municipality code for sanction queries",
         .Holder = Into(TTolmSettings::Ibge)},
        {.Key = "tipoEntidade", .Meaning = "the kind of entity for sanction queries",
         .Holder = IntoText([](const std::string& v) { TTolmSettings::Tipo = platform::text::Lower(platform::text::Trim(v)); },
                            [] { return TTolmSettings::Tipo; })},
        {.Key = "tolmSyncLimiteMaximo", .Meaning = "the most employees one `POST /api/v1/nimbrel/tolm/sync` sends",
         .Default = "500", .Type = TSettingType::Integer, .Min = 1, .Max = 100000, .Holder = Into(TTolmSettings::SyncMax)},
    };
    return table;
}

std::string TTolmConfig::NormalizarUrl(const std::string& AUrl) {
    std::string url = platform::text::Trim(AUrl);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

void TTolmConfig::Carregar() { CarregarDe(TServerPlaces::SettingsFile(), TSystemIdentity::SettingsSection()); }

void TTolmConfig::CarregarDe(const std::string& AFileName, const std::string& ASection) {
    ReadSettings(platform::TIniFile(AFileName), ASection, TolmSettings());
}

void TTolmConfig::Reset() { SetDefaults(TolmSettings()); }

// Seven ASCII digits: "1234567" passes, "123456" and "12345-7" do not. The value is not trimmed
// here, so a blank left in it fails too. Only the form is checked, not whether the municipality
// exists.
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
// The fallback is applied on reading and the field stays empty, so the table's own getter still
// reports the value as unset.
std::string TTolmConfig::TipoEntidade() { return TTolmSettings::Tipo.empty() ? "all" : TTolmSettings::Tipo; }
int TTolmConfig::SyncLimiteMaximo() { return TTolmSettings::SyncMax; }
