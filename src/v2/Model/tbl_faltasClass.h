// TBL_FALTAS: the absences of an employment contract in one payroll month.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"

class TTblFaltasModelClass : public TModelBase {
public:
    int32_t Fcodigo_contrato = kNoValue;
    int32_t Fcodigo = kNoValue;
    int32_t Fcod_atestado = 0;
    int32_t Fano = 0;
    int32_t Fmes = 0;
    std::string Ftp_lancamento;
    int32_t Finicio_tp_falta = 0;
    std::string Fdata_inicio;
    int32_t Ffim_tp_falta = 0;
    std::string Fdata_fim;
    double Fdias_faltas = 0;
    double Fdias_afastado = 0;
    double Fvalor_ajuste_calculo = 0;
    int32_t Fjustificativa = 0;
    std::string Fobservacao;
    int32_t Fusuario = 0;
    std::string Fdatamod;
    std::string Fdatacadastro;
    TDateTime Fhora_inicio = 0;
    TDateTime Fhora_fim = 0;
    double Fhoras_faltas = 0;
    int32_t Fapontamento = 0;
    NIMBREL_MODEL_DECLARE(TTblFaltasModelClass)
};

class TTblFaltasArrayListClass : public TModelList<TTblFaltasModelClass> {};
