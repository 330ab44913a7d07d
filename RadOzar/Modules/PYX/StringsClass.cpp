/*
 * Refills a string list from a dictionary in a chosen order, collecting the pairs in a vector
 * first so that they can be reversed there before the lines are added.
 */
#include "RadOzar/Modules/PYX/StringsClass.h"

#include <algorithm>
#include <stdexcept>

void TPYXStrings::FillItemsStrings(TStrings* AStrings, const TExDict& AList, TSortConfig ASortConfig) {
    if (!AStrings) throw std::invalid_argument("FillItemsStrings: the list is null");
    AStrings->Clear();
    std::vector<TExDict::TPair> pairs;
    switch (ASortConfig) {
        case TSortConfig::tscKey:
        case TSortConfig::tscKeyAscendent: pairs = AList.GetArraySortKey(); break;
        case TSortConfig::tscValue:
        case TSortConfig::tscValueAscendent: pairs = AList.GetArraySortValue(); break;
        case TSortConfig::tscKeyDescendent:
            pairs = AList.GetArraySortKey();
            std::reverse(pairs.begin(), pairs.end());
            break;
        case TSortConfig::tscValueDescendent:
            pairs = AList.GetArraySortValue();
            // Reversing also turns round pairs with equal values, so they come out in the opposite
            // of their ascending order.
            std::reverse(pairs.begin(), pairs.end());
            break;
        case TSortConfig::tscNone: pairs.assign(AList.Info().begin(), AList.Info().end()); break;
    }
    for (const auto& [key, value] : pairs) StringsObjectAdd(AStrings, key, value);
}
