#include "src/v2/eZavodo/AtosPessoal/DAO/LancamentoServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/LancamentoServidorDTOClass.h"

const TAtosPessoalQuery& TLancamentoServidorDTO_DAO::Query() {
    static const TAtosPessoalQuery query{
        "SP_EZAVODO_DTO_LAN_SER", TLancamentoServidorDTO_Model::Meta, {TAtosPessoalArg::Parent("TBL_FLPAGTO_ID")},
        {"TBL_FLPAGTO_ID"}, "SEL.CODIGOCOMPONENTE", {}, {{"TBL_FLPAGTO_ID", "TBL_FLPAGTO_ID"}}, nullptr, nullptr, false, 0, false, 1};
    return query;
}
