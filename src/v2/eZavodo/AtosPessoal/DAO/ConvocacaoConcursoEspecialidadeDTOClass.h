// The specialities of an exam call: SP_EZAVODO_DTO_CNV_CON_ESP by the exam and the call's date, in the order
// of their vacancies, each with its called candidates; none read for eZavodo version 1. A control row per
// speciality with a vacancy id (exam and vacancy) and, only under it, those of its candidates.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAO/ConvocacaoComplementarConcursoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ConvocacaoConcursoEspecialidadeDTOClass.h"

NB_ATOSPESSOAL_DAO(ConvocacaoConcursoEspecialidadeDTO, "SP_EZAVODO_DTO_CNV_CON_ESP",
                   .Args = {TAtosPessoalArg::Parent("CONCURSO_ID"),
                            TAtosPessoalArg::Computed(TConvocacaoComplementarConcursoDTO_DAO::DataConvocacao)},
                   .Columns = {"CONCURSO_ID", "CV_CODIGO"}, .OrderBy = "SEL.CONCURSO_ID, SEL.CV_CODIGO",
                   .Children = {NB_CHILD(ConvocacaoComplementarConcursoDTO, NotInV1)},
                   .Control = {{.From = "CV_CODIGO", .To = "CONCURSO_VAGA_ID"}, {.From = "CONCURSO_ID"}},
                   .ControlChildrenWithOwn = true)
