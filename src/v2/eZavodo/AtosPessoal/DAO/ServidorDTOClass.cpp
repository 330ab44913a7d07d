/*
 * Describes the servants' query, which is a root: its argument is the request's id, not a parent's
 * column.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/ServidorDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/ServidorDTOClass.h"

const TAtosPessoalQuery& TServidorDTO_DAO::Query() {
    // ControlRequired is 2 because both ids must be present; a servant with only one of them gets
    // no control row.
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_SER",
        .Model = TServidorDTO_Model::Meta,
        .Args = {TAtosPessoalArg::Id()},
        .Columns = {"TBL_FUNCIONARIO_ID", "TBL_CONTRATO_ID"},
        .OrderBy = "SEL.TBL_CONTRATO_ID",
        .Control = {{.From = "TBL_FUNCIONARIO_ID", .To = "TBL_FUNCIONARIO_ID"},
                    {.From = "TBL_CONTRATO_ID", .To = "TBL_CONTRATO_ID"}},
        .ControlRequired = 2};
    return query;
}
