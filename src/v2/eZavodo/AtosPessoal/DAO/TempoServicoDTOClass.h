// The service times of a grant: SP_EZAVODO_DTO_TMP_SRV by the grant's retirement and pension ids, in the order
// of their origin code.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/TempoServicoDTOClass.h"

NB_ATOSPESSOAL_DAO(TempoServicoDTO, "SP_EZAVODO_DTO_TMP_SRV",
                   .Args = {TAtosPessoalArg::Parent("EZAVODO_APOSENTADORIA_ID"),
                            TAtosPessoalArg::Parent("EZAVODO_PENSAO_ID")},
                   .Columns = {TAtosPessoalColumn::SelectOnly("EZAVODO_TEMPO_SERVICO_ID")},
                   .OrderBy = "SEL.CODIGOORIGEMTEMPOSERVICO")
