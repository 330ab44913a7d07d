/*
 * Describes the read of public exams, whose set of child lists depends on the eZavodo version,
 * while the columns, order and control key stay the same for all versions.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/ConcursoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoAtosPessoalDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/EspecialidadeDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/ReservaVagasEspeciaisDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConcursoDTOClass.h"

const TAtosPessoalQuery& TConcursoDTO_DAO::Query() {
    // SkipVersions lists where a child is left out, though its constants are named for where it is
    // kept: version 1 reads especialidades and documentos, another version especialidades and
    // reservaVagasEspeciais. The cast in Totals is unchecked and relies on Model being
    // TConcursoDTO_Model.
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_CON",
        .Model = TConcursoDTO_Model::Meta,
        .Columns = {"CONCURSO_ID"},
        .OrderBy = "SEL.CONCURSO_ID",
        .Children = {{.Collection = "especialidades", .Query = TEspecialidadeDTO_DAO::Query},
                     {.Collection = "documentos",
                      .Query = TDocumentoAtosPessoalDTO_DAO::Concurso,
                      .SkipVersions = TAtosPessoalChild::OnlyInV1},
                     {.Collection = "reservaVagasEspeciais",
                      .Query = TReservaVagasEspeciaisDTO_DAO::Query,
                      .SkipVersions = TAtosPessoalChild::NotInV1}},
        .Control = {{.From = "CONCURSO_ID", .To = "CONCURSO_ID"}},
        .Totals = [](TModelBase& ARow) { static_cast<TConcursoDTO_Model&>(ARow).Totalizar(); },
        .ControlChildrenWithOwn = true};
    return query;
}
