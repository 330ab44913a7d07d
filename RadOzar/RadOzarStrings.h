// TRadOzarStrings: the framework's text toolbox, class functions only.
#pragma once

#include <string>

class TRadOzarStrings {
public:
    // A currency amount in Portuguese words ("Dois Milhões e Quinhentos Mil Reais e Dez Centavos"); with
    // AShowMoeda the reals and cents are named, without it the fraction is in "Décimos". An amount below 0
    // or above 999999999999.99 gives an empty text and, with AShowMessage, a message box saying so. Cents
    // are rounded to the even hundredth; a fraction that rounds to a whole real (0.995) counts as one more
    // real. Never raises.
    static std::string GetValorExtenso(double AValor, bool AShowMoeda, bool AShowMessage);
};
