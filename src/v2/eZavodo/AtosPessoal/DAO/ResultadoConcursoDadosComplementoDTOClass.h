// The approved candidates of a speciality in a complementary result: SP_EZAVODO_DTO_RES_CON_DAD by the exam
// vacancy, in general-rank order, each with its reserved-vacancy rankings in every eZavodo version. A control
// row per candidate with a registration (CONCURSO_INSCRICAO_ID); the rankings get none.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoReservaVagasEspeciaisDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoConcursoDadosComplementoDTOClass.h"

NB_ATOSPESSOAL_DAO(ResultadoConcursoDadosComplementoDTO, "SP_EZAVODO_DTO_RES_CON_DAD",
                   .Args = {TAtosPessoalArg::Parent("CV_CODIGO")}, .Columns = {"CV_CODIGO", "CI_CODIGO"},
                   .OrderBy = "SEL.ORDEMCLASSIFICACAOGERAL", .Children = {NB_CHILD(ResultadoReservaVagasEspeciaisDTO)},
                   .Control = {{.From = "CI_CODIGO", .To = "CONCURSO_INSCRICAO_ID"}})
