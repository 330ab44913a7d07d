#include "src/v2/eZavodo/AtosPessoal/DAO/ConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoAtosPessoalDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/EspecialidadeDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/ReservaVagasEspeciaisDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConcursoDTOClass.h"

const TAtosPessoalQuery& TConcursoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_CON",
        .Model = TConcursoDTO_Model::Meta,
        .Columns = {"CONCURSO_ID"},
        .OrderBy = "SEL.CONCURSO_ID",
        .Children = {{"especialidades", TEspecialidadeDTO_DAO::Query},
                     {"documentos", TDocumentoAtosPessoalDTO_DAO::Concurso, TAtosPessoalChild::OnlyInV1},
                     {"reservaVagasEspeciais", TReservaVagasEspeciaisDTO_DAO::Query, TAtosPessoalChild::NotInV1}},
        .Control = {{"CONCURSO_ID", "CONCURSO_ID"}},
        .Totals = [](TModelBase& ARow) { static_cast<TConcursoDTO_Model&>(ARow).Totalizar(); },
        .ControlChildrenWithOwn = true};
    return query;
}
