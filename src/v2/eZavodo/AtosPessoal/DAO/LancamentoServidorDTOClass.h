// The entries of a servant's payroll record: SP_EZAVODO_DTO_LAN_SER by the record's TBL_FLPAGTO_ID, in the
// order of their components; a control row carries the record's TBL_FLPAGTO_ID.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/LancamentoServidorDTOClass.h"

NB_ATOSPESSOAL_DAO(LancamentoServidorDTO, "SP_EZAVODO_DTO_LAN_SER", .Args = {TAtosPessoalArg::Parent("TBL_FLPAGTO_ID")},
                   .Columns = {"TBL_FLPAGTO_ID"}, .OrderBy = "SEL.CODIGOCOMPONENTE",
                   .Control = {{.From = "TBL_FLPAGTO_ID"}})
