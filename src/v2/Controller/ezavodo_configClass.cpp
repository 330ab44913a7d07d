#include "src/v2/Controller/ezavodo_configClass.h"

#include "Zedirivez/Horse/DAO/EntityDAO.h"
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_configModelClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "src/controller/EntityController.h"

#include <stdexcept>
#include <string>

namespace {

// A unit's configuration holds its tokens: only a caller of the unit's entity saves or deletes it.
class TEzavodoConfigHooks : public TEntityHooks {
public:
    TReturnError ValidateSave(TRequestRef req, TModelBase& AModel, IConnection& AConnection) const override {
        TReturnError result;
        const auto& row = static_cast<const TEzavodoConfigModelClass&>(AModel);
        try {
            TEzavodoUnits::CheckUnit(req, std::to_string(row.Fcod_ug), AConnection);
        } catch (const std::exception& e) {
            result.status = false;
            result.add(&row, "cod_ug", e.what());
        }
        return result;
    }

    // Every row that the delete's keys select must be of a unit of the caller's entity (no keys at all: the
    // delete refuses by itself).
    void BeforeDelete(TRequestRef req, IConnection& AConnection) const override {
        const TModelMeta& meta = TEzavodoConfigModelClass::Meta();
        const std::string where = TLibFunctionsDatabase::getFilter(meta, TEntityDAO::QueryKeysOf(req), false);
        if (where.find_first_not_of(' ') == std::string::npos) return;
        const std::string column = meta.ByName("Fcod_ug")->Column();
        TEzavodoUnits::CheckUnitsOf(req, "SELECT " + column + " FROM " + meta.TableName + " WHERE " + where, column,
                                    AConnection);
    }
};

const TEzavodoConfigHooks kHooks;

const TEntity kEzavodoConfig{"api/v2/nimbrel/ezavodo/config", &TEzavodoConfigModelClass::Meta,
                             "TEzavodoConfigControllerClass", &kHooks};

}  // namespace

void ezavodo_config::Routes() { TEntityController::Registry(kEzavodoConfig); }

const TEntity& ezavodo_config::Entity() { return kEzavodoConfig; }
