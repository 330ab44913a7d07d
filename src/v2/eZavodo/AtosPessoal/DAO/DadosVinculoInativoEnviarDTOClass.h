// The envelope DAO of the retired servants' bond data: the three-step family DAO over the data elements of
// TDadosVinculoInativoDTO_DAO (a control row per element with both a contract and a contract-position id).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"

NB_ATOSPESSOAL_ENVELOPE_DAO(DadosVinculoInativoEnviarDTO)
