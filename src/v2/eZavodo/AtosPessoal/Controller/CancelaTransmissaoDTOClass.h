// The cancellation of a transmission: POST "api/v2" (or "api/v3") +
// "/nimbrel/ezavodo/pyx/atospessoal/servicosGerais/cancelamentoremessa/:codigo_ug" with {"id_remessa",
// "justificativa"}. The submission must be the token's entity's; eZavodo is asked to cancel its record,
// and once it accepts (or answers "statusCode" 404 for a record it does not hold) the control rows get
// status 3 and the row its cancellation columns. Any other failure is a submission-log row and a 400.
#pragma once

#include "Zedirivez/Horse/ezavodo/ezavodo_configModelClass.h"
#include "src/v2/eZavodo/AtosPessoal/ControllerClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/CancelaTransmissaoDTOClass.h"

class TCancelaTransmissaoDTO_Controller : public TAtosPessoalController {
public:
    static void RegisterHorse();
    static void ExecuteRequestPOST(THorseRequest& ARequest, THorseResponse& AResponse);
    // The cancellation at eZavodo of AModel's record, as the context's unit; audited as ARequest.
    static TEzavodoRetornoList eZavodoSend(const TEzavodoContext& AContext, TRequestRef ARequest,
                                           const TCancelaTransmissaoDTO_Model& AModel);
};
