// The reserved-vacancy rankings of an exam candidate: SP_EZAVODO_DTO_RES_RSV_VAG_ESP by the candidate's
// registration (CI_CODIGO), in the order of the rankings; no control rows.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoReservaVagasEspeciaisDTOClass.h"

NB_ATOSPESSOAL_DAO(ResultadoReservaVagasEspeciaisDTO, "SP_EZAVODO_DTO_RES_RSV_VAG_ESP",
                   .Args = {TAtosPessoalArg::Parent("CI_CODIGO")}, .OrderBy = "SEL.ORDEMCLASSIFICACAORESERVA")
