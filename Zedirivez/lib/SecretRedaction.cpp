#include "Zedirivez/lib/SecretRedaction.h"

#include "platform/text/SecretText.h"
#include "platform/text/TextUtil.h"

#include <algorithm>

using platform::text::Lower;

namespace TSecretRedaction {

bool IsSecretName(const std::string& AName) { return platform::text::IsSecretName(AName); }

bool IsCredentialText(const std::string& AValue) {
    size_t b = AValue.find_first_not_of(" \t");
    if (b == std::string::npos) return false;
    const std::string head = Lower(AValue.substr(b, 7));
    if (head == "bearer " || head.rfind("basic ", 0) == 0) return true;
    if (AValue.compare(b, 3, "eyJ") == 0 && std::count(AValue.begin(), AValue.end(), '.') == 2 && AValue.size() - b > 20)
        return true;
    return false;
}

std::string Value(const std::string& AName, const std::string& AValue) {
    return IsSecretName(AName) || IsCredentialText(AValue) ? std::string(kMask) : AValue;
}

namespace {

// Masks in place; true when anything was masked.
bool Mask(nlohmann::ordered_json& AValue) {
    bool masked = false;
    if (AValue.is_object()) {
        for (auto it = AValue.begin(); it != AValue.end(); ++it) {
            if (IsSecretName(it.key()) && !it.value().is_null()) {
                it.value() = kMask;
                masked = true;
            } else {
                masked = Mask(it.value()) || masked;
            }
        }
    } else if (AValue.is_array()) {
        for (auto& item : AValue) masked = Mask(item) || masked;
    } else if (AValue.is_string()) {
        const std::string& text = AValue.get_ref<const std::string&>();
        if (IsCredentialText(text)) {
            AValue = kMask;
            return true;
        }
        // A JSON document carried as text (answers that hold a list as a JSON text) is masked inside.
        if (!text.empty() && (text[0] == '{' || text[0] == '[')) {
            auto inner = nlohmann::ordered_json::parse(text, nullptr, false);
            if (!inner.is_discarded() && Mask(inner)) {
                AValue = inner.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
                return true;
            }
        }
    }
    return masked;
}

}  // namespace

void Json(nlohmann::ordered_json& AValue) { Mask(AValue); }

std::string Text(const std::string& AText) {
    auto parsed = nlohmann::ordered_json::parse(AText, nullptr, false);
    if (!parsed.is_discarded() && (parsed.is_object() || parsed.is_array() || parsed.is_string())) {
        Json(parsed);
        return parsed.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    if (IsCredentialText(AText)) return kMask;
    // A form text: name=value pairs separated by "&", with no blanks or braces around.
    if (AText.find('=') == std::string::npos || AText.find_first_of(" \r\n{}[]\"") != std::string::npos) return AText;
    std::string out;
    size_t i = 0;
    while (i <= AText.size()) {
        size_t end = AText.find('&', i);
        if (end == std::string::npos) end = AText.size();
        std::string pair = AText.substr(i, end - i);
        size_t eq = pair.find('=');
        if (eq != std::string::npos) pair = pair.substr(0, eq + 1) + Value(pair.substr(0, eq), pair.substr(eq + 1));
        out += (i == 0 ? "" : "&") + pair;
        i = end + 1;
    }
    return out;
}

void ForExit(nlohmann::ordered_json& AValue) {
    if (AValue.is_string()) {
        std::string& text = AValue.get_ref<std::string&>();
        text = platform::text::MaskForExit(std::move(text));
    } else if (AValue.is_array()) {
        for (auto& item : AValue) ForExit(item);
    } else if (AValue.is_object()) {
        bool renamed = false;
        for (auto it = AValue.begin(); it != AValue.end(); ++it) {
            ForExit(it.value());
            renamed = renamed || platform::text::MaskForExit(it.key()) != it.key();
        }
        if (!renamed) return;
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (auto it = AValue.begin(); it != AValue.end(); ++it)
            out[platform::text::MaskForExit(it.key())] = std::move(it.value());
        AValue = std::move(out);
    }
}

}  // namespace TSecretRedaction
