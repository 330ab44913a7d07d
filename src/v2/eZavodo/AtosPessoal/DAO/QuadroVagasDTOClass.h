// The lines of the vacancy tables of a window: SP_EZAVODO_DTO_QUA_VAG in the order of their positions; a
// control row per line with a position code above 0 (TBL_CARGOS_ID).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/QuadroVagasDTOClass.h"

NB_ATOSPESSOAL_DAO(QuadroVagasDTO, "SP_EZAVODO_DTO_QUA_VAG",
                   .Columns = {"CODIGOCARGO", "DATAINICIOVIGENCIACARGO", "TIPOQUADRO"}, .OrderBy = "SEL.CODIGOCARGO",
                   .Control = {{.From = "codigoCargo", .To = "TBL_CARGOS_ID"}})
