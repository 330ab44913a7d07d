// Amounts in words, and the message box of an amount out of range (through a sink that records it).
#include "RadOzar/MessageClass.h"
#include "RadOzar/RadOzarStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// "e" comes before the last group when that is a round hundred: 1100 gives "Um Mil e Cem", 1001
// only "Um Mil Um". Fractions are rounded to hundredths before they are spelled, so 0.125 gives
// twelve, 0.135 fourteen, and 0.995 carries over into one whole real. Zero gives an empty text,
// the same answer as an amount out of range.
TEST(ValorExtenso, AmountsInWords) {
    struct Case {
        double value;
        bool currency;
        std::string expected;
    } cases[] = {
        {2500000.10, true, "Dois Milhões e Quinhentos Mil Reais e Dez Centavos"},
        {1100, true, "Um Mil e Cem Reais"},
        {1.00, true, "Um Real"},
        {1.50, true, "Um Real e Cinquenta Centavos"},
        {0.01, true, "Um Centavo"},
        {0.25, true, "Vinte e Cinco Centavos"},
        {2, true, "Dois Reais"},
        {21, true, "Vinte e Um Reais"},
        {100, true, "Cem Reais"},
        {101, true, "Cento e Um Reais"},
        {999, true, "Novecentos e Noventa e Nove Reais"},
        {1000, true, "Um Mil Reais"},
        {2000, true, "Dois Mil Reais"},
        {1001, true, "Um Mil Um Reais"},
        {200200, true, "Duzentos Mil e Duzentos Reais"},
        {1000000, true, "Um Milhão Reais"},
        {3000000000, true, "Três Bilhões Reais"},
        {1234567.89, true, "Um Milhão Duzentos e Trinta e Quatro Mil Quinhentos e Sessenta e Sete Reais e Oitenta e Nove Centavos"},
        {999999999999.99, true,
         "Novecentos e Noventa e Nove Bilhões Novecentos e Noventa e Nove Milhões Novecentos e Noventa e Nove Mil "
         "Novecentos e Noventa e Nove Reais e Noventa e Nove Centavos"},
        {12.30, false, "Doze e Trinta Décimos"},
        {0.01, false, "Um Décimo"},
        {0.125, true, "Doze Centavos"},  // to the even hundredth
        {0.135, true, "Quatorze Centavos"},
        {0.995, true, "Um Real"},        // the fraction rounds to a whole real
        {0, true, ""},
    };
    for (auto& c : cases) EXPECT_EQ(TRadOzarStrings::GetValorExtenso(c.value, c.currency, false), c.expected) << c.value;
}

TEST(ValorExtenso, AnAmountOutOfRangeIsEmptyAndShownOnRequest) {
    std::vector<TRecMessageParams> shown;
    // The sink is shared by the whole program, so the one replaced is kept to be put back. This
    // one answers with the default button, and no dialog has to wait.
    auto previous = TRadOzarMessage::SetSink([&](const TRecMessageParams& p) {
        shown.push_back(p);
        return p.PDefButton;
    });
    // With false as the last argument the caller gets only the empty text, and the sink is not
    // called.
    EXPECT_EQ(TRadOzarStrings::GetValorExtenso(-1, true, false), "");
    EXPECT_TRUE(shown.empty());
    // The first whole amount past the limit; 999999999999.99 is still spelled out.
    EXPECT_EQ(TRadOzarStrings::GetValorExtenso(1000000000000.0, true, true), "");
    // Put back before the ASSERT, which may leave the test early. The recording sink refers to the
    // local `shown` and must not outlive it.
    TRadOzarMessage::SetSink(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].PMessage,
              "O valor está fora do intervalo permitido.O número deve ser maior ou igual a zero e menor que "
              "999.999.999.999,99. Se não for corrigido o número não será escrito por extenso.");
    EXPECT_EQ(shown[0].PTitle, "");
    EXPECT_EQ(shown[0].PType, TMsgDlgType::mtInformation);
    EXPECT_TRUE(shown[0].PButtons.Contains(TMsgDlgBtn::mbOK));
    // The server's own sink logs and answers at once.
    EXPECT_EQ(TRadOzarStrings::GetValorExtenso(-0.5, true, true), "");
}
