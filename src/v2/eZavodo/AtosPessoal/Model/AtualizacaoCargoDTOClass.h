// One position update of a legal text: the position, its validity, workload and kinds, and the kind of
// update (1 created, 2 updated, 3 extinguished, 4 deactivated, 5 complemented). eZavodo version 1 knows
// neither the occupation code nor the schooling level.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TAtualizacaoCargoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TAtualizacaoCargoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, codigoCargo, NoFlags, "codigoCargo")
    NB_FIELD_JSON(int32_t, codigoTipoCargoAcumulacao, NoFlags, "codigoTipoCargoAcumulacao")
    NB_FIELD_DATE(dataFimVigenciaCargo, NoFlags, "dataFimVigenciaCargo")
    NB_FIELD_DATE(dataInicioVigenciaCargo, NoFlags, "dataInicioVigenciaCargo")
    NB_FIELD_JSON(std::string, nomeCargo, NoFlags, "nomeCargo")
    NB_FIELD_JSON(std::string, quantidadeCargaHoraria, NoFlags, "quantidadeCargaHoraria")
    NB_FIELD_JSON(int32_t, tipoAtualizacao, NoFlags, "tipoAtualizacao")
    NB_FIELD_JSON(int32_t, tipoCargaHoraria, NoFlags, "tipoCargaHoraria")
    NB_FIELD_JSON(int32_t, tipoCargo, NoFlags, "tipoCargo")
    NB_FIELD_JSON(int32_t, tipoQuadro, NoFlags, "tipoQuadro")
    NB_FIELD_JSON(int32_t, codigoCBO, OmitInV1, "codigoCBO")
    NB_FIELD_JSON(int32_t, tipoEscolaridade, OmitInV1, "tipoEscolaridade")
};

// The payload fields that the envelopes of a legal text's position updates share, before their arrays: the
// legal text and the counts of its updates by kind (eZavodo version 1 knows neither the complemented nor
// the deactivated count). A macro, not a base class: a base's fields would follow the envelope's arrays.
#define NB_ATUALIZACAO_CARGO_ENVIO_FIELDS()                                                                 \
    NB_FIELD_JSON(std::string, numeroTextoJuridico, NoFlags, "numeroTextoJuridico")                          \
    NB_FIELD_JSON(int32_t, quantidadeCargosAtualizados, NoFlags, "quantidadeCargosAtualizados")              \
    NB_FIELD_JSON(int32_t, quantidadeCargosCriados, NoFlags, "quantidadeCargosCriados")                      \
    NB_FIELD_JSON(int32_t, quantidadeCargosExtintos, NoFlags, "quantidadeCargosExtintos")                    \
    NB_FIELD_JSON(int32_t, quantidadeRegistros, NoFlags, "quantidadeRegistros")                              \
    NB_FIELD_JSON(int32_t, quantidadeCargosComplementados, OmitInV1, "quantidadeCargosComplementados")       \
    NB_FIELD_JSON(int32_t, quantidadeCargosDesativados, OmitInV1, "quantidadeCargosDesativados")             \
    NB_FIELD_JSON(int32_t, tipoTextoJuridico, NoFlags, "tipoTextoJuridico")

// The counts by kind of an envelope's updates (1 created, 2 updated, 3 extinguished, 4 deactivated,
// 5 complemented; other kinds count only in quantidadeRegistros, which is the collection's count).
template <class TEnvelope>
void TotalizarTiposAtualizacao(TEnvelope& AEnvelope) {
    int32_t* const byKind[] = {&AEnvelope.FquantidadeCargosCriados, &AEnvelope.FquantidadeCargosAtualizados,
                               &AEnvelope.FquantidadeCargosExtintos, &AEnvelope.FquantidadeCargosDesativados,
                               &AEnvelope.FquantidadeCargosComplementados};
    for (int32_t* count : byKind) *count = 0;
    for (const auto& item : AEnvelope.FAtualizacaoCargoDTO_Array) {
        const int32_t kind = static_cast<const TAtualizacaoCargoDTO_Model&>(*item).FtipoAtualizacao;
        if (kind >= 1 && kind <= 5) ++*byKind[kind - 1];
    }
}
