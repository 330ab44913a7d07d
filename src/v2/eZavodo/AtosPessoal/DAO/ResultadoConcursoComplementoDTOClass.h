// The complementary exam results of a window: SP_EZAVODO_DTO_RES_CON_COM by the request's id, in the order of
// the exams, each with its specialities, candidates and rankings, the counts recomputed. A control row per
// acknowledged exam (CONCURSO_ID) and, only under it, those of its specialities and candidates.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoEspecialidadeDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoConcursoComplementoDTOClass.h"

NB_ATOSPESSOAL_DAO(
    ResultadoConcursoComplementoDTO, "SP_EZAVODO_DTO_RES_CON_COM", .Args = {TAtosPessoalArg::Id()},
    .Columns = {"CONCURSO_ID"}, .OrderBy = "SEL.CONCURSO_ID", .Children = {NB_CHILD(ResultadoConcursoEspecialidadeDTO)},
    .Control = {{.From = "CONCURSO_ID"}}, .Totals = [](TModelBase& ARow) { static_cast<TModel&>(ARow).Totalizar(); },
    .ControlChildrenWithOwn = true)
