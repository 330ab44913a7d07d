// One beneficiary of a pension grant.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

// Each field line gives the C++ type, the member, its flags and the JSON key sent to eZavodo. The
// key is what the receiver sees, so a member can be named differently, as codigoTipoDependenciaEco
// is. Share and amounts are held as text, and no field carries OmitInV1, unlike some fields of the
// position updates.
class TBeneficiarioDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TBeneficiarioDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, codigoTipoDependenciaEco, NoFlags, "codigoTipoDependenciaEconomica")
    NB_FIELD_DATE(dataCertidao, NoFlags, "dataCertidao")
    NB_FIELD_DATE(dataNascimento, NoFlags, "dataNascimento")
    NB_FIELD_DATE(dataRequerimento, NoFlags, "dataRequerimento")
    NB_FIELD_JSON(std::string, descricaoOutrasPensoes, NoFlags, "descricaoOutrasPensoes")
    NB_FIELD_JSON(std::string, indicativoOutrasPensoes, NoFlags, "indicativoOutrasPensoes")
    NB_FIELD_JSON(std::string, nomeBeneficiario, NoFlags, "nomeBeneficiario")
    NB_FIELD_JSON(std::string, numeroCertidao, NoFlags, "numeroCertidao")
    NB_FIELD_JSON(std::string, numeroCpf, NoFlags, "numeroCpf")
    NB_FIELD_JSON(std::string, percentualCota, NoFlags, "percentualCota")
    NB_FIELD_JSON(int32_t, sequencialBeneficiario, NoFlags, "sequencialBeneficiario")
    NB_FIELD_JSON(std::string, valorCota, NoFlags, "valorCota")
    NB_FIELD_JSON(std::string, valorPrimeiroProvento, NoFlags, "valorPrimeiroProvento")
};
