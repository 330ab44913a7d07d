// The retirement grants of a window: SP_EZAVODO_DTO_APO by the request's id, in the order of their registration
// numbers, each with its documents, earnings and service times; a control row per acknowledged grant.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoConcessaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/ProventoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/TempoServicoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/AposentadoriaDTOClass.h"

NB_ATOSPESSOAL_DAO(AposentadoriaDTO, "SP_EZAVODO_DTO_APO", .Args = {TAtosPessoalArg::Id()},
                   .Columns = {"EZAVODO_APOSENTADORIA_ID"}, .OrderBy = "SEL.NUMEROMATRICULA",
                   .Children = {NB_CHILD(DocumentoConcessaoDTO), NB_CHILD(ProventoDTO), NB_CHILD(TempoServicoDTO)},
                   .Control = {{.From = "EZAVODO_APOSENTADORIA_ID"}})
