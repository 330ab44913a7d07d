#include "src/v2/eZavodo/AtosPessoal/Controller/AtualizacaoCargoEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/AtualizacaoCargoEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/AtualizacaoCargoEnviarDTOClass.h"

const TAtosPessoalFamilyDef& TAtualizacaoCargoEnviarDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{
        "TAtualizacaoCargoEnviarDTO_Controller", "atualizacaocargo", "/atosdepessoal/atualizacaocargo/enviar",
        "ATUALIZAÇÃO DE CARGO", false, false, TAtualizacaoCargoEnviarDTO_DAO::Query,
        {TAtualizacaoCargoEnviarDTO_Model::Meta, TAtualizacaoCargoDTO_Model::Meta, TDocumentoAtosPessoalDTO_Model::Meta}};
    return family;
}
