// The payroll components' envelope of a window: the first row of SP_EZAVODO_DTO_COM_FPG_ENV by reference,
// carrying the window's components and their count. An acknowledged envelope gets a control row of its
// entity, and its components theirs, in one transaction.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAO/ComponenteFolhaPagamentoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ComponenteFolhaPagamentoEnviarDTOClass.h"

NB_ATOSPESSOAL_DAO(ComponenteFolhaPagamentoEnviarDTO, "SP_EZAVODO_DTO_COM_FPG_ENV", .OrderBy = "SEL.REFERENCIA",
                   .Children = {NB_CHILD(ComponenteFolhaPagamentoDTO)}, .First = 1, .ControlAlways = true)
