// TRemessaLog_Controller::GetErrRemessaLog: one row of the submission log for a failed eZavodo exchange,
// and the same content as error items {"path", "message"} for the caller's answer.
//
// AErr is normally eZavodo's normalised error object: its "mensagem", "error", "mensagenValidacaoCampos",
// "erros" and "objetoErro" become items and readable lines (MENSAGEM); "idRemessaOnline" (the last one
// read) becomes ID_REMESSA_ONLINE. A text that is not JSON gives one item (AEvent, AErr); JSON that is
// not an object raises. The row is written on AConnection as it is (no transaction of its own); any
// failure is logged and raised again.
#pragma once

#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/lib/ReturnError.h"
#include "Zedirivez/types/report.h"

#include <string>

class TRemessaLog_Controller {
public:
    static TReturnError GetErrRemessaLog(IConnectionPtr AConnection, int32_t AID, const std::string& AKey,
                                         const std::string& AEvent, const std::string& AErr, TRequestRef ARequest);
};
