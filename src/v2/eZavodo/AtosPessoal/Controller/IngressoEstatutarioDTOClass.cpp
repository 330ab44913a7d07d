#include "src/v2/eZavodo/AtosPessoal/Controller/IngressoEstatutarioDTOClass.h"

#include "src/v2/eZavodo/AtosPessoal/DAO/IngressoEstatutarioDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/IngressoEstatutarioDTOClass.h"

const TAtosPessoalFamilyDef& TIngressoEstatutarioDTO_Controller::Family() {
    static const TAtosPessoalFamilyDef family{"TIngressoEstatutarioDTO_Controller",
                                              "ingressoestatutario",
                                              "/atosdepessoal/ingressoEstatutario/enviar",
                                              "INGRESSO ESTATUTÁRIO",
                                              false,
                                              true,
                                              TIngressoEstatutarioDTO_DAO::Query,
                                              {TIngressoEstatutarioDTO_Model::Meta},
                                              {},
                                              TAtosPessoalWindow::AfterThreshold,
                                              "Inicio do envio dos ingressos estatutário.",
                                              "Termino do envio dos ingressos estatutário.",
                                              nullptr,
                                              nullptr};
    return family;
}
