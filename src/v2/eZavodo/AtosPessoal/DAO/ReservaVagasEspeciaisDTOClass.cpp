#include "src/v2/eZavodo/AtosPessoal/DAO/ReservaVagasEspeciaisDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/Model/ReservaVagasEspeciaisDTOClass.h"

const TAtosPessoalQuery& TReservaVagasEspeciaisDTO_DAO::Query() {
    static const TAtosPessoalQuery query{"SP_EZAVODO_DTO_RSV_VAG_ESP", TReservaVagasEspeciaisDTO_Model::Meta,
                                         {TAtosPessoalArg::Parent("CONCURSO_ID")}, {}, "SEL.TIPORESERVAVAGA"};
    return query;
}
