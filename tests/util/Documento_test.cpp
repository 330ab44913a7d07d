// Taxpayer numbers: normalisation, the CPF and CNPJ check digits (the alphanumeric CNPJ too) and the kind.
#include "Zedirivez/lib/Documento.h"

#include <gtest/gtest.h>

TEST(Documento, NormalisationKeepsDigitsAndLettersInUpperCase) {
    EXPECT_EQ(TLibDocumento::Normalizar("12.abc.345/01de-35"), "12ABC34501DE35");
    EXPECT_EQ(TLibDocumento::Normalizar(""), "");
    EXPECT_EQ(TLibDocumento::Normalizar("529.982.247-25\xC3\xA9 \xE2\x82\xAC"), "52998224725");
}

TEST(Documento, KindsAndValidity) {
    struct {
        const char* text;
        TTipoDocumento kind;
    } cases[] = {
        {"529.982.247-25", TTipoDocumento::tdCPF},
        {"111.444.777-35", TTipoDocumento::tdCPF},
        {"52998224725", TTipoDocumento::tdCPF},
        {"529.982.247-25\xC3\xA9", TTipoDocumento::tdCPF},  // an accented letter is dropped
        {"529.982.247-24", TTipoDocumento::tdInvalido},
        {"111.111.111-11", TTipoDocumento::tdInvalido},    // all equal, though its digits match
        {"529.982.247-2A", TTipoDocumento::tdInvalido},    // a CPF holds digits only
        {"11.222.333/0001-81", TTipoDocumento::tdCNPJ},
        {"12.ABC.345/01DE-35", TTipoDocumento::tdCNPJ},    // letters count from 17 up
        {"12.abc.345/01de-35", TTipoDocumento::tdCNPJ},
        {"11.222.333/0001-80", TTipoDocumento::tdInvalido},
        {"00.000.000/0000-00", TTipoDocumento::tdInvalido},
        {"12.ABC.345/01DE-3A", TTipoDocumento::tdInvalido},  // check digits are digits
        {"123456789012", TTipoDocumento::tdInvalido},        // 12 characters
        {"1234567890123", TTipoDocumento::tdInvalido},       // 13 characters
        {"", TTipoDocumento::tdInvalido},
    };
    for (auto& c : cases) {
        EXPECT_EQ(TLibDocumento::Tipo(c.text), c.kind) << c.text;
        EXPECT_EQ(TLibDocumento::Valido(c.text), c.kind != TTipoDocumento::tdInvalido) << c.text;
    }
    EXPECT_TRUE(TLibDocumento::ValidoCNPJ("12ABC34501DE35"));
    EXPECT_FALSE(TLibDocumento::ValidoCPF("11.222.333/0001-81"));
    EXPECT_FALSE(TLibDocumento::ValidoCNPJ("529.982.247-25"));
}
