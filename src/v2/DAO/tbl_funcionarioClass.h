// TTblFuncionarioDAOClass: the employees' DAO, with the two statements of the employee portal: the login
// by CPF and portal password, and the change of one employee's portal password. Both values enter the
// statements only as SQL literals (quotes doubled), and the statements are never logged unredacted.
#pragma once

#include "Zedirivez/Horse/DAO/BaseDAO.h"
#include "src/v2/Model/tbl_funcionarioClass.h"

#include <memory>
#include <string>

using TTblFuncionarioArrayListClass = TModelList<TTblFuncionarioModelClass>;

class TTblFuncionarioDAOClass : public TBaseDAO<TTblFuncionarioModelClass, TTblFuncionarioArrayListClass> {
public:
    // The employees whose CPF and portal password are exactly these, in the order the database gives
    // them; nullptr when there is none. With paging asked, the request records their count.
    std::unique_ptr<TTblFuncionarioArrayListClass> doAuth(const std::string& ACPF, const std::string& ASenha);
    // Sets the portal password of the employee with that code (a code of no employee changes nothing);
    // raises "TTblFuncionarioDAOClass .doUpdateSenha: " and the database's message when the database fails.
    bool doUpdateSenha(const std::string& AFunCodigo, const std::string& ASenhaOnline);
};
