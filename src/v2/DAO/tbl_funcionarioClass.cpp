/*
 * Runs the two statements of the portal directly on the DAO's connection, as text with the quoted
 * values built into it. The login reads whole employee rows and turns them into models, while the
 * password change is a single update whose database errors leave with the method's name in front.
 */
#include "src/v2/DAO/tbl_funcionarioClass.h"

#include "Zedirivez/Horse/DAO/DAOFunctions.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsSql.h"
#include "platform/RethrowWithMessage.h"

#include <stdexcept>

std::unique_ptr<TTblFuncionarioArrayListClass> TTblFuncionarioDAOClass::doAuth(const std::string& ACPF,
                                                                               const std::string& ASenha) {
    const std::string select = std::string(" SELECT ") + "       * " + "  FROM TBL_FUNCIONARIO FUNC " +
                               " WHERE FUNC.FUN_CPF_N =" + TLibFunctions::QuotedStr(ACPF) +
                               "   AND FUNC.FUN_SENHAONLINE = " + TLibFunctions::QuotedStr(ASenha);
    auto ds = Connection().GetDataSet(select, true);
    auto& rows = ds->DataSet();
    // This test comes before the count, so a login that matches nobody costs one query and builds
    // no models.
    if (rows.IsEmpty()) return nullptr;
    // The statement has no count column: with paging asked, its rows are counted by a query of their own.
    TLibFunctionsDatabase::getpaginateCount(getHashCode(), Connection(), "*", select, "");
    rows.First();
    auto list = std::make_unique<TTblFuncionarioArrayListClass>();
    TDAOFunctions::FillList(*list, ModelClass(), rows);
    return list;
}

bool TTblFuncionarioDAOClass::doUpdateSenha(const std::string& AFunCodigo, const std::string& ASenhaOnline) {
    try {
        Connection().ExecuteSql(std::string(" UPDATE TBL_FUNCIONARIO ") + "  SET FUN_SENHAONLINE =  " +
                                TLibFunctions::QuotedStr(ASenhaOnline) + " WHERE FUN_CODIGO =" +
                                TLibFunctions::QuotedStr(AFunCodigo));
    } catch (const std::exception& e) {
        platform::RethrowWithMessage(std::string("TTblFuncionarioDAOClass") + " .doUpdateSenha: " + e.what());
    }
    // Reached whenever the statement ran without an error, so true does not tell whether a row was
    // changed.
    return true;
}
