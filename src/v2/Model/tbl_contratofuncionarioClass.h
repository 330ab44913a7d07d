// TBL_CONTRATOFUNCIONARIO: a read view with one row per employment contract of each employee: the
// contract's latest position (secretariat, department, posting, job, class and level with today's base
// salary), the position of the appointing act (the _PORTARIA columns) and the contract's span in years.
// Its own select joins the employee, the contracts, their movements and the lookups; query keys filter
// the columns of that select. It has no key, so saves fail.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"

class TTblContratofuncionarioModelClass : public TModelBase {
public:
    int32_t Ffun_codigo = 0;
    int32_t Fcodigo = 0;
    std::string Fadmissao;
    std::string Fdata_encerramento;
    int32_t Fsec_cod_sec = 0;
    std::string Fsec_descricao;
    int32_t Fdep_cod_dep = 0;
    std::string Fdep_descricao;
    int32_t Flot_cod_lot = 0;
    std::string Flot_descricao;
    int32_t Fcar_codigo = 0;
    std::string Fcd_cbo;
    std::string Fcar_descricao;
    std::string Fclni_classe;
    std::string Fclni_nivel;
    double Fclni_salariobase = 0;
    int32_t Fcar_codigo_portaria = 0;
    std::string Fcd_cbo_portaria;
    std::string Fcar_descricao_portaria;
    std::string Fclni_classe_portaria;
    std::string Fclni_nivel_portaria;
    double Fclni_salariobase_portaria = 0;
    int32_t Ftempo = 0;
    int32_t Fmin_ano = 0;
    int32_t Fmax_ano = 0;
    std::string Ffun_cpf_n;

    std::string getSelect(const std::string& AAlias) override;
    NIMBREL_MODEL_DECLARE(TTblContratofuncionarioModelClass)
};

class TTblContratofuncionarioArrayListClass : public TModelList<TTblContratofuncionarioModelClass> {};
