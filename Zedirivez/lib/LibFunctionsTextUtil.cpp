// Brazilian text utilities of TLibFunctions: display masks, digit filters, accent-aware case, title case
// for names, amounts and dates in words, padding and splitting, loose date texts. Every position and
// length is counted in characters (code points), never in bytes.
#include "Zedirivez/lib/LibFunctionsTextUtil.h"
#include "Zedirivez/lib/LibFunctionsText.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/BrFormat.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

using platform::text::Upper;

namespace {

using U32 = std::u32string;

U32 Cps(const std::string& s) { return TTextCodec::Utf8ToCodePoints(s); }
std::string Utf8(const U32& s) { return TTextCodec::CodePointsToUtf8(s); }

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsBlank(char32_t c) { return c <= U' '; }

// Blank is every code point up to the space, so tabs, line breaks and other control characters go
// too, while a no-break space stays. A text of blanks only gives an empty one.
U32 Trim(const U32& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string TrimUtf8(const std::string& s) { return Utf8(Trim(Cps(s))); }

// Accented letters: lower case and their upper-case counterparts by position (ÿ has no upper-case letter
// in the product's code page and becomes a plain Y). The lower-casing table has no entry for the plain Y:
// it becomes y like every other ASCII letter, never ÿ.
const U32 kLowerAccents = U"çáàãâäéèêëíìîïóòôõöúùûüñýÿ";
// Must keep the length and order of kLowerAccents, as UpperChar uses the index found there to read
// here.
const U32 kUpperOfLower = U"ÇÁÀÃÂÄÉÈÊËÍÌÎÏÓÒÔÕÖÚÙÛÜÑÝY";
// This pair lists its letters in another order than the pair above, so an index from one pair must
// not be used in the other.
const U32 kUpperAccents = U"ÁÀÂÃÄÉÈÊËÍÌÎÏÓÒÔÕÖÚÙÛÜÇÝÑ";
const U32 kLowerOfUpper = U"áàâãäéèêëíìîïóòôõöúùûüçýñ";

char32_t UpperChar(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - U'a' + U'A';
    size_t p = kLowerAccents.find(c);
    return p == U32::npos ? c : kUpperOfLower[p];
}

char32_t LowerChar(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c - U'A' + U'a';
    size_t p = kUpperAccents.find(c);
    return p == U32::npos ? c : kLowerOfUpper[p];
}

U32 Repeat(char32_t c, size_t n) { return U32(n, c); }

// Puts a value into a mask of "9" (a digit) and literal characters.
U32 ApplyMask(U32 value, const U32& mask) {
    // The size is read again on each pass because the value grows as literals go in. A literal is
    // inserted only in front of a digit, so a short value gets no trailing punctuation. With
    // "99.999-999", "12345678" becomes "12.345678" at index 2 and "12.345-678" at index 6, while
    // "12" stays "12".
    for (size_t i = 0; i < value.size(); ++i) {
        if (i >= mask.size()) continue;
        // A value one character longer than the mask loses a character that stands where a digit
        // belongs. The erase can move the end to i, which is why the next line tests the index
        // again.
        if (mask[i] == U'9' && !IsDigit(value[i]) && value.size() == mask.size() + 1) value.erase(i, 1);
        if (i < value.size() && mask[i] != U'9' && IsDigit(value[i])) value.insert(value.begin() + static_cast<long>(i), mask[i]);
    }
    // Whatever goes beyond the mask is cut, so nine digits in the mask "99.999-999" show only the
    // first eight.
    if (value.size() > mask.size()) value.resize(mask.size());
    return value;
}

// Digits grouped by thousands with ADecimals decimals after the comma, exactly ("123456", 2 -> "1.234,56").
std::string NumericMask(const std::string& digits, int decimals) {
    // The two-argument Set_Mascara turns this exception into an empty text; the three-argument one
    // lets it reach the caller.
    if (digits.empty()) throw std::invalid_argument("'' não é um número válido");
    std::string d = digits;
    size_t nz = d.find_first_not_of('0');
    d = nz == std::string::npos ? "0" : d.substr(nz);
    // Negative decimals scale the number up instead: "12" with -2 becomes "1200" and is shown as
    // "1.200". Zero stays a single "0".
    if (decimals < 0) {
        if (d != "0") d.append(static_cast<size_t>(-decimals), '0');
        decimals = 0;
    }
    size_t dec = static_cast<size_t>(decimals);
    // Pads with zeros until one digit is left in front of the comma: "5" with 2 decimals becomes
    // "005" and then "0,05".
    if (d.size() <= dec) d.insert(0, dec + 1 - d.size(), '0');
    std::string ip = d.substr(0, d.size() - dec), fp = d.substr(d.size() - dec);
    std::string grouped;
    for (size_t k = 0; k < ip.size(); ++k) {
        // A separator goes in wherever the digits still to be written are a multiple of three,
        // except at the start: in "1234" that is at k = 1, with three left.
        if (k > 0 && (ip.size() - k) % 3 == 0) grouped += TBrFormat::ThousandSeparator;
        grouped += ip[k];
    }
    return fp.empty() ? grouped : grouped + TBrFormat::DecimalSeparator + fp;
}

// "930" -> "9:30": the time digits into "0:00" or "00:00".
std::string HoraMask(const std::string& digits) {
    if (digits.empty()) return "";
    // Only the first four digits count, so seconds are dropped: "123045" gives "12:30".
    std::string first = digits.substr(0, 4);
    size_t nz = first.find_first_not_of('0');
    std::string n = nz == std::string::npos ? "0" : first.substr(nz);
    switch (n.size()) {
        case 1: return "0:0" + n;
        case 2: return "0:" + n;
        case 3: return n.substr(0, 1) + ":" + n.substr(1);
        default: return n.substr(0, 2) + ":" + n.substr(2);
    }
}

// These tables are indexed by the digit itself. Entry 0 is empty, and GroupWords relies on that to
// see whether a part has words at all. In kDez index 1 means eleven; ten comes from kDezenas.
const char* const kUnidades[] = {"", "Um", "Dois", "Tres", "Quatro", "Cinco", "Seis", "Sete", "Oito", "Nove"};
const char* const kDez[] = {"", "Onze", "Doze", "Treze", "Quatorze", "Quinze", "Dezesseis", "Dezessete", "Dezoito", "Dezenove"};
const char* const kDezenas[] = {"", "Dez", "Vinte", "Trinta", "Quarenta", "Cinquenta", "Sessenta", "Setenta", "Oitenta", "Noventa"};
const char* const kCentenas[] = {"", "Cento", "Duzentos", "Trezentos", "Quatrocentos", "Quinhentos", "Seiscentos", "Setecentos",
                                 "Oitocentos", "Novecentos"};

// Words of a three-digit group "cdu" ("101" -> "Cento e Um", "100" -> "Cem").
std::string GroupWords(const std::string& g) {
    // The group must have exactly three digits; callers pad it with zeros. "000" gives an empty
    // text, which ValorExtenso reads as a group with nothing to say.
    int c = g[0] - '0', d = g[1] - '0', u = g[2] - '0';
    std::string tens, units;
    // Eleven to nineteen are one word, so units stays empty and no " e " is put between tens and
    // units: "115" gives "Cento e Quinze".
    if (d == 1 && u != 0) tens = kDez[u];
    else {
        tens = kDezenas[d];
        units = kUnidades[u];
    }
    std::string hundreds = c == 1 && tens.empty() && units.empty() ? "Cem" : kCentenas[c];
    std::string out = hundreds;
    if (!hundreds.empty() && (!tens.empty() || !units.empty())) out += " e ";
    out += tens;
    if (!tens.empty() && !units.empty()) out += " e ";
    return out + units;
}

const char* const kMeses[] = {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho", "Julho", "Agosto", "Setembro",
                              "Outubro", "Novembro", "Dezembro"};

const char* const kParticulas[] = {"de", "dos", "da", "e", "di", "do", "du", "das"};

bool IsRoman(const U32& w) {
    // Only the letters are looked at, not their order. An empty word passes as well, and
    // PriMaiuscula then has nothing to change in it.
    for (char32_t c : w)
        if (U32(U"ivxldcmIVXLDCM").find(c) == U32::npos) return false;
    return true;
}

bool IsParticle(const std::string& w) {
    for (const char* p : kParticulas)
        if (w == p) return true;
    return false;
}

}  // namespace

std::string TLibFunctions::Set_Mascara(const std::string& AValue, TPMascaras AMask, int ADecimals) {
    // A blank value returns before a mask is chosen, so M_NUMERIC raises for "abc" but not for "
    // ".
    U32 value = Trim(Cps(AValue));
    if (value.empty()) return "";
    const std::string digits = SomenteNumero(Utf8(value));
    U32 mask;
    U32 work = Cps(digits);
    switch (AMask) {
        case TPMascaras::M_TELEFONE: {
            size_t n = digits.size();
            // The 0800 and 0900 prefixes come before the length tests, because an 11-digit number
            // starting with them would otherwise be shown with an area code. The other numbers go
            // by length: "1133334444" has ten digits and becomes "(11) 3333-4444".
            if (digits.rfind("0800", 0) == 0 || digits.rfind("0900", 0) == 0) mask = U"9999 999 9999";
            else if (n <= 4) mask = Repeat(U'9', 19);
            else if (n <= 8) mask = U"9999-9999";
            else if (n == 9) mask = U"9 9999-9999";
            else if (n == 10) mask = U"(99) 9999-9999";
            else if (n == 11) mask = U"(99) 9 9999-9999";
            else if (n <= 13) mask = U"999 - (99) 9999-9999";
            else mask = U"999 - (99) 9 9999-9999";
            break;
        }
        // Up to 11 digits the short mask applies, also for an incomplete number: "12345678901"
        // gives "123.456.789-01", and a twelfth digit switches to the long one.
        case TPMascaras::M_CPF_CNPJ: mask = digits.size() > 11 ? U"99.999.999/9999-99" : U"999.999.999-99"; break;
        case TPMascaras::M_CEP: mask = U"99.999-999"; break;
        case TPMascaras::M_CNS:
            mask = U"999 9999 9999 9999";
            // This mask works on the trimmed value and not on its digits. Spaces already in the
            // right places are kept, since ApplyMask inserts a literal only before a digit.
            work = value;
            break;
        case TPMascaras::M_NUMEROS: mask = Repeat(U'9', 23); break;
        case TPMascaras::M_MM_YYYY: mask = U"99/9999"; break;
        case TPMascaras::M_DATA: mask = U"99/99/9999"; break;
        case TPMascaras::M_HORA_H: mask = U"99h99"; break;
        case TPMascaras::M_SIGTAP: mask = U"99.99.99.999"; break;
        case TPMascaras::M_NUMERIC: return NumericMask(digits, ADecimals);
        case TPMascaras::M_HORA: return HoraMask(digits);
    }
    return Utf8(ApplyMask(work, mask));
}

std::string TLibFunctions::Set_Mascara(const std::string& AValue, TPMascaras AMask) {
    if (Trim(Cps(AValue)).size() <= 1 && AMask != TPMascaras::M_NUMEROS) return "";
    try {
        return Set_Mascara(AValue, AMask, 2);
    } catch (const std::exception&) {
        return "";
    }
}

std::string TLibFunctions::removeNumero(const std::string& AValue) {
    std::string out;
    for (char c : TrimUtf8(AValue))
        if (!(c >= '0' && c <= '9') && c != '.') out += c;
    return out;
}

std::string TLibFunctions::TrimStr(const std::string& Atexto, bool ASomenteDigitos) {
    std::string out;
    bool negative = false;
    // The sign may stand anywhere in the text and is written once in front, while points are
    // dropped: "(1.234,50)" gives "-1234,50".
    for (char c : Atexto) {
        if (c >= '0' && c <= '9') out += c;
        else if (!ASomenteDigitos && c == TBrFormat::DecimalSeparator) out += c;
        else if (c == '-' || c == '(') negative = true;
    }
    return !ASomenteDigitos && negative ? "-" + out : out;
}

std::string TLibFunctions::SubString(const std::string& Texto, const std::string& Separador, int Sequencia) {
    if (Sequencia < 0) return "";
    // An empty separator would be found at every position without moving on, so the whole text
    // counts as field 0.
    if (Separador.empty()) return Sequencia == 0 ? Texto : std::string();
    size_t start = 0;
    for (int field = 0;; ++field) {
        size_t end = Texto.find(Separador, start);
        // The last field has no separator after it and runs to the end. For field 1 of "a;b;c" the
        // search starts at 2 and ends at 3, which gives "b".
        if (field == Sequencia) return Texto.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) return "";
        start = end + Separador.size();
    }
}

double TLibFunctions::TotalSemArredondar(double Vlr, int CasasDecimais) {
    if (!std::isfinite(Vlr)) return Vlr;
    if (CasasDecimais < 0) CasasDecimais = 0;
    // Five extra decimals keep the binary error of values such as 0.29 out of the digits that are kept.
    std::string text = TBrFormat::FormatFloat(Vlr, CasasDecimais + 5, false);
    size_t comma = text.find(TBrFormat::DecimalSeparator);
    // Cutting the text avoids a multiplication: 0.29 * 100 is 28.999999999999996 in binary and
    // would truncate to 0.28, while the text "0,2900000" is cut to "0,29". With no decimals the
    // comma goes too.
    std::string cut = CasasDecimais == 0 || comma == std::string::npos
                          ? text.substr(0, comma)
                          : text.substr(0, comma + 1 + static_cast<size_t>(CasasDecimais));
    double out = 0;
    TBrFormat::TryStrToFloat(cut, out);
    return out;
}

std::string TLibFunctions::UpperCaseMesmo(const std::string& AValue) {
    // Blanks at the ends are kept here, unlike in LowerCaseMesmo, which trims first.
    U32 cps = Cps(AValue);
    for (auto& c : cps) c = UpperChar(c);
    return Utf8(cps);
}

std::string TLibFunctions::LowerCaseMesmo(const std::string& AValue) {
    U32 cps = Trim(Cps(AValue));
    for (auto& c : cps) c = LowerChar(c);
    return Utf8(cps);
}

std::string TLibFunctions::PriMaiuscula(const std::string& AValue) {
    U32 text = Cps(LowerCaseMesmo(AValue));
    // One space of a pair is removed at a time until no pair is left, so three spaces also shrink
    // to one.
    for (size_t p; (p = text.find(U"  ")) != U32::npos;) text.erase(p, 1);
    U32 out, word;
    // Writes the word collected so far. The Roman test comes before the particle test, so a word
    // that passes both is written in capitals. The text is already in lower case, as the particle
    // list needs: "maria da silva vi" gives "Maria da Silva VI".
    auto flush = [&] {
        U32 w = Trim(word);
        if (IsRoman(w)) {
            for (auto& c : w) c = UpperChar(c);
        } else if (!w.empty() && !IsParticle(Utf8(w))) {
            w[0] = UpperChar(w[0]);
        }
        out += w;
        word.clear();
    };
    for (char32_t c : text) {
        // An apostrophe ends a word like a space does, so "d'avila" becomes "D'Avila".
        if (c == U' ' || c == U'\'') {
            flush();
            out += c;
        } else {
            word += c;
        }
    }
    // The last word has no separator after it and is still waiting in word.
    flush();
    return Utf8(out);
}

bool TLibFunctions::verificaCaracterEspecial(const std::string& Str) {
    // Every byte of an accented letter in UTF-8 is above the ASCII range, so such a letter makes
    // the result false.
    for (unsigned char c : Str)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

bool TLibFunctions::Verifica_NumRepetidos(const std::string& ANum, int AQtde) {
    U32 cps = Cps(ANum);
    if (cps.empty()) return true;
    // AQtde must be the exact length: "1111" passes with 4 and fails with 3. The sign test keeps a
    // negative count from turning into a huge size.
    return AQtde >= 0 && cps == U32(static_cast<size_t>(AQtde), cps[0]);
}

std::string TLibFunctions::LPad(const std::string& value, int Tamanho, char caractere) {
    size_t len = TTextCodec::Length(value);
    // A value that is long enough is returned whole, never cut. Testing for zero and below first
    // keeps the cast to size_t in range.
    if (Tamanho <= 0 || len >= static_cast<size_t>(Tamanho)) return value;
    return std::string(static_cast<size_t>(Tamanho) - len, caractere) + value;
}

std::string TLibFunctions::Preenchebrancos(const std::string& Str, int Tam) { return LPad(Str, Tam, ' '); }

std::string TLibFunctions::ValorExtenso(double AValue) {
    if (!std::isfinite(AValue)) throw std::out_of_range("Valor inválido para escrita por extenso");
    double amount = std::fabs(AValue);
    // Round to cents half up on the decimal text, as the amount is written.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, amount, std::chars_format::fixed, 6);
    std::string fixed(buf, res.ptr);
    size_t dot = fixed.find('.');
    std::string ip = fixed.substr(0, dot), fp = fixed.substr(dot + 1);
    // At most nine integer digits fit the three groups of three built below.
    if (ip.size() > 9) throw std::out_of_range("Valor acima do limite para escrita por extenso");
    // The rest is counted in whole cents, which carries no binary error. 1.005 is written
    // "1.005000", gives 100 cents, and its third decimal 5 raises that to 101.
    uint64_t cents = std::stoull(ip) * 100 + static_cast<uint64_t>((fp[0] - '0') * 10 + (fp[1] - '0'));
    if (fp[2] >= '5') ++cents;
    if (cents == 0) return "";
    // Rounding can lift an amount over the limit after the digit test: 999999999.995 becomes
    // exactly 100000000000 cents.
    if (cents >= 100000000000ULL) throw std::out_of_range("Valor acima do limite para escrita por extenso");

    char digits[16];
    std::snprintf(digits, sizeof digits, "%09llu,%02llu", static_cast<unsigned long long>(cents / 100),
                  static_cast<unsigned long long>(cents % 100));
    const std::string s = digits;
    // The text has a fixed layout: millions at 0, thousands at 3, units at 6, the comma at 9 and
    // cents at 10. 1234567.89 is "001234567,89" and splits into "001", "234", "567" and "089"; the
    // cents get a leading zero because GroupWords needs three digits.
    const std::string M = s.substr(0, 3), K = s.substr(3, 3), U = s.substr(6, 3), C = "0" + s.substr(10, 2);
    const std::string wM = GroupWords(M), wK = GroupWords(K), wU = GroupWords(U), wC = GroupWords(C);

    std::string out = wM;
    if (!wM.empty()) {
        // The currency goes with the millions only when nothing follows them: 2000000 gives "Dois
        // Milhões de Reais.", while 1234.50 gets it after the units, as "Um Mil, Duzentos e Trinta
        // e Quatro Reais e Cinquenta Centavos."
        if (K != "000" || U != "000") out += M == "001" ? " Milhão, " : " Milhões, ";
        else out += M == "001" ? " Milhão de Reais" : " Milhões de Reais";
    }
    if (!wK.empty()) out += wK + (U != "000" ? " Mil, " : " Mil Reais");
    if (U.substr(0, 2) == "00" && !wK.empty() && U[2] != '0' && !wU.empty()) out += " e ";
    out += wU;
    if (wK.empty() && U == "001") out += " Real";
    else if (U != "000") out += " Reais";
    if (!wC.empty()) {
        // Without a whole part the cents stand alone, with no " e " in front: 0.50 gives
        // "Cinquenta Centavos."
        bool whole = !wM.empty() || !wK.empty() || !wU.empty();
        out = whole ? out + " e " + wC : wC;
        out += s.substr(10, 2) == "01" ? " Centavo." : " Centavos.";
    } else {
        out += ".";
    }
    return out;
}

std::string TLibFunctions::DataExtenso(TDateTime ADate) {
    // The dates the product can hold: 01/01/0001 to 31/12/9999.
    if (!std::isfinite(ADate) || ADate < -693593.0 || ADate >= 2958466.0) return "";
    int y, m, d, h, n, s, z;
    TBrFormat::DecodeDateTime(ADate, y, m, d, h, n, s, z);
    // Keeps the index into kMeses within its twelve entries.
    if (m < 1 || m > 12) return "";
    return std::to_string(d) + " de " + kMeses[m - 1] + " de " + std::to_string(y);
}

std::string TLibFunctions::ExtractTagsBetween(const std::string& AValue, int APosition, const std::string& ATagStart,
                                              const std::string& ATagEnd, const std::string& ANewValue, bool AWithTags,
                                              bool AModelXML) {
    std::vector<std::string> found;
    // An empty tag would be found everywhere, so it counts as no match and the result is an empty
    // text.
    if (!ATagStart.empty() && !ATagEnd.empty()) {
        size_t from = 0;
        for (;;) {
            size_t start = AValue.find(ATagStart, from);
            if (start == std::string::npos) break;
            size_t textStart = start + ATagStart.size();
            size_t end = AValue.find(ATagEnd, textStart);
            // A start tag without its end tag stops the search; the texts found before it still
            // count.
            if (end == std::string::npos) break;
            found.push_back(AValue.substr(textStart, end - textStart));
            from = end + ATagEnd.size();
        }
    }
    const long count = static_cast<long>(found.size());
    // Negative positions count from the end: with three texts, -1 gives index 2 and -3 gives index
    // 0, while -4 falls below zero and returns an empty text.
    long index = APosition > 0 ? APosition - 1 : count + APosition;
    if (APosition == 0 || index < 0 || index >= count) return "";
    if (ANewValue.empty()) return AWithTags ? ATagStart + found[static_cast<size_t>(index)] + ATagEnd : found[static_cast<size_t>(index)];
    found[static_cast<size_t>(index)] = ANewValue;
    std::string out;
    for (size_t k = 0; k < found.size(); ++k) {
        // With tags "<a>" and "</a>" around 1 and 2, replacing text 2 by 9 gives
        // "<a>1</a><a>9</a>" with AModelXML and "<a>1<a>9</a>" without it.
        out += ATagStart + found[k];
        if (AModelXML || k + 1 == found.size()) out += ATagEnd;
    }
    return out;
}

bool TLibFunctions::ContainsString(const std::string& ASource, const std::vector<std::string>& aList, bool AForceUpper) {
    std::string src = AForceUpper ? Upper(ASource) : ASource;
    for (auto& item : aList) {
        // An empty item would be found in every text and make the result true.
        if (item.empty()) continue;
        if (src.find(AForceUpper ? Upper(item) : item) != std::string::npos) return true;
    }
    return false;
}

std::string TLibFunctions::RetiraZeroInicial(const std::string& P_CAMPO) {
    // Takes off a single zero, so "007" becomes "07".
    return !P_CAMPO.empty() && P_CAMPO[0] == '0' ? P_CAMPO.substr(1) : P_CAMPO;
}

std::string TLibFunctions::RPad(const std::string& value, int Tamanho, char caractere) {
    std::string out = value;
    while (static_cast<int>(TTextCodec::Length(out)) < Tamanho) out += caractere;
    return out;
}

double TLibFunctions::Arredondar(double AValue) {
    double out = 0;
    // Rounds by writing two decimals and reading that text back, so the rounding rule is the one
    // of FormatFloat.
    TBrFormat::TryStrToFloat(TBrFormat::FormatFloat(AValue, 2, false), out);
    return out;
}

bool TLibFunctions::TryStrToDateEx(const std::string& Atext, TDateTime& ADate) {
    ADate = 0;
    bool zone = false;
    if (Atext.find('-') != std::string::npos && Atext.find(':') != std::string::npos && Atext.rfind("20", 0) == 0) {
        std::string t = Atext;
        for (auto& c : t)
            if (c == ' ') c = 'T';
        TDateTime v = 0;
        if (TBrFormat::TryISO8601ToDate(t, v, zone)) {
            ADate = v;
            return true;
        }
    }
    if (Atext.find('/') != std::string::npos && Atext.find('T') != std::string::npos && Atext.size() > 21) {
        // The length test above keeps all these offsets inside the text. "14/12/2026T10:20:30.123"
        // is rearranged to "2026-12-14T10:20:30Z", so the fraction of a second is lost. The zone
        // flag is not used, and the moment is returned as the reader gives it.
        std::string iso = Atext.substr(6, 4) + "-" + Atext.substr(3, 2) + "-" + Atext.substr(0, 2) + "T" +
                          Atext.substr(11, 8) + "Z";
        TDateTime v = 0;
        if (TBrFormat::TryISO8601ToDate(iso, v, zone)) {
            ADate = v;
            return true;
        }
        return false;
    }
    return false;
}
