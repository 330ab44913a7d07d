// Check digits of the Brazilian tax identifiers: the CPF of a person and the CNPJ of an organisation, the
// CNPJ in its alphanumeric form (letters allowed in the first twelve characters).
#include "Zedirivez/lib/LibFunctionsDocs.h"
#include "Zedirivez/lib/LibFunctionsTextUtil.h"

#include <array>

namespace {

// Modulo-11 check digit of CNPJ characters (value = character code - 48), weights 2..9 from the right.
int CnpjCheckDigit(const std::string& chars) {
    int sum = 0, weight = 2;
    for (size_t k = chars.size(); k-- > 0;) {
        sum += (static_cast<unsigned char>(chars[k]) - 48) * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

}  // namespace

bool TLibFunctions::ValidaCPF(const std::string& ACPF) {
    std::string digits = TrimStr(ACPF, true);
    if (digits.size() < 11) digits.insert(0, 11 - digits.size(), '0');
    if (Verifica_NumRepetidos(digits, static_cast<int>(digits.size()))) return false;
    std::array<int, 9> d{};
    for (size_t k = 0; k < 9; ++k) d[k] = digits[k] - '0';
    int sum = 0;
    for (size_t k = 0; k < 9; ++k) sum += static_cast<int>(10 - k) * d[k];
    int first = 11 - sum % 11;
    if (first >= 10) first = 0;
    sum = 0;
    for (size_t k = 0; k < 9; ++k) sum += static_cast<int>(11 - k) * d[k];
    sum += 2 * first;
    int second = 11 - sum % 11;
    if (second >= 10) second = 0;
    return digits[9] - '0' == first && digits[10] - '0' == second;
}

bool TLibFunctions::ValidaCNPJ(const std::string& ACNPJ) { return ValidarCNPJAlfanumerico(ACNPJ); }

bool TLibFunctions::ValidarCNPJAlfanumerico(const std::string& CNPJ) {
    std::string chars;
    for (char c : CNPJ) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) chars += c;
    }
    if (chars.size() != 14) return false;
    auto digitAt = [&](size_t k) { return chars[k] >= '0' && chars[k] <= '9' ? chars[k] - '0' : -1; };
    const std::string base = chars.substr(0, 12);
    int first = CnpjCheckDigit(base);
    int second = CnpjCheckDigit(base + static_cast<char>('0' + first));
    return digitAt(12) == first && digitAt(13) == second;
}
