// TBaseController<TModel>: an entity of the route registration list, for code that calls it by the class
// name of its controller (TTblFaltasControllerV2Class is TBaseController<TTblFaltasModelClass>): its list,
// save and delete with typed models, run by TEntityController with the entity's hooks. It holds nothing;
// the entity is the one of the list whose model is TModel.
#pragma once

#include "src/RegisterRouters.h"
#include "src/controller/EntityController.h"

#include <memory>
#include <stdexcept>
#include <string>

template <class TModel>
class TBaseController {
public:
    using TList = TModelList<TModel>;

    static const TEntity& Entity() {
        const TEntity* entity = TRegisterRouters::Entity(TModel::Meta());
        if (!entity) throw std::logic_error("No entity serves " + TModel::Meta().ClassName + ".");
        return *entity;
    }

    static IConnectionPtr makeConnection(TRequestRef req) { return TEntityController::makeConnection(req); }

    // The filtered, paged list; nullptr when no row matched.
    static std::unique_ptr<TList> list(TRequestRef req, IConnectionPtr AConnection) {
        auto rows = std::make_unique<TList>();
        const bool found = TEntityController::list(Entity(), req, std::move(AConnection), *rows);
        return found ? std::move(rows) : nullptr;
    }
    static std::unique_ptr<TList> listNoPaginate(TRequestRef req, IConnectionPtr AConnection) {
        auto rows = std::make_unique<TList>();
        const bool found = TEntityController::listNoPaginate(Entity(), req, std::move(AConnection), *rows);
        return found ? std::move(rows) : nullptr;
    }

    static TReturnError save(TRequestRef req, TModel& AModel, IConnectionPtr AConnection) {
        return TEntityController::save(Entity(), req, AModel, std::move(AConnection));
    }

    static TReturnError DeleteRegister(TRequestRef req, TModel* AModel, IConnectionPtr AConnection,
                                       bool AControlaTransacao) {
        return TEntityController::DeleteRegister(Entity(), req, AModel, std::move(AConnection), AControlaTransacao);
    }

    static void Registry() { TEntityController::Registry(Entity()); }
};
