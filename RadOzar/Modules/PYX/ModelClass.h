// The HR product's model and model-list bases, with the eSocial code lists. Each code list is a new
// dictionary (code -> "code - label") that the caller owns.
#pragma once

#include "RadOzar/Modules/ExDictClass.h"
#include "RadOzar/Modules/ModelClass.h"

#include <memory>

class TPYXModel : public TModulesModel {
    NB_MODEL_EXTENDS(TPYXModel, TModulesModel, NoTable().Unit("RadOzar.Modules.PYX.ModelClass"))

public:
    // Kinds of social-security deduction (3 pairs).
    static std::unique_ptr<TModulesExDict> GetListIMV_INDMV();
    // Worker categories (45 pairs).
    static std::unique_ptr<TModulesExDict> GetListCTR_CODCATEG();
    // Kinds of tax of a court process (2 pairs).
    static std::unique_ptr<TModulesExDict> GetListPJT_TPTRIB();
    // Reasons a non-employee director leaves (8 pairs).
    static std::unique_ptr<TModulesExDict> GetListVTE_MTVDESLIGTSV();
};

template <class T>
class TPYXModel_List : public TModulesModel_List<T> {};
