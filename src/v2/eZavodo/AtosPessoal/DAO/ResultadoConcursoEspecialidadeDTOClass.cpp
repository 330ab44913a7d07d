#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoEspecialidadeDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoDadosComplementoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoConcursoEspecialidadeDTOClass.h"

const TAtosPessoalQuery& TResultadoConcursoEspecialidadeDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_RES_CON_ESP", TResultadoConcursoEspecialidadeDTO_Model::Meta,
        {TAtosPessoalArg::Parent("CONCURSO_ID")}, {"CONCURSO_ID", "CV_CODIGO"}, "SEL.CONCURSO_ID, SEL.CV_CODIGO",
        {{"resultados", TResultadoConcursoDadosComplementoDTO_DAO::Query}},
        {{"CV_CODIGO", "CONCURSO_VAGA_ID"}, {"CONCURSO_ID", "CONCURSO_ID"}}, nullptr,
        [](TModelBase& ARow) { static_cast<TResultadoConcursoEspecialidadeDTO_Model&>(ARow).Totalizar(); }, true};
    return query;
}
