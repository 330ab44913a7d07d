// TLibFunctions text: accents, characters not allowed in file names, digits.
#pragma once

#include <string>

namespace TLibFunctions {
// Accented letters become their plain letters of the same case.
std::string RemoveAcentos(const std::string& AValue);
// Without the characters not allowed in Windows file names (" * / : < > ? \ |), accents removed.
std::string RemoveCaracterNome(const std::string& AValue);
std::string SomenteNumero(const std::string& AValue);
}  // namespace TLibFunctions
