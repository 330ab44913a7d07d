#include "src/v2/eZavodo/AtosPessoal/Controller/ComponenteFolhaPagamentoEnviarDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/ComponenteFolhaPagamentoEnviarDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TComponenteFolhaPagamentoEnviarDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TComponenteFolhaPagamentoEnviarDTO_Controller",
        .Resource = "componentefolhapagamento",
        .Path = "/atosdepessoal/componentefolhapagamento/enviar",
        .Evento = "COMPONENTE FOLHA DE PAGAMENTO",
        .Query = TComponenteFolhaPagamentoEnviarDTO_DAO::Query};
    return family;
}
