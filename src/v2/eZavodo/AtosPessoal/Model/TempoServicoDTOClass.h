// One period of service time counted for a retirement or pension grant.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TTempoServicoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TTempoServicoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, codigoOrigemTempoServico, NoFlags, "codigoOrigemTempoServico")
    NB_FIELD_JSON(int32_t, codigoTipoVinculoOrigemTS, NoFlags, "codigoTipoVinculoOrigemTempoServico")
    NB_FIELD_DATE(dataFimTempoServico, NoFlags, "dataFimTempoServico")
    NB_FIELD_DATE(dataInicioTempoServico, NoFlags, "dataInicioTempoServico")
    NB_FIELD_JSON(std::string, indicativoRegimeProprio, NoFlags, "indicativoRegimeProprio")
    NB_FIELD_JSON(std::string, numeroEditalConcurso, NoFlags, "numeroEditalConcurso")
    NB_FIELD_JSON(std::string, numeroPortariaAdmissao, NoFlags, "numeroPortariaAdmissao")
    NB_FIELD_JSON(int32_t, quantidadeDiasTrabalho, NoFlags, "quantidadeDiasTrabalho")
};
