// TBL_CONTR_HEXTRA: the overtime of an employment contract in one payroll month, one row per month, year,
// type and contract, with the hours worked and paid at each rate (hours plus minutes in hundredths: 90
// minutes are 1.30).
//
// A save matches the row on MES, ANO, TIPO and COD_CONTR, not on ID. A row found that way keeps its own ID,
// whatever ID the body carries; a new row takes the body's ID, or the database's when the body has none.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"

class TTblContrHextraModelClass : public TModelBase {
public:
    int32_t Fid = kNoValue;
    int32_t Ftbl_flpagto_id = 0;
    int32_t Fmes = 0;
    int32_t Fano = 0;
    int32_t Ftipo = 0;
    int32_t Fcod_contr = 0;
    double Fqtdhoras = 0;
    double Fqtdhoras50 = 0;
    double Fqtdhoras60 = 0;
    double Fqtdhoras70 = 0;
    double Fqtdhoras75 = 0;
    double Fqtdhoras80 = 0;
    double Fqtdhoras85 = 0;
    double Fqtdhoras90 = 0;
    double Fqtdhoras95 = 0;
    double Fqtdhoras100 = 0;
    double Fqtdhorasnot = 0;
    double Fpgthoras = 0;
    double Fpgthoras50 = 0;
    double Fpgthoras60 = 0;
    double Fpgthoras70 = 0;
    double Fpgthoras75 = 0;
    double Fpgthoras80 = 0;
    double Fpgthoras85 = 0;
    double Fpgthoras90 = 0;
    double Fpgthoras95 = 0;
    double Fpgthoras100 = 0;
    double Fpgthorasnot = 0;
    int32_t Fcalc_horas_adicional = 0;
    double Fpercentual_adicional_noturno = 0;
    std::string Fcompetencia_geradora;
    std::string Fcompetencia_pagto;
    int32_t Ffixa = 0;
    int32_t Fusuario = 0;
    std::string Fdatacadastro;
    std::string Fdatamod;
    int32_t Fapontamento = 0;

    std::string getDDLSave(const std::string& Amathing, const std::string& ARetuning) override;
    NIMBREL_MODEL_DECLARE(TTblContrHextraModelClass)
};

class TTblContrHextraArrayListClass : public TModelList<TTblContrHextraModelClass> {};
