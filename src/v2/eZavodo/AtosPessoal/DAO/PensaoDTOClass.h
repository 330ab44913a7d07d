// The pension grants of a window: SP_EZAVODO_DTO_PEN by the request's id, in the order of their registration
// numbers, each with its beneficiaries, documents, earnings and service times (the three with retirement
// id 0); a control row per acknowledged pension.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAO/BeneficiarioDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoConcessaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/ProventoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/TempoServicoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/PensaoDTOClass.h"

NB_ATOSPESSOAL_DAO(PensaoDTO, "SP_EZAVODO_DTO_PEN", .Args = {TAtosPessoalArg::Id()}, .Columns = {"EZAVODO_PENSAO_ID"},
                   .OrderBy = "SEL.NUMEROMATRICULA",
                   .Children = {NB_CHILD(BeneficiarioDTO), NB_CHILD(DocumentoConcessaoDTO), NB_CHILD(ProventoDTO),
                                NB_CHILD(TempoServicoDTO)},
                   .Control = {{.From = "EZAVODO_PENSAO_ID"}})
