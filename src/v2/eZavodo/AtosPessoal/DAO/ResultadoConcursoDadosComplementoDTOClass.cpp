#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoDadosComplementoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoReservaVagasEspeciaisDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoConcursoDadosComplementoDTOClass.h"

const TAtosPessoalQuery& TResultadoConcursoDadosComplementoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_RES_CON_DAD", TResultadoConcursoDadosComplementoDTO_Model::Meta,
        {TAtosPessoalArg::Parent("CV_CODIGO")}, {"CV_CODIGO", "CI_CODIGO"}, "SEL.ORDEMCLASSIFICACAOGERAL",
        {{"resultadoReservaVagas", TResultadoReservaVagasEspeciaisDTO_DAO::Query}},
        {{"CI_CODIGO", "CONCURSO_INSCRICAO_ID"}}};
    return query;
}
