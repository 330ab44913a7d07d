// TBL_FALTAS: the absences of an employment contract in one payroll month.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"

// The key is the contract together with codigo, so code 1 of contract 10 and code 1 of contract 11
// are different rows. Year and month are required but stay outside the key, which lets one
// contract have several absences in the same month.
class TTblFaltasModelClass : public TModelBase {
    // The start date is required while the end date may be left out, although fim_tp_falta is
    // still required. Dates are carried as text, but the two times are TDateTime values mapped as
    // times.
    NB_MODEL(TTblFaltasModelClass, Table("TBL_FALTAS"))
    NB_FIELD(int32_t, codigo_contrato, Pk | Fk | Required)
    NB_FIELD(int32_t, codigo, Pk | Required)
    NB_FIELD(int32_t, cod_atestado, Fk)
    NB_FIELD(int32_t, ano, Fk | Required)
    NB_FIELD(int32_t, mes, Fk | Required)
    NB_FIELD(std::string, tp_lancamento, Required)
    NB_FIELD(int32_t, inicio_tp_falta, Required)
    NB_FIELD_AS(std::string, data_inicio, Required, fstDate)
    NB_FIELD(int32_t, fim_tp_falta, Required)
    NB_FIELD_AS(std::string, data_fim, NoFlags, fstDate)
    NB_FIELD(double, dias_faltas, Required)
    NB_FIELD(double, dias_afastado, Required)
    NB_FIELD(double, valor_ajuste_calculo, Required)
    NB_FIELD(int32_t, justificativa, Required)
    NB_FIELD(std::string, observacao, NoFlags)
    NB_FIELD(int32_t, usuario, NoFlags)
    NB_FIELD_AS(std::string, datamod, NoFlags, fstDate)
    NB_FIELD_AS(std::string, datacadastro, NoFlags, fstDate)
    NB_FIELD_AS(TDateTime, hora_inicio, NoFlags, fstTTime)
    NB_FIELD_AS(TDateTime, hora_fim, NoFlags, fstTTime)
    NB_FIELD(double, horas_faltas, NoFlags)
    NB_FIELD(int32_t, apontamento, NoFlags)
};
