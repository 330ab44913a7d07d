/*
 * Describes the last level of the result queries: the rankings of one candidate, found by the
 * CI_CODIGO of the row above, with no children of its own.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoReservaVagasEspeciaisDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoReservaVagasEspeciaisDTOClass.h"

const TAtosPessoalQuery& TResultadoReservaVagasEspeciaisDTO_DAO::Query() {
    static const TAtosPessoalQuery query{.Procedure = "SP_EZAVODO_DTO_RES_RSV_VAG_ESP",
                                         .Model = TResultadoReservaVagasEspeciaisDTO_Model::Meta,
                                         .Args = {TAtosPessoalArg::Parent("CI_CODIGO")},
                                         .OrderBy = "SEL.ORDEMCLASSIFICACAORESERVA"};
    return query;
}
