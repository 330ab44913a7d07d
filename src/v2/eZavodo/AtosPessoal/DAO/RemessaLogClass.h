// The submission log's write: the row, then its two texts.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/RemessaLogClass.h"

class TRemessaLog_DAO : public TAtosPessoalDAO<TRemessaLog_Model, TRemessaLog_Array> {
public:
    // Inserts the bound model as a new row, fills its id and writes MENSAGEM and RESPONSE_CONTENT as
    // statement parameters. A failure raises the database's message, ", " and the statement.
    TRemessaLog_Model& Save();
};
