/*
 * Describes the read of payroll components, which takes no arguments of its own.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/ComponenteFolhaPagamentoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/ComponenteFolhaPagamentoDTOClass.h"

const TAtosPessoalQuery& TComponenteFolhaPagamentoDTO_DAO::Query() {
    // The alias in Columns and the From in Control must stay the same name, because the control
    // row's code is looked up under RUBRICAS_COD and not under CODIGO.
    static const TAtosPessoalQuery query{.Procedure = "SP_EZAVODO_DTO_COM_FPG",
                                         .Model = TComponenteFolhaPagamentoDTO_Model::Meta,
                                         .Columns = {"CODIGO AS RUBRICAS_COD"},
                                         .OrderBy = "SEL.CODIGO",
                                         .Control = {{.From = "RUBRICAS_COD", .To = "RUBRICAS_COD"}}};
    return query;
}
