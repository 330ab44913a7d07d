/*
 * Describes how the earnings of a retirement or pension grant are read beneath it.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/ProventoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/ProventoDTOClass.h"

// Both ids come from the parent row, retirement first. No Control is given, so earnings name no
// control column of their own.
const TAtosPessoalQuery& TProventoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_PRV",
        .Model = TProventoDTO_Model::Meta,
        .Args = {TAtosPessoalArg::Parent("EZAVODO_APOSENTADORIA_ID"), TAtosPessoalArg::Parent("EZAVODO_PENSAO_ID")},
        .OrderBy = "SEL.EZAVODO_PROVENTO_ID"};
    return query;
}
