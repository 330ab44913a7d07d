// TLibDocumento: the Brazilian taxpayer numbers of persons (CPF, 11 digits) and companies (CNPJ, 14
// characters, of which the first 12 may be letters in the alphanumeric form), normalised and checked by
// their two check digits. Every check normalises its argument first, so formatted numbers
// ("529.982.247-25", "12.ABC.345/01DE-35") are accepted.
#pragma once

#include <string>

enum class TTipoDocumento { tdInvalido, tdCPF, tdCNPJ };

class TLibDocumento {
public:
    // "0".."9" and "A".."Z" kept, "a".."z" in upper case, everything else dropped.
    static std::string Normalizar(const std::string& AText);
    static bool ValidoCPF(const std::string& AText);
    static bool ValidoCNPJ(const std::string& AText);
    static TTipoDocumento Tipo(const std::string& AText);
    static bool Valido(const std::string& AText) { return Tipo(AText) != TTipoDocumento::tdInvalido; }
};
