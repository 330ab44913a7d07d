#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoConcursoEspecialidadeDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConvocacaoConcursoDTOClass.h"

const TAtosPessoalQuery& TConvocacaoConcursoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_CNV_CON", TConvocacaoConcursoDTO_Model::Meta, {}, {"CONCURSO_ID"},
        "SEL.CONCURSO_ID, SEL.DATACONVOCACAO",
        {{"especialidades", TConvocacaoConcursoEspecialidadeDTO_DAO::Query, TAtosPessoalChild::NotInV1}},
        {{"CONCURSO_ID", "CONCURSO_ID"}}, nullptr,
        [](TModelBase& ARow) { static_cast<TConvocacaoConcursoDTO_Model&>(ARow).Totalizar(); }, true};
    return query;
}
