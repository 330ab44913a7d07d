#include "src/v2/eZavodo/AtosPessoal/Controller/IngressoContratoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/IngressoContratoDTOClass.h"

template <>
const TAtosPessoalFamilyDef& TAtosPessoalFamilyController<TIngressoContratoDTO_Controller>::Family() {
    static const TAtosPessoalFamilyDef family{
        .ClassName = "TIngressoContratoDTO_Controller",
        .Resource = "ingressocontrato",
        .Path = "/atosdepessoal/ingressocontrato/enviar",
        .Evento = "INGRESSO CONTRATO",
        .Background = true,
        .Query = TIngressoContratoDTO_DAO::Query,
        .Window = TAtosPessoalWindow::AfterThreshold,
        .FirstMessage = "Inicio do envio dos ingressos contratuais.",
        .LastMessage = "Termino do envio dos ingressos contratuais."};
    return family;
}
