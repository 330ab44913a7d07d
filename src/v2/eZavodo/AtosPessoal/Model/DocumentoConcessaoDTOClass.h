// A concession document of a retirement or pension grant: the act-document payload (arquivo,
// codigoNaturezaArquivo, nomeArquivo) with its own id, not sent.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/DocumentoAtosPessoalDTOClass.h"

class TDocumentoConcessaoDTO_Model : public TDocumentoAtosPessoalDTO_Model {
    NB_MODEL_EXTENDS(TDocumentoConcessaoDTO_Model, TDocumentoAtosPessoalDTO_Model, NoTable())
    NB_FIELD(int32_t, EZAVODO_DOC_CONCESSAO_ID, NotMarshalled)
};
