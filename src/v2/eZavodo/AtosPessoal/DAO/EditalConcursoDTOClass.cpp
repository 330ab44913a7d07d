#include "src/v2/eZavodo/AtosPessoal/DAO/EditalConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoAtosPessoalDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/EditalConcursoDTOClass.h"

const TAtosPessoalQuery& TEditalConcursoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_EDT_CON", TEditalConcursoDTO_Model::Meta, {TAtosPessoalArg::Id()},
        {"CONCURSO_ID", "QTDEREGISTROSDOCUMENTOS"}, "SEL.NUMEROEDITAL",
        {{"documentos", TDocumentoAtosPessoalDTO_DAO::Concurso}}, {{"CONCURSO_ID", "CONCURSO_ID"}}, nullptr, nullptr,
        true};
    return query;
}
