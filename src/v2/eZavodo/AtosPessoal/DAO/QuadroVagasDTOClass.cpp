/*
 * Describes how vacancy table lines are read and recorded by position.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/QuadroVagasDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/QuadroVagasDTOClass.h"

// No Args are set here, unlike in the queries that pass the request's id. The position code
// doubles as the control id, stored as TBL_CARGOS_ID.
const TAtosPessoalQuery& TQuadroVagasDTO_DAO::Query() {
    static const TAtosPessoalQuery query{.Procedure = "SP_EZAVODO_DTO_QUA_VAG",
                                         .Model = TQuadroVagasDTO_Model::Meta,
                                         .OrderBy = "SEL.CODIGOCARGO",
                                         .Control = {{.From = "codigoCargo", .To = "TBL_CARGOS_ID"}}};
    return query;
}
