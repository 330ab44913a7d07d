// TBL_CONTR_HEXTRA: the overtime of an employment contract in one payroll month, one row per month, year,
// type and contract, with the hours worked and paid at each rate (hours plus minutes in hundredths: 90
// minutes are 1.30).
//
// A save matches the row on MES, ANO, TIPO and COD_CONTR, not on ID. A row found that way keeps its own ID,
// whatever ID the body carries; a new row takes the body's ID, or the database's when the body has none.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"

class TTblContrHextraModelClass : public TModelBase {
    NB_MODEL(TTblContrHextraModelClass, Table("TBL_CONTR_HEXTRA").Matches("MES, ANO, TIPO, COD_CONTR "))
    NB_FIELD(int32_t, id, Pk)
    NB_FIELD(int32_t, tbl_flpagto_id, Fk)
    NB_FIELD(int32_t, mes, Fk | Required)
    NB_FIELD(int32_t, ano, Fk | Required)
    NB_FIELD(int32_t, tipo, Fk | Required)
    NB_FIELD(int32_t, cod_contr, Fk | Required)
    NB_FIELD(double, qtdhoras, NoFlags)
    NB_FIELD(double, qtdhoras50, NoFlags)
    NB_FIELD(double, qtdhoras60, NoFlags)
    NB_FIELD(double, qtdhoras70, NoFlags)
    NB_FIELD(double, qtdhoras75, NoFlags)
    NB_FIELD(double, qtdhoras80, NoFlags)
    NB_FIELD(double, qtdhoras85, NoFlags)
    NB_FIELD(double, qtdhoras90, NoFlags)
    NB_FIELD(double, qtdhoras95, NoFlags)
    NB_FIELD(double, qtdhoras100, NoFlags)
    NB_FIELD(double, qtdhorasnot, NoFlags)
    NB_FIELD(double, pgthoras, NoFlags)
    NB_FIELD(double, pgthoras50, NoFlags)
    NB_FIELD(double, pgthoras60, NoFlags)
    NB_FIELD(double, pgthoras70, NoFlags)
    NB_FIELD(double, pgthoras75, NoFlags)
    NB_FIELD(double, pgthoras80, NoFlags)
    NB_FIELD(double, pgthoras85, NoFlags)
    NB_FIELD(double, pgthoras90, NoFlags)
    NB_FIELD(double, pgthoras95, NoFlags)
    NB_FIELD(double, pgthoras100, NoFlags)
    NB_FIELD(double, pgthorasnot, NoFlags)
    NB_FIELD(int32_t, calc_horas_adicional, NoFlags)
    NB_FIELD(double, percentual_adicional_noturno, NoFlags)
    NB_FIELD_AS(std::string, competencia_geradora, NoFlags, fstDate)
    NB_FIELD_AS(std::string, competencia_pagto, NoFlags, fstDate)
    NB_FIELD(int32_t, fixa, NoFlags)
    NB_FIELD(int32_t, usuario, NoFlags)
    NB_FIELD_AS(std::string, datacadastro, NoFlags, fstDate)
    NB_FIELD_AS(std::string, datamod, NoFlags, fstDate)
    NB_FIELD(int32_t, apontamento, NoFlags)

    std::string getDDLSave(const std::string& Amathing, const std::string& ARetuning) override;
};
