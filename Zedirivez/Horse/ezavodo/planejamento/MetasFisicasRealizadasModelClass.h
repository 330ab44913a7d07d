// The physical targets achieved in one year of the multi-year plan, as eZavodo receives them. The JSON
// form is TEzavodoPayload's; Totalizar sets the count of targets.
#pragma once

#include "Zedirivez/Horse/ezavodo/EzavodoPayload.h"

class TMetasFisicas : public TModelBase {
    NB_MODEL(TMetasFisicas, NoTable())
    NB_FIELD(int32_t, CodigoAcao, NoFlags)
    NB_FIELD(std::string, DescricaoUnidadeMedida, NoFlags)
    NB_FIELD(std::string, quantidadeMeta, NoFlags)
    NB_FIELD(int32_t, TipoAcao, NoFlags)
};

class TMetasFisicasRealizadasModel : public TModelBase {
    NB_MODEL(TMetasFisicasRealizadasModel, NoTable())
    NB_FIELD(int32_t, AnoInicioPPA, NoFlags)
    NB_FIELD(int32_t, AnoRealizacao, NoFlags)
    NB_PAYLOAD_ARRAY(TMetasFisicas, MetasFisicasRealizadas, MetasFisicas, "metasFisicasRealizadas")
    NB_FIELD(int32_t, quantidadeRegistrosMetasFisicasRealizadas, NoFlags)

public:
    void Totalizar() { FquantidadeRegistrosMetasFisicasRealizadas = qtdMetasFisicas(); }
};
