/*
 * Describes how one exam's reserved vacancies are read: the parent row's CONCURSO_ID is the
 * procedure's argument, and the query declares no children and no control columns.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/ReservaVagasEspeciaisDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/ReservaVagasEspeciaisDTOClass.h"

const TAtosPessoalQuery& TReservaVagasEspeciaisDTO_DAO::Query() {
    static const TAtosPessoalQuery query{.Procedure = "SP_EZAVODO_DTO_RSV_VAG_ESP",
                                         .Model = TReservaVagasEspeciaisDTO_Model::Meta,
                                         .Args = {TAtosPessoalArg::Parent("CONCURSO_ID")},
                                         .OrderBy = "SEL.TIPORESERVAVAGA"};
    return query;
}
