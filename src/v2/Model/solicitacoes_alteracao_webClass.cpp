/*
 * Keeps what a portal employee can list or delete to that employee's rows by adding a FUN_CODIGO
 * condition to the statements the base model builds.
 */
#include "src/v2/Model/solicitacoes_alteracao_webClass.h"

#include "src/v2/Model/PortalOwner.h"

namespace {

std::string OwnEmployee(int32_t employee) { return " OWN.FUN_CODIGO = " + std::to_string(employee) + " "; }

}  // namespace

std::string TSolicitacoesAlteracaoWebModelClass::getSelect(const std::string& AAlias) {
    return portal_owner::Restrict(*this, TModelBase::getSelect(AAlias), OwnEmployee);
}

std::string TSolicitacoesAlteracaoWebModelClass::getDDLDelete(const std::string& AWhere) {
    const auto employee = portal_owner::Employee(*this);
    // Without a condition the base refuses the delete, portal token or not.
    if (!employee || AWhere.find_first_not_of(" \t\r\n") == std::string::npos) return TModelBase::getDDLDelete(AWhere);
    // The parentheses keep an OR in the caller's condition inside the employee test: for employee
    // 7, ID = 1 OR ID = 2 becomes ( ID = 1 OR ID = 2 ) AND FUN_CODIGO = 7.
    return TModelBase::getDDLDelete("( " + AWhere + " ) AND FUN_CODIGO = " + std::to_string(*employee));
}
