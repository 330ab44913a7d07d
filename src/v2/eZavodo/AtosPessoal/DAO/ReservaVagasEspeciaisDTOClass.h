// The reserved vacancies of a public exam: SP_EZAVODO_DTO_RSV_VAG_ESP by the exam id, in the order of their
// kinds; no control rows.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ReservaVagasEspeciaisDTOClass.h"

NB_ATOSPESSOAL_DAO(ReservaVagasEspeciaisDTO, "SP_EZAVODO_DTO_RSV_VAG_ESP",
                   .Args = {TAtosPessoalArg::Parent("CONCURSO_ID")}, .OrderBy = "SEL.TIPORESERVAVAGA")
