// The position updates of one legal text as eZavodo receives them, with the law's documents.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/AtualizacaoCargoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/DocumentoAtosPessoalDTOClass.h"

class TAtualizacaoCargoEnviarDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TAtualizacaoCargoEnviarDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_ATUALIZACAO_CARGO_ENVIO_FIELDS()
    NB_CHILDREN(TAtualizacaoCargoDTO_Model, AtualizacaoCargoDTO_Array, NoFlags, "atualizacaoCargoDTO", "FquantidadeRegistros")
    NB_CHILDREN(TDocumentoAtosPessoalDTO_Model, DocumentoAtosPessoalDTO_Array, NoFlags, "documentos", nullptr)
};
