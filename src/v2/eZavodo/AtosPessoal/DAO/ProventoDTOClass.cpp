#include "src/v2/eZavodo/AtosPessoal/DAO/ProventoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/ProventoDTOClass.h"

const TAtosPessoalQuery& TProventoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{"SP_EZAVODO_DTO_PRV", TProventoDTO_Model::Meta, {TAtosPessoalArg::Parent("EZAVODO_APOSENTADORIA_ID"), TAtosPessoalArg::Parent("EZAVODO_PENSAO_ID")},
                                         {"EZAVODO_PROVENTO_ID"}, "SEL.EZAVODO_PROVENTO_ID"};
    return query;
}
