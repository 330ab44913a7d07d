// The payroll components of a window: SP_EZAVODO_DTO_COM_FPG in the order of their codes, the code read a
// second time as RUBRICAS_COD; a control row per component whose code is a whole number above 0.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ComponenteFolhaPagamentoDTOClass.h"

NB_ATOSPESSOAL_DAO(ComponenteFolhaPagamentoDTO, "SP_EZAVODO_DTO_COM_FPG", .Columns = {"CODIGO AS RUBRICAS_COD"},
                   .OrderBy = "SEL.CODIGO", .Control = {{.From = "RUBRICAS_COD"}})
