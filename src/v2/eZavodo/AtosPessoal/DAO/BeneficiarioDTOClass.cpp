#include "src/v2/eZavodo/AtosPessoal/DAO/BeneficiarioDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/BeneficiarioDTOClass.h"

const TAtosPessoalQuery& TBeneficiarioDTO_DAO::Query() {
    static const TAtosPessoalQuery query{"SP_EZAVODO_DTO_BEN", TBeneficiarioDTO_Model::Meta,
                                         {TAtosPessoalArg::Parent("EZAVODO_PENSAO_ID")}, {"EZAVODO_BENEFICIARIO_ID"},
                                         "SEL.EZAVODO_BENEFICIARIO_ID"};
    return query;
}
