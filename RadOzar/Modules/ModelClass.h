// The modules layer's model and model-list bases: the framework's, with nothing added.
#pragma once

#include "RadOzar/ModelClass.h"

class TModulesModel : public TRadOzarModel {
    NB_MODEL_EXTENDS(TModulesModel, TRadOzarModel, NoTable().Unit("RadOzar.Modules.ModelClass"))
};

template <class T>
class TModulesModel_List : public TRadOzarModel_List<T> {};
