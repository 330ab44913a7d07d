// TExecuteDatabase: POST "/api/v1/nimbrel/execute/", through which other servers of the product family
// run SQL on this server's database. A query ("edtOpen") runs as the token's database user, on the
// request's connection; only an administrator's or a technician's token
// (TServerHorseAuthorization::IsAdministrator) runs it with the server's administrator connection, and only
// such a token runs a statement ("edtExecute", awaited or in the background): any other is refused with 403
// before anything runs. Where the connection layer would run an ordinary token as the administrator
// (Firebird 2), the call is refused with 403, and so is any other token's query that could return a stored
// password or secret or let one decide its rows, judged on what Firebird prepares (Withheld,
// platform/db/WithheldColumns.h); such a token reads no protocol record here.
//
// Request: header "type" (required, any letter case): "edtExecute" runs a statement, "edtOpen" a query,
// which must be one that Firebird reports as a plain SELECT and runs in a read-only transaction (anything
// else, and what such a transaction still lets change, is refused before it runs: TSelectOnlyScope);
// header "useSocket": "false" (the default) waits for the result, "true" runs in the background; body
// {"command": the SQL text in Base64, "exportFieldsTypes": optional, for a query also the field types}.
// The decoded statement is taken as UTF-8; bytes that are not UTF-8 are taken as ISO-8859-1 characters,
// so no byte is lost or replaced. The statement is logged as its length and an MD5 of its Base64 text,
// never as text.
//
// Answers (the envelope, status 200): "Comando executado com sucesso.", the rows as a JSON array, or, for
// a background run, the new protocol record (status 0). Rows beyond one batch are written while they are
// sent, read from the open cursor as the caller reads, counted in the budget of answers in flight (503 past
// it) and cut where they pass ExecuteAnswerMaxMB or fail once begun; a background run keeps its answer whole
// in the record, up to the same cap. The background run goes to the worker pool
// "executeDatabase" (4 at once, 100 waiting); at its end the record gets status 2 and the result, or 4 and
// the failure's message, and the requesting user a private hub notice (unless the body holds the key
// "ignoresocket"). A missing, empty or unknown "type" (awaited) and a "useSocket" other than true or false
// answer 400 with "Falha ao executar o commando", as does every failure before the run starts or during an
// awaited run. Tokens of the employee portal never reach the route (401 from the Authorization guard).
#pragma once

#include "platform/db/WithheldColumns.h"
#include "platform/web/HorseTypes.h"

#include <vector>

enum class TExecuteDatabaseType { edtNone, edtExecute, edtOpen };

class TExecuteDatabase {
public:
    static void Registry();
    static void doExecute(horse::THorseRequest& req, horse::THorseResponse& res);
    static void doAwait(horse::THorseRequest& req, horse::THorseResponse& res);
    static void doASync(horse::THorseRequest& req, horse::THorseResponse& res);

    // The columns a query of a token that is neither an administrator's nor a technician's may not read
    // (platform/db/WithheldColumns.h): the users' stored passwords (TBL_USUARIO.SENHA, PWS_MD5) and every
    // write-only field of a model's table (the portal passwords, the eZavodo tokens, ...). A query that could
    // reach one is refused with 403.
    static const std::vector<platform::db::TWithheldColumn>& WithheldColumns();
    // The relations such a query may not read at all: the protocol records of every caller's background
    // runs (TBL_PROTOCOLO_REQUISICOES), whose answers an administrator's run may have filled.
    static const std::vector<platform::db::TWithheldColumn>& WithheldRelations();
    // Both, as the read's guard takes them.
    static const platform::db::TWithheldValues& Withheld();

    static constexpr const char* kPool = "executeDatabase";
};
