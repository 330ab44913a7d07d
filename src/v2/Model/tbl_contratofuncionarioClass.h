// TBL_CONTRATOFUNCIONARIO: a read view with one row per employment contract of each employee: the
// contract's latest position (secretariat, department, posting, job, class and level with today's base
// salary), the position of the appointing act (the _PORTARIA columns) and the contract's span in years.
// Its own select joins the employee, the contracts, their movements and the lookups; query keys filter
// the columns of that select. It has no key, so saves fail.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"

class TTblContratofuncionarioModelClass : public TModelBase {
    NB_MODEL(TTblContratofuncionarioModelClass, Table("TBL_CONTRATOFUNCIONARIO"))
    NB_FIELD(int32_t, fun_codigo, NoFlags)
    NB_FIELD(int32_t, codigo, NoFlags)
    NB_FIELD_AS(std::string, admissao, NoFlags, fstDate)
    NB_FIELD_AS(std::string, data_encerramento, NoFlags, fstDate)
    NB_FIELD(int32_t, sec_cod_sec, NoFlags)
    NB_FIELD(std::string, sec_descricao, NoFlags)
    NB_FIELD(int32_t, dep_cod_dep, NoFlags)
    NB_FIELD(std::string, dep_descricao, NoFlags)
    NB_FIELD(int32_t, lot_cod_lot, NoFlags)
    NB_FIELD(std::string, lot_descricao, NoFlags)
    NB_FIELD(int32_t, car_codigo, NoFlags)
    NB_FIELD(std::string, cd_cbo, NoFlags)
    NB_FIELD(std::string, car_descricao, NoFlags)
    NB_FIELD(std::string, clni_classe, NoFlags)
    NB_FIELD(std::string, clni_nivel, NoFlags)
    NB_FIELD(double, clni_salariobase, NoFlags)
    NB_FIELD(int32_t, car_codigo_portaria, NoFlags)
    NB_FIELD(std::string, cd_cbo_portaria, NoFlags)
    NB_FIELD(std::string, car_descricao_portaria, NoFlags)
    NB_FIELD(std::string, clni_classe_portaria, NoFlags)
    NB_FIELD(std::string, clni_nivel_portaria, NoFlags)
    NB_FIELD(double, clni_salariobase_portaria, NoFlags)
    NB_FIELD(int32_t, tempo, NoFlags)
    NB_FIELD(int32_t, min_ano, NoFlags)
    NB_FIELD(int32_t, max_ano, NoFlags)
    NB_FIELD_JSON(std::string, fun_cpf_n, NoFlags, "funCpf")

    std::string getSelect(const std::string& AAlias) override;
};
