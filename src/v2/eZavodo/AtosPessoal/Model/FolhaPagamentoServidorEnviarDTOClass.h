// One payroll of the month (a payroll type and number): {"dados": [servant records]}, of which only the
// array is posted; its counts and sums are never sent. Its records are read when it is posted and let go
// after, keeping only its control rows (Control, the remessa id still unset) for the finish. The list of a
// run's payrolls holds the finish body.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/EZAVODO_REMESSA_CTRClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/FolhaPagamentoServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/FolhaPagamentoServidorFinalizarEnvioDTOClass.h"

#include <memory>
#include <vector>

class TFolhaPagamentoServidorEnviarDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TFolhaPagamentoServidorEnviarDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_CHILDREN(TFolhaPagamentoServidorDTO_Model, FolhaPagamentoServidorDTO_Array, NoFlags, "dados", nullptr)
    NB_FIELD_JSON(int32_t, qtdeRegistrosDescontos, NotMarshalled, "qtdeRegistrosDescontos")
    NB_FIELD_JSON(int32_t, qtdeRegistrosProventos, NotMarshalled, "qtdeRegistrosProventos")
    NB_FIELD_JSON(int32_t, qtdeRegistrosEnviados, NotMarshalled, "qtdeRegistrosEnviados")
    NB_FIELD_JSON(double, totalDescontos, NotMarshalled, "totalDescontos")
    NB_FIELD_JSON(double, totalProventos, NotMarshalled, "totalProventos")

public:
    int32_t Registros = 0;  // its servant records, counted when listed
    std::vector<std::unique_ptr<TEZAVODO_REMESSA_CTR_Model>> Control;
};

class TFolhaPagamentoServidorEnviarDTO_List : public TAtosPessoalModelList<TFolhaPagamentoServidorEnviarDTO_Model> {
public:
    TFolhaPagamentoServidorFinalizarEnvioDTO_Model Finish;
};
