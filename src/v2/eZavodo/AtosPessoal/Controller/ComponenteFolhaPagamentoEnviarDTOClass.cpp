#include "src/v2/eZavodo/AtosPessoal/Controller/ComponenteFolhaPagamentoEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ComponenteFolhaPagamentoEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ComponenteFolhaPagamentoEnviarDTOClass.h"

const TAtosPessoalFamilyDef& TComponenteFolhaPagamentoEnviarDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{
        "TComponenteFolhaPagamentoEnviarDTO_Controller", "componentefolhapagamento",
        "/atosdepessoal/componentefolhapagamento/enviar", "COMPONENTE FOLHA DE PAGAMENTO", false, false,
        TComponenteFolhaPagamentoEnviarDTO_DAO::Query,
        {TComponenteFolhaPagamentoEnviarDTO_Model::Meta, TComponenteFolhaPagamentoDTO_Model::Meta}};
    return family;
}
