// The statutory admissions: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/ingressoestatutario/enviar/:codigo_ug ("ref" after
// 31/12/2024, "id"); answers "INGRESSO ESTATUTÁRIO: Processo iniciado." at once and posts each admission on its own to
// /atosdepessoal/ingressoEstatutario/enviar in the background, with its progress on the messaging hub.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TIngressoEstatutarioDTO_Controller : public TAtosPessoalFamilyController<TIngressoEstatutarioDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TIngressoEstatutarioDTO_Controller)
