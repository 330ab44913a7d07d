// The statutory admissions: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/ingressoestatutario/enviar/:codigo_ug ("ref" after
// 31/12/2024, "id"); answers "INGRESSO ESTATUTÁRIO: Processo iniciado." at once and posts each admission on its own to
// /atosdepessoal/ingressoEstatutario/enviar in the background, with its progress on the messaging hub.
#include "src/v2/eZavodo/AtosPessoal/DAO/IngressoEstatutarioDTOClass.h"

NB_ATOSPESSOAL_FAMILY(IngressoEstatutarioDTO, .Resource = "ingressoestatutario",
                      .Path = "/atosdepessoal/ingressoEstatutario/enviar", .Evento = "INGRESSO ESTATUTÁRIO",
                      .Background = true, .Window = TAtosPessoalWindow::AfterThreshold,
                      .FirstMessage = "Inicio do envio dos ingressos estatutário.",
                      .LastMessage = "Termino do envio dos ingressos estatutário.")
