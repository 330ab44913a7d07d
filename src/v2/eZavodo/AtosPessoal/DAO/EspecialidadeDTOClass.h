// The specialities of a public exam: SP_EZAVODO_DTO_ESP by the exam id, in the order of their position codes,
// each with its results and its counts of approved candidates. A control row per speciality with a vacancy
// id (CONCURSO_VAGA_ID), and only under it the rows of its results.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoConcursoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/EspecialidadeDTOClass.h"

NB_ATOSPESSOAL_DAO(
    EspecialidadeDTO, "SP_EZAVODO_DTO_ESP", .Args = {TAtosPessoalArg::Parent("CONCURSO_ID")},
    .Columns = {"CONCURSO_ID", "CV_CODIGO", "CODIGOCARGO", "DATAHOMOLOGACAO", "DATAINICIOVIGENCIACARGO",
                "DESCRICAOESPECIALIDADE", "DESCRICAOHABILITACAO", "IDADEMAXIMA", "INDICATIVOCADASTRORESERVA",
                "INDICATIVOCLAUSULABARREIRA", "INDICATIVOHOMOLOGACAOPARCIAL", "LOCALDISTRIBUICAOVAGAS",
                "NOTACORTEAPROVACAO", "NUMEROESPECIALIDADE", "QTDEVAGASAFRODESCENDENTE", "QTDEVAGASDEFICIENTE",
                "QTDEVAGASGERAL", "QTDEVAGASINDIOS", "TIPODISTRIBUICAOVAGAS", "TIPOESCOLARIDADE", "TIPOQUADRO",
                "QTDEAPROVADOSDEFICIENTE", "QTDEAPROVADOSAFRODESCENDENTE", "QTDEAPROVADOSINDIO", "QTDEGERALAPROVADOS"},
    .OrderBy = "SEL.CONCURSO_ID, SEL.CODIGOCARGO", .Children = {NB_CHILD(ResultadoConcursoDTO)},
    .Control = {{.From = "CV_CODIGO", .To = "CONCURSO_VAGA_ID"}},
    .Totals = [](TModelBase& ARow) { static_cast<TModel&>(ARow).Totalizar(); }, .ControlChildrenWithOwn = true)
