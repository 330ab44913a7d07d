/*
 * Describes the service times' query, which serves two kinds of parent: the row above must hold
 * both the retirement and the pension id as fields.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/TempoServicoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/TempoServicoDTOClass.h"

const TAtosPessoalQuery& TTempoServicoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_TMP_SRV",
        .Model = TTempoServicoDTO_Model::Meta,
        .Args = {TAtosPessoalArg::Parent("EZAVODO_APOSENTADORIA_ID"), TAtosPessoalArg::Parent("EZAVODO_PENSAO_ID")},
        .OrderBy = "SEL.CODIGOORIGEMTEMPOSERVICO"};
    return query;
}
