/*
 * Works on the normalised text: length, character kind and repetition are tested first, then both
 * check digits are recomputed and compared, and Tipo picks the algorithm by the normalised length
 * alone.
 */
#include "Zedirivez/lib/Documento.h"

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// A kept character's value: its code less 48 ("0".."9" 0..9, "A".."Z" 17..42).
int Value(char c) { return static_cast<unsigned char>(c) - 48; }

// 111.111.111-11 satisfies both CPF check digits, so repetition has to be refused separately.
// Empty text would count as all equal, but the callers test the length first.
bool AllEqual(const std::string& s) {
    for (char c : s)
        if (c != s[0]) return false;
    return true;
}

// Weights fall from n + 1 to 2. For 529982247 the sum is 295 and 2950 % 11 is 2, the first check
// digit; a remainder of 10 becomes 0.
int CpfDigit(const std::string& s, int n) {
    int sum = 0;
    for (int i = 1; i <= n; ++i) sum += Value(s[static_cast<size_t>(i - 1)]) * (n - i + 2);
    const int r = sum * 10 % 11;
    return r == 10 ? 0 : r;
}

// Weights run from 2 to 9 starting at the right, then begin again at 2. 12ABC34501DE sums to 459,
// remainder 8, so the digit is 3.
int CnpjDigit(const std::string& s, int n) {
    int sum = 0, weight = 2;
    for (int i = n; i >= 1; --i) {
        sum += weight * Value(s[static_cast<size_t>(i - 1)]);
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

}  // namespace

std::string TLibDocumento::Normalizar(const std::string& AText) {
    // Bytes of multi-byte UTF-8 sequences are never ASCII letters or digits, so they are dropped whole.
    std::string out;
    for (char c : AText) {
        if (Digit(c) || (c >= 'A' && c <= 'Z')) out += c;
        else if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool TLibDocumento::ValidoCPF(const std::string& AText) {
    const std::string s = Normalizar(AText);
    if (s.size() != 11) return false;
    for (char c : s)
        if (!Digit(c)) return false;
    if (AllEqual(s)) return false;
    return CpfDigit(s, 9) == Value(s[9]) && CpfDigit(s, 10) == Value(s[10]);
}

bool TLibDocumento::ValidoCNPJ(const std::string& AText) {
    const std::string s = Normalizar(AText);
    if (s.size() != 14 || !Digit(s[12]) || !Digit(s[13])) return false;
    if (AllEqual(s)) return false;
    return CnpjDigit(s, 12) == Value(s[12]) && CnpjDigit(s, 13) == Value(s[13]);
}

TTipoDocumento TLibDocumento::Tipo(const std::string& AText) {
    const std::string s = Normalizar(AText);
    if (s.size() == 11) return ValidoCPF(s) ? TTipoDocumento::tdCPF : TTipoDocumento::tdInvalido;
    if (s.size() == 14) return ValidoCNPJ(s) ? TTipoDocumento::tdCNPJ : TTipoDocumento::tdInvalido;
    return TTipoDocumento::tdInvalido;
}
