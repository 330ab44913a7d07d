// An active agent's functional data as eZavodo receives it (one item of a partial send).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

// Holds one flat record of codes, dates and texts, with no child arrays or totals; no field
// carries OmitInV1 or OmitInV2, so its set of keys does not depend on the eZavodo version.
class TDadosFuncionaisAgentePublicoAtivoDTO_Model : public TAtosPessoalModelEx {
    // The JSON keys are literals with their own capitals: this model has "numeroCPF" and
    // "numerodaMatricula" where the retired and pensioner bonds have "numeroCpf" and
    // "numeroMatricula". JSON keys are case-sensitive, so a field copied from those models needs
    // its key respelled.
    NB_MODEL_EXTENDS(TDadosFuncionaisAgentePublicoAtivoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, codigoCargo, NoFlags, "codigoCargo")
    NB_FIELD_JSON(int32_t, codigoEnteDestinoOrigem, NoFlags, "codigoEnteDestinoOrigem")
    NB_FIELD_JSON(int32_t, codigoTipoMovimentacao, NoFlags, "codigoTipoMovimentacao")
    NB_FIELD_JSON(int32_t, codigoTipoOnus, NoFlags, "codigoTipoOnus")
    NB_FIELD_JSON(int32_t, codigoTipoQuadroPessoal, NoFlags, "codigoTipoQuadroPessoal")
    NB_FIELD_JSON(int32_t, codigoTipoVinculo, NoFlags, "codigoTipoVinculo")
    NB_FIELD_DATE(dataInicioVigenciaCargo, NoFlags, "dataInicioVigenciaCargo")
    NB_FIELD_DATE(dataInicioVigenciaVinculo, NoFlags, "dataInicioVigenciaVinculo")
    NB_FIELD_JSON(std::string, descricaoLotacao, NoFlags, "descricaoLotacao")
    NB_FIELD_JSON(std::string, jornadaTrabalhoSemanal, NoFlags, "jornadaTrabalhoSemanal")
    NB_FIELD_JSON(std::string, numeroCPF, NoFlags, "numeroCPF")
    NB_FIELD_JSON(std::string, numerodaMatricula, NoFlags, "numerodaMatricula")
    NB_FIELD_JSON(int32_t, tipoUnidadeGestoraDestinoOrigem, NoFlags, "tipoUnidadeGestoraDestinoOrigem")
};
