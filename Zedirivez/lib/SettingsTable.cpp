/*
 * Fills variables from a table of setting descriptions: an entry's text comes from the
 * environment, the ini file or its default, is checked against type and bounds, and goes to the
 * entry's holder, a group of setter and getter closures. ReadSettings and SetDefaults write
 * through the setters, while SettingValue reads back through the getters. Nothing is remembered
 * between calls; notes, the first error and the secrets travel in the returned report. Holders
 * made by Into keep a reference, so the variable must outlive the table that names it.
 */
#include "Zedirivez/lib/SettingsTable.h"

#include "platform/ini/IniFile.h"
#include "platform/text/TextUtil.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Whether the text is a decimal whole number (a sign allowed), whatever its size; its value saturates.
bool WholeNumber(const std::string& AText, long long& AValue) {
    const std::string t = platform::text::Trim(AText);
    size_t i = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
    // Catches both the empty text (0 >= 0) and a lone sign (1 >= 1). AValue is left as it was when
    // the answer is false, so callers give it a start value.
    if (i >= t.size()) return false;
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return false;
    errno = 0;
    AValue = std::strtoll(t.c_str(), nullptr, 10);  // LLONG_MIN or LLONG_MAX when it does not fit
    return true;
}

// The leading space lets a caller append the result straight after a number; a type without a unit
// adds nothing.
const char* Unit(TSettingType AType) {
    switch (AType) {
        case TSettingType::Megabytes: return " MB";
        case TSettingType::Seconds: return " segundos";
        case TSettingType::Milliseconds: return " milissegundos";
        default: return "";
    }
}

// A line of the file as a note shows it: a secret's value written "***".
std::string Shown(const platform::TIniLine& ALine, bool ASecret) {
    const std::string text = platform::text::Trim(ALine.Text);
    // A secret's line is cut at its first "=", so "Key = abc" shows as "Key=***".
    return "linha " + std::to_string(ALine.Number) + " (" +
           (ASecret ? platform::text::Trim(text.substr(0, text.find('='))) + "=***" : text) + ")";
}

// A number's holder: set from the number read (a flag's 0 or 1), read back as a number.
template <typename T>
TSettingHolder NumberHolder(T& AHolder) {
    // The slots are text setter, number setter, text getter, number getter; a numeric holder
    // leaves the text ones null. The cast narrows without a check, so an entry's bounds, and its
    // default, must fit T, counted in bytes for megabytes.
    return {nullptr, [&AHolder](long long v) { AHolder = static_cast<T>(v); }, nullptr,
            [&AHolder] { return static_cast<long long>(AHolder); }};
}

}  // namespace

TSettingHolder Into(std::string& AHolder) {
    return {[&AHolder](const std::string& v) { AHolder = v; }, nullptr, [&AHolder] { return AHolder; }, nullptr};
}
TSettingHolder Into(int& AHolder) { return NumberHolder(AHolder); }
TSettingHolder Into(bool& AHolder) { return NumberHolder(AHolder); }
TSettingHolder Into(size_t& AHolder) { return NumberHolder(AHolder); }
TSettingHolder Into(long long& AHolder) { return NumberHolder(AHolder); }
TSettingHolder IntoText(std::function<void(const std::string&)> ASet, std::function<std::string()> AGet) {
    return {std::move(ASet), nullptr, std::move(AGet), nullptr};
}
// For megabytes ASet receives bytes, and AGet must answer in bytes too, because SettingValue
// shifts its result back.
TSettingHolder IntoNumber(std::function<void(long long)> ASet, std::function<long long()> AGet) {
    return {nullptr, std::move(ASet), nullptr, std::move(AGet)};
}

std::string SettingValue(const TSetting& ASetting) {
    if (ASetting.Type == TSettingType::Text) return ASetting.Holder.TextValue ? ASetting.Holder.TextValue() : "";
    long long value = ASetting.Holder.NumberValue ? ASetting.Holder.NumberValue() : 0;
    // Drops what is below a whole megabyte: 1572864 bytes (1.5 MB) come out as 1.
    if (ASetting.Type == TSettingType::Megabytes) value >>= 20;
    if (ASetting.Type == TSettingType::Flag) value = value != 0;
    return std::to_string(value);
}

void SetDefaults(const std::vector<TSetting>& ATable) {
    for (const TSetting& s : ATable) {
        if (!s.Default && !s.DefaultOf) continue;
        // DefaultOf wins over Default and is called anew here, so its answer may differ from that
        // of an earlier reading.
        const std::string def = s.DefaultOf ? s.DefaultOf() : s.Default;
        long long number = 0;
        // A numeric entry whose default is no whole number, such as an empty text, keeps its
        // holder's value, since WholeNumber refuses it.
        if (s.Type == TSettingType::Text) {
            if (s.Holder.Text) s.Holder.Text(def);
        } else if (WholeNumber(def, number) && s.Holder.Number) {
            // A default of 64 megabytes reaches the holder as 67108864. Min and Max are not
            // consulted here.
            s.Holder.Number(s.Type == TSettingType::Megabytes ? number << 20 : number);
        }
    }
}

TSettingsReport ReadSettings(const platform::TIniFile& AIni, const std::string& ASection,
                             const std::vector<TSetting>& ATable) {
    TSettingsReport report;
    // Lines name the file an administrator edits: the one behind a link.
    const std::string fileName = AIni.RealFileName();
    for (const TSetting& s : ATable) {
        const std::string def = s.DefaultOf ? s.DefaultOf() : s.Default ? s.Default : "";
        const char* env = s.Env ? std::getenv(s.Env) : nullptr;
        // A variable that is set but empty counts as not set, and the file is asked instead.
        const bool fromEnv = env && *env;
        const bool inFile = AIni.ValueExists(ASection, s.Key);
        std::string value = fromEnv ? std::string(env) : AIni.ReadString(ASection, s.Key, def);
        // Carries the value in clear. Only the numeric branches below put it in a note or the
        // error; a text entry leaves the loop before that.
        const std::string where = fromEnv ? std::string(s.Env) + "=" + value
                                          : fileName + " [" + ASection + "] " + s.Key + "=" + value;
        if (const auto lines = AIni.KeyLines(ASection, s.Key); lines.size() > 1) {
            std::string all;
            // Joins with commas and a final "e": three lines read "linha 3 (...), linha 8 (...) e
            // linha 12 (...)".
            for (size_t i = 0; i < lines.size(); ++i)
                all += (i == 0 ? "" : i + 1 == lines.size() ? " e " : ", ") + Shown(lines[i], s.Secret);
            report.Notes.push_back(fileName + " [" + ASection + "] " + s.Key + " aparece " + std::to_string(lines.size()) +
                                   " vezes: " + all + "; vale a primeira");
        }
        if (!fromEnv && !inFile && !s.Default && !s.DefaultOf) continue;  // the holder keeps its value
        if (s.Type == TSettingType::Text) {
            // The default replaces a blank value before the holder and the secret list see it, so
            // both get the value in use.
            if (s.BlankIsDefault && platform::text::Trim(value).empty()) value = def;
            if (s.Holder.Text) s.Holder.Text(value);
            if (s.Secret && !value.empty()) report.Secrets.push_back(value);
            continue;
        }
        long long number = 0, fallback = 0;
        // The result is ignored on purpose of the start value: a default that is no number leaves
        // fallback at 0.
        WholeNumber(def, fallback);
        if (!WholeNumber(value, number)) {
            if (s.Type == TSettingType::Flag)
                report.Notes.push_back(where + " não é um número (0 desliga, 1 liga); usado o padrão " + def);
            else
                report.Notes.push_back(where + " não é um número inteiro; usado o padrão " + def);
            // The fallback skips the range test, which sits in a later branch of the same chain,
            // so a default outside Min..Max is taken as it is.
            number = fallback;
        } else if (s.Type == TSettingType::Flag) {
            if (number != 0 && number != 1) report.Notes.push_back(where + " não é 0 nem 1; usado 1 (liga)");
            number = number != 0;
        } else if (number < s.Min || number > s.Max) {
            // With the range name "portas" and bounds 1 and 65535 this reads " está fora do
            // intervalo de portas 1 a 65535".
            const std::string range = std::string(" está fora do intervalo ") +
                                      (s.RangeName ? std::string("de ") + s.RangeName + " " : "") + std::to_string(s.Min) +
                                      " a " + std::to_string(s.Max) + Unit(s.Type);
            const bool below = number < s.Min;
            // With Min 10, Max 100 and BelowIsDefault, 5 takes the default, while 500 falls
            // through to the error at the end of the chain.
            if (s.OutOfBounds == TOutOfBounds::IsDefault || (below && s.OutOfBounds == TOutOfBounds::BelowIsDefault)) {
                report.Notes.push_back(where + range + "; usado o padrão " + def);
                number = fallback;
            } else if (below && s.OutOfBounds == TOutOfBounds::BelowIsMin) {
                report.Notes.push_back(where + " está abaixo do mínimo de " + std::to_string(s.Min) + Unit(s.Type) + "; usado " +
                                       std::to_string(s.Min));
                number = s.Min;
            } else {
                // Only the first error is kept, but the loop goes on, so later entries still fill
                // their holders and add their notes. The refused entry's holder is not touched.
                if (report.Error.empty()) report.Error = where + range;
                continue;
            }
        }
        // The shift comes after the range test because Min and Max are in megabytes. A number too
        // large for long long has saturated by then, so a lower Max catches it before it could be
        // shifted.
        if (s.Type == TSettingType::Megabytes) number <<= 20;
        if (s.Holder.Number) s.Holder.Number(number);
    }
    return report;
}
