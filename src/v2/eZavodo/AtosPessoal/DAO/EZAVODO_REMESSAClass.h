// The submission records' writes of the framework family (needs the thread's framework state).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/EZAVODO_REMESSAClass.h"

class TEZAVODO_REMESSA_DAO : public TSBAtosPessoalDAO<TEZAVODO_REMESSA_Model, TEZAVODO_REMESSA_List> {
public:
    using TSBAtosPessoalDAO::TSBAtosPessoalDAO;

    // Marks the submission cancelled by AUser (the user of the caller's context), now, for the justification;
    // nothing when no row has that ID.
    static void UpdateCancel(int32_t AUser, IConnectionPtr AConnection, int32_t AIDRemessa,
                             const std::string& AJustificativa);
    static void SaveModel(IConnectionPtr AConnection, TEZAVODO_REMESSA_Model& AModel);
};
