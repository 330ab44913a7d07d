#include "src/v2/eZavodo/AtosPessoal/DAO/ConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoAtosPessoalDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/EspecialidadeDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/ReservaVagasEspeciaisDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConcursoDTOClass.h"

const TAtosPessoalQuery& TConcursoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_CON", TConcursoDTO_Model::Meta, {}, {"CONCURSO_ID"}, "SEL.CONCURSO_ID",
        {{"especialidades", TEspecialidadeDTO_DAO::Query},
         {"documentos", TDocumentoAtosPessoalDTO_DAO::Concurso, TAtosPessoalChild::OnlyInV1},
         {"reservaVagasEspeciais", TReservaVagasEspeciaisDTO_DAO::Query, TAtosPessoalChild::NotInV1}},
        {{"CONCURSO_ID", "CONCURSO_ID"}}, nullptr,
        [](TModelBase& ARow) { static_cast<TConcursoDTO_Model&>(ARow).Totalizar(); }, true};
    return query;
}
