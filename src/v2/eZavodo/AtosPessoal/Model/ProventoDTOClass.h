// One earning of a retirement or pension grant.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TProventoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TProventoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, anoMesReferenciaProvento, NoFlags, "anoMesReferenciaProvento")
    NB_FIELD_JSON(int32_t, codigoTipoProvento, NoFlags, "codigoTipoProvento")
    NB_FIELD_JSON(int32_t, codigoTipoProventoDesconto, NoFlags, "codigoTipoProventoDesconto")
    NB_FIELD_JSON(std::string, descricaoProvento, NoFlags, "descricaoProvento")
    NB_FIELD_JSON(int32_t, sequencialProvento, NoFlags, "sequencialProvento")
    NB_FIELD_JSON(std::string, valorProvento, NoFlags, "valorProvento")
};
