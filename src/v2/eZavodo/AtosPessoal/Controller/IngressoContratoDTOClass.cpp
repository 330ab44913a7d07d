#include "src/v2/eZavodo/AtosPessoal/Controller/IngressoContratoDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/IngressoContratoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/IngressoContratoDTOClass.h"

const TAtosPessoalFamilyDef& TIngressoContratoDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{"TIngressoContratoDTO_Controller",
                                              "ingressocontrato",
                                              "/atosdepessoal/ingressocontrato/enviar",
                                              "INGRESSO CONTRATO",
                                              false,
                                              true,
                                              TIngressoContratoDTO_DAO::Query,
                                              {TIngressoContratoDTO_Model::Meta},
                                              {},
                                              TAtosPessoalWindow::AfterThreshold,
                                              "Inicio do envio dos ingressos contratuais.",
                                              "Termino do envio dos ingressos contratuais.",
                                              nullptr,
                                              nullptr};
    return family;
}
