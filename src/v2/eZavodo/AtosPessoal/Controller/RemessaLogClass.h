// TRemessaLog_Controller::GetErrRemessaLog: one row of the submission log for a failed eZavodo exchange,
// and the same content as error items {"path", "message"} for the caller's answer.
//
// AErr is normally eZavodo's normalised error object: its "mensagem", "error", "mensagenValidacaoCampos",
// "erros" and "objetoErro" become items and readable lines (MENSAGEM); "idRemessaOnline" (the last one
// read) becomes ID_REMESSA_ONLINE. Any other answer (a text that is not JSON, or JSON that is not an
// object: a bare number, null, an array) gives one item (AEvent, AErr) and is stored as it came. The row
// is written on AConnection as it is (no transaction of its own), as AUser (the user of the caller's context);
// a failure to write it is logged and raised again.
#pragma once

#include "Zedirivez/interfaces/connection.h"
#include "Zedirivez/lib/ReturnError.h"

#include <cstdint>
#include <string>

class TRemessaLog_Controller {
public:
    static TReturnError GetErrRemessaLog(IConnectionPtr AConnection, int32_t AID, const std::string& AKey,
                                         const std::string& AEvent, const std::string& AErr, int32_t AUser);
};
