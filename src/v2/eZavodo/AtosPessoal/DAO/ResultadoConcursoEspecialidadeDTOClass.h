// The specialities of a complementary result: SP_EZAVODO_DTO_RES_CON_ESP by the exam, in the order of their
// vacancies, each with its approved candidates and counts. A control row per speciality with a vacancy id
// (exam and vacancy) and, only under it, those of its candidates.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoDadosComplementoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoConcursoEspecialidadeDTOClass.h"

NB_ATOSPESSOAL_DAO(
    ResultadoConcursoEspecialidadeDTO, "SP_EZAVODO_DTO_RES_CON_ESP", .Args = {TAtosPessoalArg::Parent("CONCURSO_ID")},
    .Columns = {"CONCURSO_ID", "CV_CODIGO"}, .OrderBy = "SEL.CONCURSO_ID, SEL.CV_CODIGO",
    .Children = {NB_CHILD(ResultadoConcursoDadosComplementoDTO)},
    .Control = {{.From = "CV_CODIGO", .To = "CONCURSO_VAGA_ID"}, {.From = "CONCURSO_ID"}},
    .Totals = [](TModelBase& ARow) { static_cast<TModel&>(ARow).Totalizar(); }, .ControlChildrenWithOwn = true)
