// A servant's payroll record as eZavodo receives it: bank account, budget unit, CPF, registration and the
// entries ("lancamentos"); its counts and sums of earnings and deductions are never sent.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/LancamentoServidorDTOClass.h"

class TFolhaPagamentoServidorDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TFolhaPagamentoServidorDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, codigoAgencia, NoFlags, "codigoAgencia")
    NB_FIELD_JSON(std::string, codigoBanco, NoFlags, "codigoBanco")
    NB_FIELD_JSON(std::string, codigoConta, NoFlags, "codigoConta")
    NB_FIELD_JSON(std::string, codigoUnidadeOrcamentaria, NoFlags, "codigoUnidadeOrcamentaria")
    NB_FIELD_JSON(std::string, indicativoContaBancaria, NoFlags, "indicativoContaBancaria")
    NB_FIELD_JSON(std::string, numeroCPF, NoFlags, "numeroCPF")
    NB_FIELD_JSON(std::string, numeroMatricula, NoFlags, "numeroMatricula")
    NB_CHILDREN(TLancamentoServidorDTO_Model, LancamentoServidorDTO_Array, NoFlags, "lancamentos", nullptr)
    NB_FIELD_JSON(int32_t, qtdeRegistrosDescontos, NotMarshalled, "qtdeRegistrosDescontos")
    NB_FIELD_JSON(int32_t, qtdeRegistrosProventos, NotMarshalled, "qtdeRegistrosProventos")
    NB_FIELD_JSON(int32_t, qtdeRegistrosEnviados, NotMarshalled, "qtdeRegistrosEnviados")
    NB_FIELD_JSON(double, totalDescontos, NotMarshalled, "totalDescontos")
    NB_FIELD_JSON(double, totalProventos, NotMarshalled, "totalProventos")
};
