// TPYXStrings: the HR product's text toolbox, with the filler of key/value string lists.
#pragma once

#include "RadOzar/Modules/StringsClass.h"

class TPYXStrings : public TModulesStrings {
public:
    // Empties AStrings, then adds each pair of AList as a line (the value its text, the key its object):
    // tscNone in the dictionary's own order, tscKey/tscKeyAscendent by key, tscValue/tscValueAscendent by
    // value, tscKeyDescendent and tscValueDescendent the reverse. A null list raises std::invalid_argument.
    static void FillItemsStrings(TStrings* AStrings, const TExDict& AList, TSortConfig ASortConfig);
};
