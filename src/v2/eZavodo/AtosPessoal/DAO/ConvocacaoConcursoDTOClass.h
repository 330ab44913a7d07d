// The exam calls of a window: SP_EZAVODO_DTO_CNV_CON (the unit and the window only: "id" is checked, not
// used), by exam and call date, each with its specialities and called candidates outside eZavodo version 1
// and the number of candidates called. A control row per acknowledged call (CONCURSO_ID) and, only under
// it, those of its specialities and candidates.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoConcursoEspecialidadeDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConvocacaoConcursoDTOClass.h"

NB_ATOSPESSOAL_DAO(
    ConvocacaoConcursoDTO, "SP_EZAVODO_DTO_CNV_CON", .Columns = {"CONCURSO_ID"},
    .OrderBy = "SEL.CONCURSO_ID, SEL.DATACONVOCACAO",
    .Children = {NB_CHILD(ConvocacaoConcursoEspecialidadeDTO, NotInV1)}, .Control = {{.From = "CONCURSO_ID"}},
    .Totals = [](TModelBase& ARow) { static_cast<TModel&>(ARow).Totalizar(); }, .ControlChildrenWithOwn = true)
