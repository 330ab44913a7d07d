#include "src/v2/eZavodo/AtosPessoal/DAO/TempoServicoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/TempoServicoDTOClass.h"

const TAtosPessoalQuery& TTempoServicoDTO_DAO::Query() {
    static const TAtosPessoalQuery query{"SP_EZAVODO_DTO_TMP_SRV", TTempoServicoDTO_Model::Meta, {TAtosPessoalArg::Parent("EZAVODO_APOSENTADORIA_ID"), TAtosPessoalArg::Parent("EZAVODO_PENSAO_ID")},
                                         {"EZAVODO_TEMPO_SERVICO_ID"}, "SEL.CODIGOORIGEMTEMPOSERVICO"};
    return query;
}
