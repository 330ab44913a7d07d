// The payroll-components family: GET
// api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/componentefolhapagamento/enviar/:codigo_ug ("ref", "id" checked but
// not used), one POST to /atosdepessoal/componentefolhapagamento/enviar.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TComponenteFolhaPagamentoEnviarDTO_Controller
    : public TAtosPessoalFamilyController<TComponenteFolhaPagamentoEnviarDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TComponenteFolhaPagamentoEnviarDTO_Controller)
