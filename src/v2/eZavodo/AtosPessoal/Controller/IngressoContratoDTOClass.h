// The admissions by contract: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/ingressocontrato/enviar/:codigo_ug ("ref" after
// 31/12/2024, "id"); answers "INGRESSO CONTRATO: Processo iniciado." at once and posts each admission on its own to
// /atosdepessoal/ingressocontrato/enviar in the background, with its progress on the messaging hub.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TIngressoContratoDTO_Controller : public TAtosPessoalFamilyController<TIngressoContratoDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TIngressoContratoDTO_Controller)
