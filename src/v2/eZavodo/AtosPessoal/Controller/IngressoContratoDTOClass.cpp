// The admissions by contract: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/ingressocontrato/enviar/:codigo_ug ("ref" after
// 31/12/2024, "id"); answers "INGRESSO CONTRATO: Processo iniciado." at once and posts each admission on its own to
// /atosdepessoal/ingressocontrato/enviar in the background, with its progress on the messaging hub.
#include "src/v2/eZavodo/AtosPessoal/DAO/IngressoContratoDTOClass.h"

NB_ATOSPESSOAL_FAMILY(IngressoContratoDTO, .Resource = "ingressocontrato",
                      .Path = "/atosdepessoal/ingressocontrato/enviar", .Evento = "INGRESSO CONTRATO",
                      .Background = true, .Window = TAtosPessoalWindow::AfterThreshold,
                      .FirstMessage = "Inicio do envio dos ingressos contratuais.",
                      .LastMessage = "Termino do envio dos ingressos contratuais.")
