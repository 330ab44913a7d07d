// The modules layer's generic DAO: the framework's, with nothing added.
#pragma once

#include "RadOzar/DAOClass.h"

template <class TModel, class TList>
class TModulesDAO : public TRadOzarDAO<TModel, TList> {
public:
    using TRadOzarDAO<TModel, TList>::TRadOzarDAO;
};
