// Reads the submission a cancellation names, from the request body {"id_remessa", "justificativa"}.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/DAOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/CancelaTransmissaoDTOClass.h"

#include <memory>
#include <string>

class TCancelaTransmissaoDTO_DAO : public TAtosPessoalDAO<TCancelaTransmissaoDTO_Model, TCancelaTransmissaoDTO_List> {
public:
    // The submission ABody names, with its registration code and the justification prefixed with "[" + the
    // user name of the context's token from its third character + "] ". Raises "Dados do body não informados.",
    // "ID da remessa incorreto.", "Obrigatório informar a justificativa." or "ID da remessa não localizado." (also
    // for a submission whose control rows are not all of the context's entity, so that another entity's
    // submissions can be neither cancelled nor told apart from missing ones).
    static std::unique_ptr<TCancelaTransmissaoDTO_List> GetList(IConnectionPtr AConnection,
                                                                const TEzavodoContext& AContext,
                                                                const std::string& ABody);
};
