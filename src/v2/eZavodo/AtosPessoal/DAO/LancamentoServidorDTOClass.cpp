/*
 * Describes how the entries of one servant's payroll record are read, in component order, beneath
 * that record.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/LancamentoServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/LancamentoServidorDTOClass.h"

// The parent's TBL_FLPAGTO_ID selects the entries and is also their control id, which is why the
// envelope DAO can let a record's first entry stand for the others.
const TAtosPessoalQuery& TLancamentoServidorDTO_DAO::Query() {
    static const TAtosPessoalQuery query{.Procedure = "SP_EZAVODO_DTO_LAN_SER",
                                         .Model = TLancamentoServidorDTO_Model::Meta,
                                         .Args = {TAtosPessoalArg::Parent("TBL_FLPAGTO_ID")},
                                         .Columns = {"TBL_FLPAGTO_ID"},
                                         .OrderBy = "SEL.CODIGOCOMPONENTE",
                                         .Control = {{.From = "TBL_FLPAGTO_ID", .To = "TBL_FLPAGTO_ID"}}};
    return query;
}
