// The employees' controller: the family's list, save and delete, and the two routes of the employee
// portal under the same base path.
//
// POST "auth" (public): an employee signs in with "username" (the CPF) and "senha" (the portal
// password) and gets an access token for one hour whose subject is the envelope of the employees found
// with "accessRouterUser" added (TPortalSubject); no password ever enters the subject or the answer. A
// blank CPF or password, or no employee with both, answers 401 "Usuário ou senha inválida." without
// saying which was wrong.
//
// POST "updatesenha" (bearer token): sets "funSenhaonline" of the employee "funCodigo". A portal token
// may change only its own employee's password (taken from the verified token, never from the request);
// anything else answers 401 and writes nothing. A blank new password answers 400.
#pragma once

#include "src/controller/EntityController.h"

class TTblFuncionarioControllerClass : public TEntityHooks {
public:
    static const TTblFuncionarioControllerClass& Hooks();

    void RegisterMoreRoutes(const TEntity& AEntity) const override;

    static void doAuth(horse::THorseRequest& req, horse::THorseResponse& res);
    static void doUpdateSenha(horse::THorseRequest& req, horse::THorseResponse& res);
};
