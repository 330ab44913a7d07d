// TBaseDAO<TModel, TList>: the DAO by metadata (TEntityDAO) for code that knows the model's class: typed
// model and list, nothing else of its own. A DAO that adds operations for one table derives from it.
#pragma once

#include "Zedirivez/Horse/DAO/EntityDAO.h"

#include <memory>

template <class TModel, class TList = TModelList<TModel>>
class TBaseDAO : public TEntityDAO {
public:
    TBaseDAO() : TEntityDAO(TModel::Meta()) {}

    using TEntityDAO::doList;
    using TEntityDAO::doSimpleList;
    TModel* getModel() const { return static_cast<TModel*>(TEntityDAO::getModel()); }
    // The paged list; nullptr when no row matched.
    std::unique_ptr<TList> doList() { return Typed([this](TList& l) { return doList(l); }); }
    std::unique_ptr<TList> doSimpleList(bool AForceCTR) {
        return Typed([this, AForceCTR](TList& l) { return doSimpleList(l, AForceCTR); });
    }
    TModel* doSave() override { return static_cast<TModel*>(TEntityDAO::doSave()); }

private:
    template <class F>
    std::unique_ptr<TList> Typed(F run) {
        auto list = std::make_unique<TList>();
        return run(*list) ? std::move(list) : nullptr;
    }
};
