// SOLICITACOES_ALTERACAO_WEB: the change requests that employees make in the portal (which registration
// data of the employee FUN_CODIGO to change, and how). The id is the key the database gives; the server
// does not interpret the texts or the status, it passes them through.
//
// A portal token reaches its own employee's requests only: its lists and deletes are kept to the rows of
// the token's employee (portal_owner); the controller refuses its saves for anyone else.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"

#include <string>

class TSolicitacoesAlteracaoWebModelClass : public TModelBase {
    NB_MODEL(TSolicitacoesAlteracaoWebModelClass, Table("SOLICITACOES_ALTERACAO_WEB"))
    NB_FIELD_EX(int32_t, id, Pk | Required, fstInteger, "id", nullptr)
    NB_FIELD_EX(std::string, cadastro, NoFlags, fstString, "cadastro", nullptr)
    NB_FIELD_EX(std::string, chave, NoFlags, fstString, "chave", nullptr)
    NB_FIELD_EX(std::string, objeto, NoFlags, fstString, "objeto", nullptr)
    NB_FIELD_EX(std::string, acao, NoFlags, fstString, "acao", nullptr)
    NB_FIELD_EX(std::string, DATACADASTRO, NoFlags, fstDate, "dataCadastro", nullptr)
    NB_FIELD_EX(int32_t, Status, NoFlags, fstInteger, "status", nullptr)
    NB_FIELD_EX(int32_t, FUN_CODIGO, Required, fstInteger, "funCodigo", nullptr)

public:
    // The hub notice built when the request was saved, sent once the save's transaction commits; empty
    // when there is none. Not a column.
    std::string Notice;

    std::string getSelect(const std::string& AAlias) override;
    std::string getDDLDelete(const std::string& AWhere) override;
};
