// TBL_FUNCIONARIO: the employee register. The two portal passwords are write-only: saves write them, and
// no answer, log line or filter ever shows them.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"

// One employee row held in plain members, with no validation or derived values in the class. Apart
// from the key, numbers start at 0 and texts start empty, so a reader of the object cannot tell a
// value that was never filled from a real 0 or an empty text.
class TTblFuncionarioModelClass : public TModelBase {
public:
    // The only member that starts at kNoValue, which marks an employee that has no code yet.
    int32_t Ffun_codigo = kNoValue;
    std::string Ffun_nome;
    std::string Ffun_rua;
    int32_t Ffun_numero = 0;
    std::string Ffun_bairro;
    std::string Ffun_complemento;
    std::string Ffun_cidade;
    std::string Ffun_uf;
    std::string Ffun_sexo;
    std::string Ffun_email;
    std::string Ffun_est_reg_m19;
    std::string Ffun_est_civil;
    std::string Ffun_conjuge;
    std::string Ffun_fili_pai;
    std::string Ffun_fili_mae;
    int32_t Ffun_pis_cod_banco = 0;
    int32_t Ffun_fgts_cod_banco = 0;
    std::string Ffun_rg_s;
    // Dates in this class are strings, so comparing or sorting them compares text and follows the
    // calendar only if the format puts the year first.
    std::string Ffun_data_nasc;
    std::string Ffun_nasc_conj;
    std::string Ffun_conj_cpf;
    std::string Ffun_nasc_pai;
    std::string Ffun_nasc_mae;
    std::string Ffun_est_dt_brasil;
    std::string Ffun_pis_data_cad;
    std::string Ffun_fgts_data_opc;
    std::string Ffun_fgts_data_ret;
    std::string Ffun_rg_n;
    // Kept as text because a number would lose leading zeros: 01234567890 would become 1234567890,
    // one digit short.
    std::string Ffun_cpf_n;
    std::string Ffun_ctps_n;
    std::string Ffun_ctps_s;
    std::string Ffun_ctps_uf;
    std::string Ffun_ctps_datexp;
    std::string Ffun_tel_res;
    std::string Ffun_tel_com;
    std::string Ffun_tel_cel;
    std::string Ffun_pis_num;
    std::string Ffun_pis_conta;
    std::string Ffun_cnh_categoria;
    std::string Ffun_cnh_numero;
    std::string Ffun_cnh_dat_emi;
    std::string Ffun_cnh_dat_vali;
    std::string Ffun_raca;
    // Height and weight are the only fractional members; 0 also stands for a value that was never
    // filled.
    double Ffun_altura = 0;
    double Ffun_peso = 0;
    int32_t Ffun_deficiente = 0;
    std::string Ffun_uf_naturalidade;
    std::string Ffun_naturalidade;
    int32_t Ffun_cod_nacionalidade = 0;
    int32_t Ffun_grau_int = 0;
    std::string Ffun_cr_n;
    std::string Ffun_cep;
    std::string Ffun_rg_dt_exp;
    std::string Ffun_te_n;
    std::string Ffun_te_z;
    std::string Ffun_te_s;
    std::string Fcrm;
    // This and the seven doc_apre members after it are integers, not booleans, so the type admits
    // values other than 0 and 1.
    int32_t Fdoc_apre_cert_conclusao = 0;
    int32_t Fdoc_apre_ens_med_regul = 0;
    int32_t Fdoc_apre_ens_med_prof = 0;
    int32_t Fdoc_apre_lau_insp_sau = 0;
    int32_t Fdoc_apre_declar_acumu = 0;
    int32_t Fdoc_apre_declar_bens = 0;
    int32_t Fdoc_apre_compr_resid = 0;
    int32_t Fdoc_apre_cart_org_clas = 0;
    std::string Ffun_nr_passaporte;
    std::string Ffun_data_obito;
    int32_t Fidentificacao_rpa = 0;
    std::string Ffun_tp_cadastro;
    std::string Ffun_folha_rpa;
    // An ordinary string like its neighbours: the write-only rule does not come from the member's
    // type, so code that copies or prints members directly has to leave it out. The same holds for
    // Ffun_senhaonline further down.
    std::string Ffun_psswd_web;
    std::string Ffun_habil_motora;
    std::string Ffun_doador_sangue;
    std::string Ffun_doador_orgao;
    std::string Ffun_sangue_grupo;
    std::string Ffun_sangue_tipo;
    std::string Ffun_moradia_tipo;
    std::string Ffun_imovel_tipo;
    std::string Ffun_pai_vivo;
    std::string Ffun_mae_viva;
    std::string Ffun_cert_tipo;
    std::string Ffun_cert_cartorio;
    std::string Ffun_cert_sub_distrito;
    std::string Ffun_cert_num;
    std::string Ffun_cert_liv;
    std::string Ffun_cert_pag;
    std::string Ffun_cert_emissao;
    int32_t Fusuario = 0;
    std::string Fdatamod;
    std::string Fdatacadastro;
    int32_t Ffun_situacao_escolar = 0;
    std::string Ffun_senhaonline;
    std::string Ffun_data_ultimo_acesso_web;
    int32_t Ffun_tipo_cr = 0;
    std::string Ffun_candidato;
    std::string Ffun_bens;
    std::string Ffun_obs;
    int32_t Ffun_esocial_avaliacao_cadastral = 0;
    std::string Ffun_inicio_mercado_trabalho;
    // Setting this number does not change Fesoc_tipo_lograd_codigo below; the class does not tie
    // the two together.
    int32_t Fesoc_tipo_lograd_id = 0;
    std::string Fesoc_logradouro;
    std::string Fesoc_tipo_lograd_codigo;
    std::string Ffun_cidade_codigo;
    NIMBREL_MODEL_DECLARE(TTblFuncionarioModelClass)
};

// Adds no behaviour to TModelList; it only gives the list of employees a type name of its own.
class TTblFuncionarioArrayListClass : public TModelList<TTblFuncionarioModelClass> {};
