// TLibFunctions text utilities: display masks, digit filters, accent-aware case, title case for names,
// amounts and dates in words, padding, splitting and tagged texts.
#include "Zedirivez/lib/LibFunctionsText.h"
#include "Zedirivez/lib/LibFunctionsTextUtil.h"

#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using M = TPMascaras;

// Rows are filled by position, so the field order must match the braces in the table. The decimals
// value matters to the expected text in the M_NUMERIC rows, where 123456 with 2 gives 1.234,56 and
// 1234567 with 0 gives 1.234.567.
struct TMaskCase {
    std::string value;
    TPMascaras mask;
    int decimals;
    std::string expected;
};

}  // namespace

// For telephones the digit count picks the layout, and digits fill it from the left: 13 digits
// split as 3, 2, 4 and 4, so 5511987654321 becomes 551 - (19) 8765-4321. A 0800 or 0900 prefix
// takes precedence over the 11-digit mobile layout. A separator appears only once a digit follows
// it, hence 1234 without a dash but 1234-5.
TEST(TextMasks, ThreeArgumentFormPutsTheDigitsIntoTheMask) {
    // M_NUMERIC reads the last decimals digits as the fraction, drops leading zeros and pads short
    // input, so 5 gives 0,05. The 24-digit row is beyond what a 64-bit integer or a double can
    // hold exactly. M_HORA takes the last two digits as minutes for up to four digits (930 gives
    // 9:30, 45 gives 0:45), but keeps the first four of a longer input.
    const std::vector<TMaskCase> cases = {
        {"11987654321", M::M_TELEFONE, 2, "(11) 9 8765-4321"},
        {"(11) 98765-4321", M::M_TELEFONE, 2, "(11) 9 8765-4321"},
        {"1187654321", M::M_TELEFONE, 2, "(11) 8765-4321"},
        {"987654321", M::M_TELEFONE, 2, "9 8765-4321"},
        {"87654321", M::M_TELEFONE, 2, "8765-4321"},
        {"12345", M::M_TELEFONE, 2, "1234-5"},
        {"1234", M::M_TELEFONE, 2, "1234"},
        {"5511987654321", M::M_TELEFONE, 2, "551 - (19) 8765-4321"},
        {"55119876543210", M::M_TELEFONE, 2, "551 - (19) 8 7654-3210"},
        {"08001234567", M::M_TELEFONE, 2, "0800 123 4567"},
        {"09001234567", M::M_TELEFONE, 2, "0900 123 4567"},
        {"0800123456", M::M_TELEFONE, 2, "0800 123 456"},
        {"52998224725", M::M_CPF_CNPJ, 2, "529.982.247-25"},
        {"529.982.247-25", M::M_CPF_CNPJ, 2, "529.982.247-25"},
        {"11222333000181", M::M_CPF_CNPJ, 2, "11.222.333/0001-81"},
        {"01310100", M::M_CEP, 2, "01.310-100"},
        {"1234", M::M_CEP, 2, "12.34"},
        {"123456789012345", M::M_CNS, 2, "123 4567 8901 2345"},
        {"123 4567 8901 2345", M::M_CNS, 2, "123 4567 8901 2345"},
        {"-123 4567 8901 2345", M::M_CNS, 2, "123 4567 8901 2345"},  // one too long: the stray character goes
        {"12a34", M::M_NUMEROS, 2, "1234"},
        {"122026", M::M_MM_YYYY, 2, "12/2026"},
        {"14122026", M::M_DATA, 2, "14/12/2026"},
        {"14/12/2026 10:00", M::M_DATA, 2, "14/12/2026"},
        {"0930", M::M_HORA_H, 2, "09h30"},
        {"030101007", M::M_SIGTAP, 2, "03.01.01.007"},
        {"123456", M::M_NUMERIC, 2, "1.234,56"},
        {"5", M::M_NUMERIC, 2, "0,05"},
        {"000123", M::M_NUMERIC, 2, "1,23"},
        {"1234567", M::M_NUMERIC, 0, "1.234.567"},
        {"123456789012345678901234", M::M_NUMERIC, 2, "1.234.567.890.123.456.789.012,34"},
        {"930", M::M_HORA, 2, "9:30"},
        {"0930", M::M_HORA, 2, "9:30"},
        {"1230", M::M_HORA, 2, "12:30"},
        {"123456", M::M_HORA, 2, "12:34"},
        {"45", M::M_HORA, 2, "0:45"},
        {"5", M::M_HORA, 2, "0:05"},
        {"0000", M::M_HORA, 2, "0:00"},
        {"h", M::M_HORA, 2, ""},
        {"   ", M::M_CPF_CNPJ, 2, ""},
    };
    // All rows share one assertion, so the input and the mask number are streamed to tell which
    // row failed.
    for (const auto& c : cases)
        EXPECT_EQ(TLibFunctions::Set_Mascara(c.value, c.mask, c.decimals), c.expected)
            << c.value << " mask " << static_cast<int>(c.mask);
}

TEST(TextMasks, NumericMaskWithoutDigitsRaisesButTheTwoArgumentFormAnswersEmpty) {
    // Only the std::exception base is required here, so the concrete type may change without
    // breaking the test.
    EXPECT_THROW(TLibFunctions::Set_Mascara("abc", M::M_NUMERIC, 2), std::exception);
    EXPECT_EQ(TLibFunctions::Set_Mascara("abc", M::M_NUMERIC), "");
    // Without a decimals argument the numeric mask works with two places, so 12 is read as twelve
    // hundredths.
    EXPECT_EQ(TLibFunctions::Set_Mascara("12", M::M_NUMERIC), "0,12");
}

TEST(TextMasks, TwoArgumentFormGivesEmptyTextForOneCharacterExceptForNumbers) {
    EXPECT_EQ(TLibFunctions::Set_Mascara("5", M::M_CEP), "");
    // The length is judged after the outer blanks are gone: three characters come in, but one
    // remains and the result is empty.
    EXPECT_EQ(TLibFunctions::Set_Mascara(" 5 ", M::M_TELEFONE), "");
    EXPECT_EQ(TLibFunctions::Set_Mascara("5", M::M_NUMEROS), "5");
    EXPECT_EQ(TLibFunctions::Set_Mascara("01310100", M::M_CEP), "01.310-100");
}

TEST(TextFilters, DigitsCommaSignAndSeparatedFields) {
    // Brackets mean a negative amount, so they turn into a leading minus; thousands dots go and
    // the decimal comma stays. With true as the second argument, sign and comma go too and only
    // digits are left.
    EXPECT_EQ(TLibFunctions::TrimStr("(1.234,56)", false), "-1234,56");
    EXPECT_EQ(TLibFunctions::TrimStr("(1.234,56)", true), "123456");
    EXPECT_EQ(TLibFunctions::TrimStr("R$ 10,50", false), "10,50");
    EXPECT_EQ(TLibFunctions::TrimStr("-3", false), "-3");
    EXPECT_EQ(TLibFunctions::TrimStr("abc", true), "");
    EXPECT_EQ(TLibFunctions::SomenteNumero(" 529.982.247-25 "), "52998224725");
    // The dot between the digits disappears along with them and the outer blanks are trimmed,
    // while the blank inside the text survives.
    EXPECT_EQ(TLibFunctions::removeNumero("  R1.2a3 b "), "Ra b");

    struct TCase {
        std::string text, sep;
        int seq;
        std::string expected;
    };
    // Fields count from 0. An index outside the range, negative included, gives the same empty
    // text as an empty field, so a caller cannot tell the two apart. A text without the separator
    // is a single field, found at 0.
    const std::vector<TCase> cases = {
        {"a;b;c", ";", 0, "a"}, {"a;b;c", ";", 1, "b"}, {"a;b;c", ";", 2, "c"}, {"a;b;c", ";", 3, ""},
        {"a;;c", ";", 1, ""},   {"a;b;c", ";", -1, ""}, {"ação|é", "|", 1, "é"},  {"abc", ",", 0, "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLibFunctions::SubString(c.text, c.sep, c.seq), c.expected) << c.text << " " << c.seq;
}

TEST(TextFilters, TotalSemArredondarCutsWithoutRounding) {
    struct TCase {
        double value;
        int decimals;
        double expected;
    };
    // The 0.29 row guards against plain truncation: 0.29 * 100 is 28.999999999999996 in a double,
    // which would cut to 0.28. Negative values are cut toward zero, so -2.999 gives -2.99 and not
    // -3.
    const std::vector<TCase> cases = {{2.999, 2, 2.99}, {0.29, 2, 0.29}, {-2.999, 2, -2.99}, {2.5, 0, 2.0},
                                      {1.23456, 4, 1.2345}, {1234567.891, 1, 1234567.8}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(TLibFunctions::TotalSemArredondar(c.value, c.decimals), c.expected) << c.value;
}

TEST(TextCase, AccentTablesWorkOnCharacters) {
    EXPECT_EQ(TLibFunctions::UpperCaseMesmo("ação"), "AÇÃO");
    // The last letter, ÿ, becomes a plain Y, so upper-casing and then lower-casing does not
    // restore it.
    EXPECT_EQ(TLibFunctions::UpperCaseMesmo("çáàãâäéèêëíìîïóòôõöúùûüñýÿ"), "ÇÁÀÃÂÄÉÈÊËÍÌÎÏÓÒÔÕÖÚÙÛÜÑÝY");
    // Upper-casing keeps the outer blanks, whereas the lower-casing check below expects them to be
    // trimmed.
    EXPECT_EQ(TLibFunctions::UpperCaseMesmo(" a b "), " A B ");
    EXPECT_EQ(TLibFunctions::LowerCaseMesmo("  ÁGUA  "), "água");
    EXPECT_EQ(TLibFunctions::LowerCaseMesmo("ÁÀÂÃÄÉÈÊËÍÌÎÏÓÒÔÕÖÚÙÛÜÇÝÑ"), "áàâãäéèêëíìîïóòôõöúùûüçýñ");
    // A plain Y is an ASCII letter: it lower-cases to y, not to ÿ.
    EXPECT_EQ(TLibFunctions::LowerCaseMesmo("YARA"), "yara");
    EXPECT_EQ(TLibFunctions::RemoveAcentos("çáàãâäéèêëíìîïóòôõöúùûüñýÿÇÁÀÃÂÄÉÈÊËÍÌÎÏÓÒÔÕÖÚÙÛÜÑÝ"),
              "caaaaaeeeeiiiiooooouuuunyyCAAAAAEEEEIIIIOOOOOUUUUNY");
    EXPECT_EQ(TLibFunctions::RemoveCaracterNome("São Paulo: relatório?"), "Sao Paulo relatorio");
    // The nine characters removed here are those Windows forbids in file names. Accents are
    // stripped as well, as the line above shows.
    EXPECT_EQ(TLibFunctions::RemoveCaracterNome("a\"b*c/d:e<f>g?h\\i|j"), "abcdefghij");
}

TEST(TextCase, PriMaiusculaWritesPersonalNames) {
    // Runs of blanks shrink to one, connecting words such as da, dos and e stay small, and Roman
    // numerals such as XXIII stay in capitals. A letter after an apostrophe starts a new capital,
    // giving D'Avila. Accented first letters must be raised too, as in Édson.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  JOSÉ  DA   SILVA II ", "José da Silva II"},
        {"d'avila", "D'Avila"},
        {"MARIA DAS DORES DOS SANTOS E SOUZA", "Maria das Dores dos Santos e Souza"},
        {"ana di maria", "Ana DI Maria"},
        {"JOÃO XXIII", "João XXIII"},
        {"ÉDSON ÇAPO", "Édson Çapo"},
        {"joana d'arc do ó", "Joana D'Arc do Ó"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TLibFunctions::PriMaiuscula(in), out) << in;
}

TEST(TextCase, FindTextAndRemoveFirstTextIgnoreTheCaseOfLetters) {
    using platform::text::FindText;
    using platform::text::RemoveFirstText;
    struct TCase {
        std::string text, word;
        size_t at;
        std::string removed;
    };
    // Only the first match is removed: in aAbAB the word ab matches at 1, leaving a and AB. An
    // empty word is found at 0 and removes nothing. The characters [ and { differ by the same
    // single bit as upper and lower case ASCII letters, so folding by that bit alone would wrongly
    // match them.
    const std::vector<TCase> cases = {
        {"Bearer abc", "bearer ", 0, "abc"},
        {"xx BEARER%20abc", "bearer%20", 3, "xx abc"},
        {"bearer", "bearer ", std::string::npos, "bearer"},
        {"abc", "", 0, "abc"},
        {"", "a", std::string::npos, ""},
        {"aAbAB", "ab", 1, "aAB"},
        {"a[b", "A{B", std::string::npos, "a[b"},  // only letters fold
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindText(c.text, c.word), c.at) << c.text << " / " << c.word;
        EXPECT_EQ(RemoveFirstText(c.text, c.word), c.removed) << c.text << " / " << c.word;
    }
}

TEST(TextChecks, SpecialCharactersRepeatedDigitsAndPadding) {
    // True means that nothing special was found: ASCII letters, digits and underscores pass, while
    // blanks, dashes and accented letters do not.
    EXPECT_TRUE(TLibFunctions::verificaCaracterEspecial("abc_XYZ_123"));
    EXPECT_TRUE(TLibFunctions::verificaCaracterEspecial(""));
    EXPECT_FALSE(TLibFunctions::verificaCaracterEspecial("a-b"));
    EXPECT_FALSE(TLibFunctions::verificaCaracterEspecial("ação"));
    EXPECT_FALSE(TLibFunctions::verificaCaracterEspecial("a b"));

    EXPECT_TRUE(TLibFunctions::Verifica_NumRepetidos("1111", 4));
    // The count must equal the length of the text, so four equal digits fail against 3. Empty text
    // is the exception and passes with 5.
    EXPECT_FALSE(TLibFunctions::Verifica_NumRepetidos("1111", 3));
    EXPECT_FALSE(TLibFunctions::Verifica_NumRepetidos("1121", 4));
    EXPECT_TRUE(TLibFunctions::Verifica_NumRepetidos("", 5));
    EXPECT_TRUE(TLibFunctions::Verifica_NumRepetidos("ééé", 3));

    EXPECT_EQ(TLibFunctions::LPad("7", 3, '0'), "007");
    EXPECT_EQ(TLibFunctions::LPad("1234", 3, '0'), "1234");
    // Width is measured in characters. In UTF-8 ção already takes 5 bytes, so counting bytes would
    // add no padding at all.
    EXPECT_EQ(TLibFunctions::LPad("ção", 5, '*'), "**ção");
    EXPECT_EQ(TLibFunctions::Preenchebrancos("ab", 4), "  ab");
    EXPECT_EQ(TLibFunctions::Preenchebrancos("abcd", 2), "abcd");
}

TEST(TextWords, ValorExtensoWritesAmountsInPortuguese) {
    // Cents are rounded, and 2.675 must give 68 although its double lies slightly below that
    // value. The word de comes before Reais only when nothing follows the millions, as in 3000000
    // but not 2500000. The sign is dropped, and an amount that rounds to zero cents gives empty
    // text.
    const std::vector<std::pair<double, std::string>> cases = {
        {1, "Um Real."},
        {2.5, "Dois Reais e Cinquenta Centavos."},
        {0.01, "Um Centavo."},
        {1000, "Um Mil Reais."},
        {1234.56, "Um Mil, Duzentos e Trinta e Quatro Reais e Cinquenta e Seis Centavos."},
        {1005, "Um Mil,  e Cinco Reais."},
        {2500000, "Dois Milhões, Quinhentos Mil Reais."},
        {1000000.5, "Um Milhão de Reais e Cinquenta Centavos."},
        {3000000, "Tres Milhões de Reais."},
        {101, "Cento e Um Reais."},
        {115, "Cento e Quinze Reais."},
        {120, "Cento e Vinte Reais."},
        {100, "Cem Reais."},
        {21, "Vinte e Um Reais."},
        {2.675, "Dois Reais e Sessenta e Oito Centavos."},
        {999999999.99, "Novecentos e Noventa e Nove Milhões, Novecentos e Noventa e Nove Mil, Novecentos e Noventa e Nove "
                       "Reais e Noventa e Nove Centavos."},
        {-2.5, "Dois Reais e Cinquenta Centavos."},
        {0, ""},
        {0.001, ""},
    };
    for (const auto& [amount, text] : cases) EXPECT_EQ(TLibFunctions::ValorExtenso(amount), text) << amount;
}

TEST(TextWords, ValorExtensoRefusesAmountsItCannotWrite) {
    EXPECT_THROW(TLibFunctions::ValorExtenso(1e9), std::out_of_range);
    // This amount is below the limit but rounds to 1000000000.00, so the range has to hold for the
    // rounded value. Dropping that would need words for a thousand millions.
    EXPECT_THROW(TLibFunctions::ValorExtenso(999999999.999), std::out_of_range);
    // NaN makes every ordered comparison false, so a check written only as amount >= limit would
    // let it through.
    EXPECT_THROW(TLibFunctions::ValorExtenso(std::numeric_limits<double>::quiet_NaN()), std::out_of_range);
    EXPECT_THROW(TLibFunctions::ValorExtenso(std::numeric_limits<double>::infinity()), std::out_of_range);
}

TEST(TextWords, DataExtensoWritesDayMonthAndYear) {
    // The time of day has no effect on the text, and the day is written without a leading zero, as
    // the next line shows.
    EXPECT_EQ(TLibFunctions::DataExtenso(TBrFormat::EncodeDateTime(2026, 12, 14, 10, 5)), "14 de Dezembro de 2026");
    EXPECT_EQ(TLibFunctions::DataExtenso(TBrFormat::EncodeDateTime(2026, 3, 1)), "1 de Março de 2026");
    // Dates that cannot be written give empty text, unlike ValorExtenso, which throws.
    EXPECT_EQ(TLibFunctions::DataExtenso(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ(TLibFunctions::DataExtenso(1e12), "");
}

TEST(TextTags, ExtractTagsBetweenReadsAndReplaces) {
    const std::string text = "T1xT2T1yT2";
    struct TCase {
        int position;
        std::string newValue;
        bool withTags, modelXml;
        std::string expected;
    };
    // Positive positions count pairs from the start and negative ones from the end; 0 or a
    // position past either end finds nothing. An empty new value means read, otherwise the whole
    // text comes back with the value replaced. With modelXml the end tag is kept, without it the
    // tag goes along with the old value. Replacing at a missing position returns empty text, not
    // the unchanged input, so check before assigning the result back.
    const std::vector<TCase> cases = {
        {1, "", false, false, "x"},          {2, "", false, false, "y"},
        {-1, "", false, false, "y"},         {-2, "", false, false, "x"},
        {2, "", true, false, "T1yT2"},       {0, "", false, false, ""},
        {3, "", false, false, ""},           {-3, "", false, false, ""},
        {1, "z", false, true, "T1zT2T1yT2"}, {1, "z", false, false, "T1zT1yT2"},
        {-1, "z", false, true, "T1xT2T1zT2"}, {3, "z", false, true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLibFunctions::ExtractTagsBetween(text, c.position, "T1", "T2", c.newValue, c.withTags, c.modelXml), c.expected)
            << c.position << " '" << c.newValue << "'";

    // A start tag without an end tag after it ends the search; empty tags find nothing.
    EXPECT_EQ(TLibFunctions::ExtractTagsBetween("<a>1</a><a>2", -1, "<a>", "</a>"), "1");
    // Only the first pair is closed, so position 2 has nothing to return, and -1 above lands on
    // the 1 instead of the open 2.
    EXPECT_EQ(TLibFunctions::ExtractTagsBetween("<a>1</a><a>2", 2, "<a>", "</a>"), "");
    EXPECT_EQ(TLibFunctions::ExtractTagsBetween("abc", 1, "", "c"), "");
}
