// TLibFunctions CPF and CNPJ check digits.
#pragma once

#include <string>

namespace TLibFunctions {
// Punctuation is ignored, fewer than 11 digits get leading zeros, repeated digits are invalid.
bool ValidaCPF(const std::string& ACPF);
// The same as ValidarCNPJAlfanumerico (the numeric CNPJ is its all-digit case).
bool ValidaCNPJ(const std::string& ACNPJ);
// 14 letters or digits (case ignored, punctuation dropped) whose two check digits are right.
bool ValidarCNPJAlfanumerico(const std::string& CNPJ);
}  // namespace TLibFunctions
