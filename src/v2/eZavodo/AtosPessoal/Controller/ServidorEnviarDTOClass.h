// The servants family: GET api/v2|v3/nimbrel/ezavodo/pyx/atospessoal/servidor/enviar/:codigo_ug ("ref", "id"),
// one package at /atosdepessoal/servidor with envelopes of 50 servants; the answer under "servidores".
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

class TServidorEnviarDTO_Controller : public TAtosPessoalFamilyController<TServidorEnviarDTO_Controller> {};
NB_ATOSPESSOAL_FAMILY(TServidorEnviarDTO_Controller)
