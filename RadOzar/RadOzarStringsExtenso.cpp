// TRadOzarStrings: amounts in words.
#include "RadOzar/RadOzarStrings.h"

#include "RadOzar/RadOzarLibrary.h"

#include <cmath>
#include <cstdint>

namespace {

// The index is the number itself, 0 to 19. Words is never called with 0 here, so "Zero" is not
// written.
const char* const kUnits[] = {"Zero", "Um", "Dois", "Três", "Quatro", "Cinco", "Seis", "Sete", "Oito", "Nove", "Dez",
                              "Onze", "Doze", "Treze", "Quatorze", "Quinze", "Dezesseis", "Dezessete", "Dezoito",
                              "Dezenove"};
// Indexed by the tens digit. The first two entries are blank because numbers below 20 come from
// kUnits.
const char* const kTens[] = {"", "", "Vinte", "Trinta", "Quarenta", "Cinquenta", "Sessenta", "Setenta", "Oitenta", "Noventa"};
// "Cento" serves 101 to 199 only; exactly 100 is "Cem", which Words tests before it reads this
// table.
const char* const kHundreds[] = {"", "Cento", "Duzentos", "Trezentos", "Quatrocentos", "Quinhentos", "Seiscentos",
                                 "Setecentos", "Oitocentos", "Novecentos"};

// The words of 1 to 999.
std::string Words(int n) {
    if (n < 20) return kUnits[n];
    if (n < 100) return std::string(kTens[n / 10]) + (n % 10 ? std::string(" e ") + kUnits[n % 10] : "");
    if (n == 100) return "Cem";
    // The remainder is below 100, so the recursion goes one level deep: 345 is "Trezentos" plus
    // Words(45), giving "Trezentos e Quarenta e Cinco". An n above 999 would index past the table.
    return std::string(kHundreds[n / 100]) + (n % 100 ? " e " + Words(n % 100) : "");
}

}  // namespace

// Zero passes the range test but adds no words, so it returns an empty text just as a refused
// amount does.
std::string TRadOzarStrings::GetValorExtenso(double AValor, bool AShowMoeda, bool AShowMessage) {
    // The amount in ten-thousandths, as a currency value holds it.
    const double scaled = std::nearbyint(AValor * 10000.0);
    // Written as a negated test so that NaN is refused too. The upper limit keeps reals below
    // 10^12, which the four groups of three digits can hold.
    if (!(scaled >= 0 && scaled <= 9999999999999900.0)) {
        if (AShowMessage)
            TRadOzarLibrary::ShowMessage("O valor está fora do intervalo permitido."
                                         "O número deve ser maior ou igual a zero e menor que 999.999.999.999,99."
                                         " Se não for corrigido o número não será escrito por extenso.",
                                         "", TMsgDlgType::mtInformation);
        return std::string();
    }
    const int64_t units = static_cast<int64_t>(scaled);
    int64_t reals = units / 10000;
    const int64_t fraction = units % 10000;  // ten-thousandths
    int64_t cents = fraction / 100;
    const int64_t rest = fraction % 100;
    // 0.125 has cents 12 and rest 50 and stays at 12; 0.135 has cents 13 and goes to 14.
    if (rest > 50 || (rest == 50 && cents % 2 == 1)) ++cents;  // to the even hundredth
    // Carry into the whole part: 1.9999 rounds to 100 cents and becomes 2 with no cents.
    if (cents == 100) ++reals, cents = 0;

    std::string text;
    if (reals > 0) {
        static const char* const kSingular[] = {"", "Mil", "Milhão", "Bilhão"};
        static const char* const kPlural[] = {"", "Mil", "Milhões", "Bilhões"};
        int64_t scale = 1000000000;
        for (int k = 3; k >= 0; --k, scale /= 1000) {
            // Takes three digits at a time from the billions down: 1234567 gives 0, 1, 234 and
            // 567.
            const int g = static_cast<int>(reals / scale % 1000);
            if (g == 0) continue;
            std::string group = g == 1 ? "Um" : Words(g);
            // A round hundred after a higher group is joined with "e": 1200 is "Um Mil e
            // Duzentos", but 1234 is "Um Mil Duzentos e Trinta e Quatro".
            if (g > 1 && reals >= scale * 1000 && g % 100 == 0) group = "e " + group;
            if (k == 1) group += " Mil";
            else if (k >= 2) group += std::string(" ") + (g == 1 ? kSingular[k] : kPlural[k]);
            if (!text.empty()) text += ' ';
            text += group;
        }
        if (AShowMoeda) {
            // The noun depends on the amount with its cents, so 1.50 is still "Um Real e Cinquenta
            // Centavos".
            const double value = static_cast<double>(reals) + static_cast<double>(cents) / 100.0;
            if (value >= 1 && value <= 1.99) text += " Real";
            else if (value > 1.99) text += " Reais";
        }
    }
    if (cents > 0) {
        if (!text.empty()) text += " e ";
        text += Words(static_cast<int>(cents)) + " ";
        if (AShowMoeda) text += cents == 1 ? "Centavo" : "Centavos";
        else text += cents == 1 ? "Décimo" : "Décimos";
    }
    return text;
}
