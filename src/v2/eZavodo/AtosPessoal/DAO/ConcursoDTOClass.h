// The public exams of a window: SP_EZAVODO_DTO_CON (the unit and the window only: "id" is checked, not
// used), in the order of their ids, each with its specialities and, by eZavodo version, its publication
// documents (version 1) or its reserved vacancies (the others). A control row per acknowledged exam
// (CONCURSO_ID) and, only under it, those of its specialities, results and documents.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoAtosPessoalDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/EspecialidadeDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/ReservaVagasEspeciaisDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConcursoDTOClass.h"

NB_ATOSPESSOAL_DAO(
    ConcursoDTO, "SP_EZAVODO_DTO_CON", .Columns = {"CONCURSO_ID"}, .OrderBy = "SEL.CONCURSO_ID",
    .Children = {NB_CHILD(EspecialidadeDTO),
                 TAtosPessoalChild::Of(&TModel::FDocumentoAtosPessoalDTO_Array, TDocumentoAtosPessoalDTO_DAO::Concurso,
                                       TAtosPessoalChild::OnlyInV1),
                 NB_CHILD(ReservaVagasEspeciaisDTO, NotInV1)},
    .Control = {{.From = "CONCURSO_ID"}}, .Totals = [](TModelBase& ARow) { static_cast<TModel&>(ARow).Totalizar(); },
    .ControlChildrenWithOwn = true)
