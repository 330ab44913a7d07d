#include "src/v2/eZavodo/AtosPessoal/DAO/EspecialidadeDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/EspecialidadeDTOClass.h"

const TAtosPessoalQuery& TEspecialidadeDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_ESP", TEspecialidadeDTO_Model::Meta, {TAtosPessoalArg::Parent("CONCURSO_ID")},
        {"CONCURSO_ID", "CV_CODIGO", "QTDEAPROVADOSDEFICIENTE", "QTDEAPROVADOSAFRODESCENDENTE", "QTDEAPROVADOSINDIO",
         "QTDEGERALAPROVADOS"},
        "SEL.CONCURSO_ID, SEL.CODIGOCARGO", {{"resultadosConcurso", TResultadoConcursoDTO_DAO::Query}},
        {{"CV_CODIGO", "CONCURSO_VAGA_ID"}}, nullptr,
        [](TModelBase& ARow) { static_cast<TEspecialidadeDTO_Model&>(ARow).Totalizar(); }, true};
    return query;
}
