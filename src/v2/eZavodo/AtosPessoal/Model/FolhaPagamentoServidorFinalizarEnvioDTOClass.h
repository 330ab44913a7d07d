// The finish body of a payroll package: its key, the counts of the run's entries and the sums of its
// earnings and deductions ("#0.00"); the running sums are never sent.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

class TFolhaPagamentoServidorFinalizarEnvioDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TFolhaPagamentoServidorFinalizarEnvioDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, chavePacote, NoFlags, "chavePacote")
    NB_FIELD_JSON(int32_t, quantidadeRegistrosDescontos, NoFlags, "quantidadeRegistrosDescontos")
    NB_FIELD_JSON(int32_t, quantidadeRegistrosEnviados, NoFlags, "quantidadeRegistrosEnviados")
    NB_FIELD_JSON(int32_t, quantidadeRegistrosProventos, NoFlags, "quantidadeRegistrosProventos")
    NB_FIELD_JSON(std::string, somatorioDescontos, NoFlags, "somatorioDescontos")
    NB_FIELD_JSON(std::string, somatorioProventos, NoFlags, "somatorioProventos")
    NB_FIELD_JSON(double, ValorTotalDescontos, NotMarshalled, "ValorTotalDescontos")
    NB_FIELD_JSON(double, ValorTotalProventos, NotMarshalled, "ValorTotalProventos")
};
