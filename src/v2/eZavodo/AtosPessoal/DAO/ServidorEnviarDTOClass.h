// The servants' envelope DAO: the three-step family DAO over the servants of TServidorDTO_DAO (envelopes of the
// run's RegistrosPorEnvio; a control row per servant with both an employee and a contract id).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

NB_ATOSPESSOAL_ENVELOPE_DAO(ServidorEnviarDTO)
