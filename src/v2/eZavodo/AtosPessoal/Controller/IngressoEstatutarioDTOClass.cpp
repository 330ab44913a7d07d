#include "src/v2/eZavodo/AtosPessoal/Controller/IngressoEstatutarioDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/IngressoEstatutarioDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TIngressoEstatutarioDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TIngressoEstatutarioDTO_Controller",
        .Resource = "ingressoestatutario",
        .Path = "/atosdepessoal/ingressoEstatutario/enviar",
        .Evento = "INGRESSO ESTATUTÁRIO",
        .Background = true,
        .Query = TIngressoEstatutarioDTO_DAO::Query,
        .Window = TAtosPessoalWindow::AfterThreshold,
        .FirstMessage = "Inicio do envio dos ingressos estatutário.",
        .LastMessage = "Termino do envio dos ingressos estatutário."};
    return family;
}
