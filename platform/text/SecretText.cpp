#include "platform/text/SecretText.h"

#include "platform/text/JsonText.h"
#include "platform/text/TextUtil.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace platform::text {

namespace {

// The configured secrets and the forms of them that are looked for, replaced whole by SetConfiguredSecrets.
struct TConfigured {
    std::vector<std::string> values;
    std::vector<std::string> forms;
};
std::mutex gSecretsMutex;
std::shared_ptr<const TConfigured> gSecrets = std::make_shared<TConfigured>();

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" decoded and "+" read as a blank, as a query value is read.
std::string QueryDecode(const std::string& AText) {
    std::string out;
    out.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
        if (AText[i] == '%' && i + 2 < AText.size() && HexValue(AText[i + 1]) >= 0 && HexValue(AText[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(AText[i + 1]) * 16 + HexValue(AText[i + 2]));
            i += 2;
        } else {
            out += AText[i] == '+' ? ' ' : AText[i];
        }
    }
    return out;
}

// The value as a JSON string of that form writes it, without its quotes.
std::string JsonEscaped(const std::string& AText, TJsonStringForm AForm) {
    std::string out;
    AppendJsonString(out, AText, AForm);
    return out.substr(1, out.size() - 2);
}

// Every occurrence of `value` in the text replaced by the mask, in one pass.
void ReplaceEvery(std::string& AText, const std::string& AValue) {
    size_t at = AText.find(AValue);
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(AText.size());
    size_t from = 0;
    for (; at != std::string::npos; at = AText.find(AValue, from)) {
        out.append(AText, from, at - from);
        out += kSecretMask;
        from = at + AValue.size();
    }
    out.append(AText, from, std::string::npos);
    AText = std::move(out);
}

// The forms of each value that a text can hold it in (as it is, percent-encoded, escaped in either JSON string
// form), each once, after those already in `AForms`; a value shorter than kMinSecretLength is not looked for.
void AddForms(std::vector<std::string>& AForms, const std::vector<std::string>& AValues) {
    for (const auto& value : AValues) {
        if (value.size() < kMinSecretLength) continue;
        for (const std::string& form : {value, PercentEncode(value), JsonEscaped(value, TJsonStringForm::Library),
                                         JsonEscaped(value, TJsonStringForm::Ascii)})
            if (std::find(AForms.begin(), AForms.end(), form) == AForms.end()) AForms.push_back(form);
    }
}

// The query part of a URL: where it begins (after "?") and ends (before "#"); npos when none.
void QueryBounds(const std::string& AUrl, size_t& ABegin, size_t& AEnd) {
    ABegin = AUrl.find('?');
    AEnd = AUrl.find('#', ABegin == std::string::npos ? 0 : ABegin);
    if (AEnd == std::string::npos) AEnd = AUrl.size();
    if (ABegin != std::string::npos) ++ABegin;
}

// Where the user part's password of a URL lies ("scheme://user:password@host"): false when it has none.
bool PasswordBounds(const std::string& AUrl, size_t& ABegin, size_t& AEnd) {
    const size_t scheme = AUrl.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t authorityEnd = AUrl.find_first_of("/?#", start);
    const size_t at = AUrl.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at == std::string::npos || at < start) return false;
    const size_t colon = AUrl.find(':', start);
    if (colon == std::string::npos || colon > at) return false;
    ABegin = colon + 1;
    AEnd = at;
    return true;
}

}  // namespace

bool IsSecretName(const std::string& AName) {
    const std::string name = Lower(AName);
    if (name == "key") return true;
    static const char* const parts[] = {"authorization", "token", "senha", "password", "passwd", "psswd",  "pwd",
                                        "secret",        "segredo", "apikey", "api_key", "api-key", "codigoacesso"};
    return std::any_of(std::begin(parts), std::end(parts),
                       [&](const char* p) { return name.find(p) != std::string::npos; });
}

std::string MaskUrl(const std::string& AUrl) {
    std::string out;
    size_t copied = 0;
    size_t pb = 0, pe = 0;
    if (PasswordBounds(AUrl, pb, pe)) {
        out.append(AUrl, 0, pb);
        out += kSecretMask;
        copied = pe;
    }
    size_t qb = 0, qe = 0;
    QueryBounds(AUrl, qb, qe);
    if (qb == std::string::npos || qb < copied) {
        out.append(AUrl, copied, std::string::npos);
        return out;
    }
    out.append(AUrl, copied, qb - copied);
    for (size_t i = qb; i < qe;) {
        size_t end = AUrl.find('&', i);
        if (end == std::string::npos || end > qe) end = qe;
        const size_t eq = AUrl.find('=', i);
        if (eq != std::string::npos && eq < end && IsSecretName(QueryDecode(AUrl.substr(i, eq - i))) && eq + 1 < end) {
            out.append(AUrl, i, eq + 1 - i);
            out += kSecretMask;
        } else {
            out.append(AUrl, i, end - i);
        }
        if (end < qe) out += '&';
        i = end + 1;
    }
    out.append(AUrl, qe, std::string::npos);
    return out;
}

std::vector<std::string> CallSecrets(const std::string& AUrl,
                                     const std::vector<std::pair<std::string, std::string>>& AHeaders) {
    std::vector<std::string> out;
    for (const auto& [name, value] : AHeaders) {
        if (!IsSecretName(name)) continue;
        out.push_back(value);
        // "Bearer abc", "Basic dXNl...": the credential without its scheme word.
        const std::string trimmed = Trim(value);
        if (const size_t blank = trimmed.find(' '); blank != std::string::npos) out.push_back(Trim(trimmed.substr(blank)));
    }
    size_t qb = 0, qe = 0;
    QueryBounds(AUrl, qb, qe);
    for (size_t i = qb; qb != std::string::npos && i < qe;) {
        size_t end = AUrl.find('&', i);
        if (end == std::string::npos || end > qe) end = qe;
        const size_t eq = AUrl.find('=', i);
        if (eq != std::string::npos && eq < end && IsSecretName(QueryDecode(AUrl.substr(i, eq - i)))) {
            const std::string sent = AUrl.substr(eq + 1, end - eq - 1);
            out.push_back(sent);
            out.push_back(QueryDecode(sent));
        }
        i = end + 1;
    }
    size_t pb = 0, pe = 0;
    if (PasswordBounds(AUrl, pb, pe)) {
        out.push_back(AUrl.substr(pb, pe - pb));
        out.push_back(QueryDecode(AUrl.substr(pb, pe - pb)));
    }
    return out;
}

TSecretMask::TSecretMask(const std::vector<std::string>& AValues) {
    AddForms(forms_, AValues);
    std::shared_ptr<const TConfigured> configured;
    {
        std::lock_guard lock(gSecretsMutex);
        configured = gSecrets;
    }
    for (const auto& form : configured->forms)
        if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) forms_.push_back(form);
    // Longer forms first, so that a value that holds another is masked whole.
    std::sort(forms_.begin(), forms_.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string TSecretMask::Apply(std::string AText) const {
    for (const auto& form : forms_) {
        if (AText.empty()) break;
        ReplaceEvery(AText, form);
    }
    return AText;
}

std::string MaskValues(std::string AText, const std::vector<std::string>& AValues) {
    if (AText.empty()) return AText;
    return TSecretMask(AValues).Apply(std::move(AText));
}

void SetConfiguredSecrets(std::vector<std::string> AValues) {
    AValues.erase(std::remove_if(AValues.begin(), AValues.end(), [](const std::string& v) { return v.empty(); }),
                  AValues.end());
    auto configured = std::make_shared<TConfigured>();
    AddForms(configured->forms, AValues);
    configured->values = std::move(AValues);
    std::lock_guard lock(gSecretsMutex);
    gSecrets = std::move(configured);
}

std::vector<std::string> ConfiguredSecrets() {
    std::lock_guard lock(gSecretsMutex);
    return gSecrets->values;
}

}  // namespace platform::text
