#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoComplementoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoEspecialidadeDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoConcursoComplementoDTOClass.h"

const TAtosPessoalQuery& TResultadoConcursoComplementoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_RES_CON_COM", TResultadoConcursoComplementoDTO_Model::Meta, {TAtosPessoalArg::Id()},
        {"CONCURSO_ID"}, "SEL.CONCURSO_ID", {{"especialidades", TResultadoConcursoEspecialidadeDTO_DAO::Query}},
        {{"CONCURSO_ID", "CONCURSO_ID"}}, nullptr,
        [](TModelBase& ARow) { static_cast<TResultadoConcursoComplementoDTO_Model&>(ARow).Totalizar(); }, true};
    return query;
}
