// What the units of the personnel-acts family machinery share about the rows they read (FamilyReadClass.cpp).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

namespace atospessoal_family {

// The integer of a row's column (its field "F" + column); raises std::logic_error when the model lacks it.
int32_t IntOf(const TModelBase& ARow, const char* AColumn);
// The child collection of a model by its JSON name; raises std::logic_error when the model lacks it.
const TChildMeta& ChildOf(const TModelMeta& AModel, const char* AJsonName);
// The last day of the date's month.
TDateTime EndOfMonth(TDateTime ADate);

}  // namespace atospessoal_family
