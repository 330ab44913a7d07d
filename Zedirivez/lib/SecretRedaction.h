// Secrets out of the records the server keeps or hands on (audit records, protocol records): a value
// that would let its reader act as someone else is written "***".
//
// A name (header, query key, JSON member) is secret as platform::text::IsSecretName tells: when it contains,
// in any letter case, AUTHORIZATION, TOKEN, SENHA, PASSWORD, PASSWD, PSSWD, PWD, SECRET, SEGREDO, APIKEY,
// API_KEY, API-KEY or CODIGOACESSO, or is "key" (the database password member of token subjects). A text is a credential by its form when it begins
// with the scheme word "Bearer " or "Basic " or looks like a JWT ("eyJ..." with two dots).
#pragma once

#include "platform/text/SecretText.h"

#include <nlohmann/json.hpp>

#include <string>

namespace TSecretRedaction {

inline constexpr const char* kMask = platform::text::kSecretMask;

bool IsSecretName(const std::string& AName);
bool IsCredentialText(const std::string& AValue);
// The value of a named entry: "***" when the name is secret or the value a credential.
std::string Value(const std::string& AName, const std::string& AValue);
// In place, at any depth: members with a secret name and strings that are credentials become "***"; a
// string that holds a JSON object or array is masked inside (and written back compactly when it changed).
void Json(nlohmann::ordered_json& AValue);
// A body text: JSON through Json (written back compactly, other characters kept), a form text
// ("a=1&senha=2") pair by pair, a credential as a whole; any other text as it is.
std::string Text(const std::string& AText);
// The first ALimit bytes of a text too long to keep, masked as Text masks a whole one, followed by
// "... (<ATotal> bytes)": a JSON text is read only as far as it goes (a secret member cut in its value is
// "***", a credential cut in its text too), so nothing longer than the cut is parsed or copied. The whole
// text through Text when it is not longer than ALimit.
std::string FirstBytes(const std::string& AText, size_t ALimit, size_t ATotal);
// In place, at any depth: every string (and member name) as it may leave the process
// (platform::text::MaskForExit: the configured secrets and those of the calls of the thread's work).
void ForExit(nlohmann::ordered_json& AValue);

}  // namespace TSecretRedaction
