/*
 * Replaces secrets in names, values and whole texts by a fixed mask, judging a value by its name
 * or by its own form. Complete JSON is parsed and walked by Mask; JSON cut at a size limit cannot
 * be parsed, so MaskJsonPrefix scans it token by token under matching rules. Text chooses between
 * JSON, credential and form handling, and FirstBytes between Text and the scanner. The two paths
 * call each other for JSON carried inside strings, so a rule changed in one has to be changed in
 * the other.
 */
#include "Zedirivez/lib/SecretRedaction.h"

#include "platform/text/SecretText.h"
#include "platform/text/TextUtil.h"

#include <algorithm>
#include <string_view>
#include <vector>

using platform::text::Lower;

namespace TSecretRedaction {

bool IsSecretName(const std::string& AName) { return platform::text::IsSecretName(AName); }

bool IsCredentialText(const std::string& AValue) {
    size_t b = AValue.find_first_not_of(" \t");
    if (b == std::string::npos) return false;
    // Seven characters are the length of "bearer "; "basic " is one shorter, hence the prefix
    // test.
    const std::string head = Lower(AValue.substr(b, 7));
    if (head == "bearer " || head.rfind("basic ", 0) == 0) return true;
    // The length is counted from the first character that is not blank, so a short text such as
    // "eyJ.a.b" is not taken for a token.
    if (AValue.compare(b, 3, "eyJ") == 0 && std::count(AValue.begin(), AValue.end(), '.') == 2 && AValue.size() - b > 20)
        return true;
    return false;
}

std::string Value(const std::string& AName, const std::string& AValue) {
    return IsSecretName(AName) || IsCredentialText(AValue) ? std::string(kMask) : AValue;
}

namespace {

constexpr const char* kMaskToken = "\"***\"";

// Masks in place; true when anything was masked.
bool Mask(nlohmann::ordered_json& AValue) {
    bool masked = false;
    if (AValue.is_object()) {
        for (auto it = AValue.begin(); it != AValue.end(); ++it) {
            // The name decides before the value is looked at, so an object or array under a secret
            // name is replaced whole, without descending into it.
            if (IsSecretName(it.key()) && !it.value().is_null()) {
                it.value() = kMask;
                masked = true;
            } else {
                // Mask stands before the "or": the other way round, the first masked member would
                // stop the visit to those after it.
                masked = Mask(it.value()) || masked;
            }
        }
    } else if (AValue.is_array()) {
        for (auto& item : AValue) masked = Mask(item) || masked;
    } else if (AValue.is_string()) {
        // This reference points into AValue, so it must not be used once AValue is assigned; both
        // assignments below return at once.
        const std::string& text = AValue.get_ref<const std::string&>();
        if (IsCredentialText(text)) {
            AValue = kMask;
            return true;
        }
        // A JSON document carried as text (answers that hold a list as a JSON text) is masked inside.
        if (!text.empty() && (text[0] == '{' || text[0] == '[')) {
            auto inner = nlohmann::ordered_json::parse(text, nullptr, false);
            // The text is rewritten only when something inside was masked; otherwise it keeps its
            // own spacing.
            if (!inner.is_discarded() && Mask(inner)) {
                AValue = inner.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
                return true;
            }
        }
    }
    return masked;
}

// The text of a JSON string token (quotes included, the closing one perhaps missing); an escape cut at the
// end is left out.
std::string DecodeToken(std::string_view token, bool closed) {
    std::string raw(token);
    if (!closed) raw += '"';
    for (size_t drop = 0; drop <= 6 && drop + 2 <= raw.size(); ++drop) {
        std::string candidate = raw.substr(0, raw.size() - 1 - drop) + '"';
        auto parsed = nlohmann::ordered_json::parse(candidate, nullptr, false);
        if (parsed.is_string()) return parsed.get<std::string>();
        if (closed) break;
    }
    return std::string();
}

std::string EncodeToken(const std::string& text, bool closed) {
    std::string out = nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // Without its last quote the token ends inside the string, as the cut input did.
    if (!closed) out.pop_back();
    return out;
}

std::string MaskJsonPrefix(std::string_view in);

// A string value: a credential (or the start of one, when cut) is "***"; a JSON text inside is masked.
std::string StringValue(std::string_view token, bool closed) {
    const std::string text = DecodeToken(token, closed);
    const size_t b = text.find_first_not_of(" \t");
    // A cut may have removed the dots that IsCredentialText counts, so in an unclosed token the
    // opening letters alone are enough.
    const bool credentialStart = b != std::string::npos && text.compare(b, 3, "eyJ") == 0;
    if (IsCredentialText(text) || (!closed && credentialStart))
        return closed ? "\"***\"" : "\"***";
    if (!text.empty() && (text[0] == '{' || text[0] == '[')) {
        // A closed token holds its whole text and can go through Text; a cut one needs the prefix
        // scan again, one level down.
        std::string inner = closed ? Text(text) : MaskJsonPrefix(text);
        if (inner != text) return EncodeToken(inner, closed);
    }
    return std::string(token);
}

// Copies a JSON text that may end anywhere, masking as Mask does: a member with a secret name holds "***"
// (null stays null), a credential text is "***". Read token by token, so the cut may fall anywhere.
std::string MaskJsonPrefix(std::string_view in) {
    std::string out;
    out.reserve(in.size() + 16);
    // A string inside an object is a name or a value depending on position: expectKey is set by
    // the opening brace and by each comma, and cleared once the name is read.
    struct TLevel {
        bool object;
        bool expectKey;
    };
    std::vector<TLevel> levels;
    // Carries the verdict on a member's name over the colon to its value, and is cleared as soon
    // as that value is written.
    bool secretValue = false;
    size_t i = 0;
    // The end of the string token that begins at `from`; `closed` false when the text ends inside it.
    auto stringEnd = [&in](size_t from, bool& closed) {
        for (size_t j = from + 1; j < in.size(); ++j) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (in[j] == '\\') {
                ++j;
            } else if (in[j] == '"') {
                closed = true;
                return j + 1;
            }
        }
        closed = false;
        return in.size();
    };
    while (i < in.size()) {
        const char c = in[i];
        if (c == '"') {
            bool closed = false;
            const size_t end = stringEnd(i, closed);
            const std::string_view token = in.substr(i, end - i);
            if (!levels.empty() && levels.back().object && levels.back().expectKey) {
                secretValue = IsSecretName(DecodeToken(token, closed));
                levels.back().expectKey = false;
                out += token;
            } else if (secretValue) {
                out += kMaskToken;
                secretValue = false;
            } else {
                out += StringValue(token, closed);
            }
            i = end;
        } else if ((c == '{' || c == '[') && secretValue) {
            // The whole member's value is masked: skipped to its end, strings read as strings.
            size_t depth = 0;
            // Braces and brackets share one depth count, and strings are jumped over so that a
            // bracket in them is not counted: {"token":{"a":"}"},"b":1 becomes
            // {"token":"***","b":1. If the text ends first, the mask still stands for the part
            // read.
            while (i < in.size()) {
                if (in[i] == '"') {
                    bool closed = false;
                    i = stringEnd(i, closed);
                    continue;
                }
                if (in[i] == '{' || in[i] == '[') ++depth;
                if ((in[i] == '}' || in[i] == ']') && --depth == 0) {
                    ++i;
                    break;
                }
                ++i;
            }
            out += kMaskToken;
            secretValue = false;
        } else if (c == '{' || c == '[') {
            levels.push_back({c == '{', c == '{'});
            out += c;
            ++i;
        } else if (c == '}' || c == ']') {
            // A closing bracket without an opening one is copied and leaves the stack alone.
            if (!levels.empty()) levels.pop_back();
            out += c;
            ++i;
        } else if (c == ',') {
            if (!levels.empty() && levels.back().object) levels.back().expectKey = true;
            out += c;
            ++i;
        } else if (c == ':' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            out += c;
            ++i;
        } else {
            // A number or a literal.
            size_t end = in.find_first_of(",:{}[]\" \t\r\n", i);
            if (end == std::string_view::npos) end = in.size();
            const std::string_view word = in.substr(i, end - i);
            // Only a complete null is kept; one cut to "nu" is masked like any other word.
            if (secretValue && word != "null") out += kMaskToken;
            else out += word;
            secretValue = false;
            i = end;
        }
    }
    return out;
}

}  // namespace

void Json(nlohmann::ordered_json& AValue) { Mask(AValue); }

std::string FirstBytes(const std::string& AText, size_t ALimit, size_t ATotal) {
    // Both sizes must fit, because AText may itself be just the beginning of a body of ATotal
    // bytes.
    if (AText.size() <= ALimit && ATotal <= ALimit) return Text(AText);
    // Whole UTF-8 characters only; the masks may make the text a few bytes longer than the cut.
    size_t cut = std::min(AText.size(), ALimit);
    if (cut < AText.size())
        while (cut > 0 && (static_cast<unsigned char>(AText[cut]) & 0xC0) == 0x80) --cut;
    const std::string_view head(AText.data(), cut);
    const size_t b = head.find_first_not_of(" \t\r\n");
    std::string masked = b != std::string_view::npos && (head[b] == '{' || head[b] == '[' || head[b] == '"')
                             ? MaskJsonPrefix(head)
                             : Text(std::string(head));
    return masked + "... (" + std::to_string(std::max(ATotal, AText.size())) + " bytes)";
}

std::string Text(const std::string& AText) {
    auto parsed = nlohmann::ordered_json::parse(AText, nullptr, false);
    // Bare numbers, true, false and null are valid JSON too, but they go on to the tests below and
    // come back unchanged.
    if (!parsed.is_discarded() && (parsed.is_object() || parsed.is_array() || parsed.is_string())) {
        Json(parsed);
        return parsed.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    if (IsCredentialText(AText)) return kMask;
    // A form text: name=value pairs separated by "&", with no blanks or braces around.
    if (AText.find('=') == std::string::npos || AText.find_first_of(" \r\n{}[]\"") != std::string::npos) return AText;
    std::string out;
    size_t i = 0;
    // The bound includes the size so that a final "&" yields one last empty pair: "a=1&" comes
    // back with its "&".
    while (i <= AText.size()) {
        size_t end = AText.find('&', i);
        if (end == std::string::npos) end = AText.size();
        std::string pair = AText.substr(i, end - i);
        size_t eq = pair.find('=');
        // The split is at the first "=", so a value may hold more of them; "a=1&senha=2" becomes
        // "a=1&senha=***".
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
        // Member names cannot be changed in place, so the object is rebuilt, in the same order,
        // only when a name changes. Names that mask to the same text become one member holding the
        // last value.
        if (!renamed) return;
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (auto it = AValue.begin(); it != AValue.end(); ++it)
            out[platform::text::MaskForExit(it.key())] = std::move(it.value());
        AValue = std::move(out);
    }
}

}  // namespace TSecretRedaction
