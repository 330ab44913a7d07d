/*
 * Describes the single envelope that carries the payroll components.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/ComponenteFolhaPagamentoEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ComponenteFolhaPagamentoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ComponenteFolhaPagamentoEnviarDTOClass.h"

const TAtosPessoalQuery& TComponenteFolhaPagamentoEnviarDTO_DAO::Query() {
    // The child query takes nothing from its parent row, so a second envelope would repeat the
    // same components; First = 1 keeps the lowest reference only. No Control columns are named,
    // hence ControlAlways.
    static const TAtosPessoalQuery query{
        .Procedure = "SP_EZAVODO_DTO_COM_FPG_ENV",
        .Model = TComponenteFolhaPagamentoEnviarDTO_Model::Meta,
        .OrderBy = "SEL.REFERENCIA",
        .Children = {{.Collection = "componentesFolhaPagamento", .Query = TComponenteFolhaPagamentoDTO_DAO::Query}},
        .First = 1,
        .ControlAlways = true};
    return query;
}
