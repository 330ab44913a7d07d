/*
 * Holds one constant table that drives both route registration and the lookup of entities by
 * model. A row carries either a function to call or an entity description, and a null function
 * pointer marks the second kind. Registry walks the rows from top to bottom and sends each to its
 * own function or to TEntityController. Entity searches the same rows, so a table added once is
 * both served and found. setConfigSystem is separate and only fills the static fields of
 * TSystemIdentity.
 */
#include "src/RegisterRouters.h"

#include "Zedirivez/lib/ServerConfig.h"
#include "src/Controller/InfoGestaoBIController.h"
#include "src/Controller/RelController.h"
#include "src/PYX/Tolm/Provider.h"
#include "src/Share/Controller/Contratos.h"
#include "src/Controller/IpcLoteController.h"
#include "src/controller/EntityController.h"
#include "src/v2/Lancamentos/Apontamento/Controller/tbl_apontamentosClass.h"
#include "src/v2/Controller/ezavodo_configClass.h"
#include "src/v2/Controller/solicitacoes_alteracao_webClass.h"
#include "src/v2/Controller/tbl_funcionarioClass.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/CancelaTransmissaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"
#include "src/v2/Model/funcaopessoaldiariaClass.h"
#include "src/v2/Model/funcionariofolhaClass.h"
#include "src/v2/Model/solicitacoes_alteracao_webClass.h"
#include "src/v2/Model/tbl_contr_hextraClass.h"
#include "src/v2/Model/tbl_contratoClass.h"
#include "src/v2/Model/tbl_contratofuncionarioClass.h"
#include "src/v2/Model/tbl_dependentesClass.h"
#include "src/v2/Model/tbl_entidadeClass.h"
#include "src/v2/Model/tbl_faltasClass.h"
#include "src/v2/Model/tbl_funcionarioClass.h"

namespace {

// One registration: a controller's own, or an HR table served by the entity controller.
struct TRegistration {
    // Not explicit on purpose of use: the table can list a bare function name as a row. Table is
    // then an empty value that must not be read as an entity.
    constexpr TRegistration(void (*ARegistry)()) : Registry(ARegistry), Table{} {}
    // The null Registry is what tells Registry() and Entity() that Table holds the real content of
    // the row.
    constexpr TRegistration(TEntity ATable) : Registry(nullptr), Table(ATable) {}
    void (*Registry)();
    TEntity Table;
};

// Every product route, in the order of registration.
const TRegistration kRegistrations[] = {
    TPYXTolm::Registry,
    TRelController::Registry,
    TShareContratosController::registry,
    TIpcLoteController::Registry,
    NB_ENTITY_HOOKS("tbl_funcionario", TTblFuncionarioModelClass, "TTblFuncionarioControllerClass",
                    &TTblFuncionarioControllerClass::Hooks()),
    NB_ENTITY("tbl_contratofuncionario", TTblContratofuncionarioModelClass, "TTblContratofuncionarioControllerClass"),
    NB_ENTITY("funcionariofolha", TFuncionariofolhaModelClass, "TFuncionariofolhaControllerClass"),
    NB_ENTITY_HOOKS("solicitacoes_alteracao_web", TSolicitacoesAlteracaoWebModelClass,
                    "TSolicitacoesAlteracaoWebControllerClass", &TSolicitacoesAlteracaoWebControllerClass::Hooks()),
    NB_ENTITY("tbl_dependentes", TTblDependentesModelClass, "TTblDependentesControllerClass"),
    NB_ENTITY("tbl_entidade", TTblEntidadeModelClass, "TTblEntidadeControllerClass"),
    TCancelaTransmissaoDTO_Controller::RegisterHorse,
    // Every personnel-acts family of the registry: its handler and its API document entries.
    TAtosPessoalFamilies::RegisterHorse,
    // The routes of the personnel-acts families that provided their handlers above, from one table.
    TAtosPessoalLib::RegisterFamilies,
    NB_ENTITY("tbl_faltas", TTblFaltasModelClass, "TTblFaltasControllerV2Class"),
    NB_ENTITY("tbl_contr_hextra", TTblContrHextraModelClass, "TTblContrHextraControllerV2Class"),
    NB_ENTITY("tbl_contrato", TTblContratoModelClass, "TTblContratoControllerV2Class"),
    NB_ENTITY_HOOKS("lancamentos/tbl_apontamentos", TTblApontamentosModelClass, "TTblApontamentosControllerV2Class",
                    &TTblApontamentosControllerV2Class::Hooks()),
    TInfoGestaoBIController::Registry,
    NB_ENTITY("funcaopessoaldiaria", TFuncaopessoaldiariaModelClass, "TFuncaopessoaldiariaControllerClass"),
};

}  // namespace

void TRegisterRouters::setConfigSystem() {
    TSystemIdentity::SystemName = "NIMBREL_PYX";
    // TPYXTolmProvider::CodigoSistema returns 3 from a literal of its own, so a change here does
    // not reach the records it collects.
    TSystemIdentity::SystemId = 3;
    TSystemIdentity::HttpPort = 20030;
    TSystemIdentity::UpdatePort = 30030;
    // Built from the name and port assigned above, so it has to come after both; a later change to
    // either does not update it.
    TSystemIdentity::UpdateServiceName =
        TSystemIdentity::SystemName + "_UPDATE_" + std::to_string(TSystemIdentity::UpdatePort);
}

void TRegisterRouters::Registry() {
    for (auto& r : kRegistrations) {
        // A row with a function takes this branch and never reaches TEntityController, which would
        // otherwise receive an empty Table.
        if (r.Registry) r.Registry();
        else TEntityController::Registry(r.Table);
    }
}

// The match is by the address of the model's metadata, not by its name or content, so the caller
// must pass the very object the entity refers to. For a row of the list, the result points into
// the constant table: it stays valid while the program runs and must not be freed.
const TEntity* TRegisterRouters::Entity(const TModelMeta& AModel) {
    for (auto& r : kRegistrations)
        if (!r.Registry && &r.Table.Model() == &AModel) return &r.Table;
    // The eZavodo configuration, registered by the eZavodo route group.
    if (&ezavodo_config::Entity().Model() == &AModel) return &ezavodo_config::Entity();
    // Also the answer for models whose routes come from a controller's own function, since those
    // rows carry no entity.
    return nullptr;
}
