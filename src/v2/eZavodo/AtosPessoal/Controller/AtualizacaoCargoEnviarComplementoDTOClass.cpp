#include "src/v2/eZavodo/AtosPessoal/Controller/AtualizacaoCargoEnviarComplementoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/AtualizacaoCargoEnviarComplementoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/AtualizacaoCargoEnviarComplementoDTOClass.h"

const TAtosPessoalFamilyDef& TAtualizacaoCargoEnviarComplementoDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{
        "TAtualizacaoCargoEnviarComplementoDTO_Controller", "atualizacaocargocomplemento",
        "/atosdepessoal/atualizacaocargocomplemento/enviar", "ATUALIZAÇÃO DE CARGO - COMPLEMENTO", false, false,
        TAtualizacaoCargoEnviarComplementoDTO_DAO::Query,
        {TAtualizacaoCargoEnviarComplementoDTO_Model::Meta, TAtualizacaoCargoDTO_Model::Meta}};
    return family;
}
