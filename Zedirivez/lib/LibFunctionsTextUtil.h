// TLibFunctions text utilities of Brazilian texts (positions and lengths in characters): display masks,
// digit filters, accent-aware case, title case for names, padding, amounts and dates in words, tagged
// texts, loose date texts.
#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

// The display masks of Set_Mascara, in their fixed order.
enum class TPMascaras : uint8_t {
    M_TELEFONE,
    M_CPF_CNPJ,
    M_CEP,
    M_CNS,
    M_NUMEROS,
    M_MM_YYYY,
    M_HORA,
    M_DATA,
    M_HORA_H,
    M_NUMERIC,
    M_SIGTAP
};

namespace TLibFunctions {
// The value in the mask's display form; M_NUMERIC with no digits raises.
std::string Set_Mascara(const std::string& AValue, TPMascaras AMask, int ADecimals);
// Empty text for values of at most one character (but M_NUMEROS) and when the mask fails; 2 decimals.
std::string Set_Mascara(const std::string& AValue, TPMascaras AMask);
// The trimmed value without digits and without ".".
std::string removeNumero(const std::string& AValue);
// The digits and the decimal comma; "-" in front for "-" or "(" in the text. With ASomenteDigitos the
// digits only.
std::string TrimStr(const std::string& Atexto, bool ASomenteDigitos);
// Field Sequencia (0 is the first) of Texto split at Separador; empty text when there is none.
std::string SubString(const std::string& Texto, const std::string& Separador, int Sequencia);
// The value cut, not rounded, to CasasDecimais decimals.
double TotalSemArredondar(double Vlr, int CasasDecimais);
// Upper case with the Portuguese accented letters (ÿ becomes Y).
std::string UpperCaseMesmo(const std::string& AValue);
// The trimmed value in lower case with the Portuguese accented letters.
std::string LowerCaseMesmo(const std::string& AValue);
// Title case for personal names: Roman numerals upper case, the particles de, dos, da, e, do, du, das
// lower case (di and a lone d count as Roman numerals).
std::string PriMaiuscula(const std::string& AValue);
// True when every character is an ASCII letter, a digit or "_" (also for empty text).
bool verificaCaracterEspecial(const std::string& Str);
// True when ANum is its first character repeated AQtde times (true for an empty ANum).
bool Verifica_NumRepetidos(const std::string& ANum, int AQtde);
std::string LPad(const std::string& value, int Tamanho, char caractere);
std::string RPad(const std::string& value, int Tamanho, char caractere);
std::string Preenchebrancos(const std::string& Str, int Tam);
std::string RetiraZeroInicial(const std::string& P_CAMPO);
bool ContainsString(const std::string& ASource, const std::vector<std::string>& aList, bool AForceUpper);
double Arredondar(double AValue);
// The amount in Portuguese words with "Reais" and "Centavos" ("Um Real."); empty text for amounts
// that round to zero cents; the sign is ignored. Raises std::out_of_range from one billion on and for
// values that are not finite.
std::string ValorExtenso(double AValue);
// "14 de Dezembro de 2026"; empty text for a value that is no date.
std::string DataExtenso(TDateTime ADate);
// Reads "20yy-mm-dd hh:nn:ss" (ISO 8601, UTC) or "dd/mm/yyyyThh:nn:ss.zzz"; ADate 0 and false otherwise.
bool TryStrToDateEx(const std::string& Atext, TDateTime& ADate);
// Reads (ANewValue empty) or replaces one of the texts between ATagStart and ATagEnd. APosition 1 is
// the first, -1 the last; 0 or beyond the count gives empty text. A replacement returns the rebuilt
// sequence of tagged texts only; without AModelXML only the last text keeps its end tag.
std::string ExtractTagsBetween(const std::string& AValue, int APosition, const std::string& ATagStart,
                               const std::string& ATagEnd, const std::string& ANewValue = std::string(),
                               bool AWithTags = false, bool AModelXML = false);
}  // namespace TLibFunctions
