// TLibFunctions CPF and CNPJ check digits, the CNPJ in its numeric and alphanumeric forms.
#include "Zedirivez/lib/LibFunctionsDocs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

TEST(TaxIds, ValidaCPFChecksTheDigitsOfTheNumber) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"529.982.247-25", true},
        {"52998224725", true},
        {" 529 982 247 25 ", true},
        {"5299822472500", true},    // digits after the eleventh are not checked
        {"529.982.247-26", false},  // second check digit wrong
        {"529.982.247-15", false},  // first check digit wrong
        {"111.111.111-11", false},  // check digits add up, but all digits are equal
        {"000.000.000-00", false},
        {"", false},
        {"abc", false},
        {"1234567890", true},  // ten digits: a leading zero is put in front
        {"01234567890", true},
        {"191", true},  // 00000000191
        {"192", false},
    };
    for (const auto& [cpf, valid] : cases) EXPECT_EQ(TLibFunctions::ValidaCPF(cpf), valid) << "'" << cpf << "'";
}

TEST(TaxIds, CnpjNumericAndAlphanumericShareOneCheck) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"11.222.333/0001-81", true},
        {"11222333000181", true},
        {"11.222.333/0001-82", false},
        {"11.222.333/0001-71", false},
        {"12.ABC.345/01DE-35", true},
        {"12.abc.345/01de-35", true},  // lower case counts as upper case
        {"AB1CD2EF3GH490", true},
        {"AB1CD2EF3GH491", false},
        {"12ABC34501DE3", false},    // 13 letters and digits
        {"12ABC34501DE355", false},  // 15
        {"1122233300018", false},
        {"12ABC34501DE3A", false},  // a letter in a check position
        {"12ABC34501DEA5", false},
        {"", false},
    };
    for (const auto& [cnpj, valid] : cases) {
        EXPECT_EQ(TLibFunctions::ValidarCNPJAlfanumerico(cnpj), valid) << cnpj;
        EXPECT_EQ(TLibFunctions::ValidaCNPJ(cnpj), valid) << cnpj;
    }
}
