#include "src/v2/eZavodo/AtosPessoal/DAO/ResultadoReservaVagasEspeciaisDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/ResultadoReservaVagasEspeciaisDTOClass.h"

const TAtosPessoalQuery& TResultadoReservaVagasEspeciaisDTO_DAO::Query() {
    static const TAtosPessoalQuery query{"SP_EZAVODO_DTO_RES_RSV_VAG_ESP", TResultadoReservaVagasEspeciaisDTO_Model::Meta,
                                         {TAtosPessoalArg::Parent("CI_CODIGO")}, {}, "SEL.ORDEMCLASSIFICACAORESERVA"};
    return query;
}
