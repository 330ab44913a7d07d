/*
 * Describes the read of a pension's beneficiaries, which runs as a child: its only argument comes
 * from the enclosing pension row, and it names no control columns.
 */
#include "src/v2/eZavodo/AtosPessoal/DAO/BeneficiarioDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/BeneficiarioDTOClass.h"

const TAtosPessoalQuery& TBeneficiarioDTO_DAO::Query() {
    static const TAtosPessoalQuery query{.Procedure = "SP_EZAVODO_DTO_BEN",
                                         .Model = TBeneficiarioDTO_Model::Meta,
                                         .Args = {TAtosPessoalArg::Parent("EZAVODO_PENSAO_ID")},
                                         .OrderBy = "SEL.EZAVODO_BENEFICIARIO_ID"};
    return query;
}
