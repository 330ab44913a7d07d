// TBL_ENTIDADE: the public bodies whose personnel and payroll the database keeps (name, address, registry
// codes, the person responsible for the information, the legal act behind the body and audit columns).
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"

class TTblEntidadeModelClass : public TModelBase {
public:
    int32_t Fent_codigo = kNoValue;
    std::string Fent_descricao;
    std::string Fent_endereco;
    int32_t Fent_numero = 0;
    std::string Fent_complemento;
    std::string Fent_bairro;
    std::string Fent_cidade;
    std::string Fent_uf;
    std::string Fent_cep;
    std::string Fent_fone;
    std::string Fent_fax;
    std::string Fent_cgc;
    std::string Fent_secretaria;
    std::string Fent_departamento;
    int32_t Ftipoentidade = 0;
    std::string Fcontato;
    std::string Fsite;
    std::string Fent_codrais;
    std::string Fcnaefiscal;
    std::string Ffpas;
    int32_t Fcodreco = 0;
    std::string Fcod_outrasent;
    std::string Fcodentadimp;
    std::string Fent_respon_informacao;
    std::string Fent_respon_cpf;
    std::string Fent_respon_cargo;
    std::string Fent_cod_mun_aplic;
    std::string Fent_cod_tce_ug;
    int32_t Fusuario = 0;
    std::string Fdatamod;
    std::string Fdatacadastro;
    int32_t Fidentificacao_cassems = 0;
    int32_t Fent_respon_nacionalidade = 0;
    std::string Fent_repon_estado_civil;
    std::string Fent_respon_rg;
    std::string Fent_respon_rg_orgao;
    std::string Fent_cod_siafi;
    int32_t Fent_tipoato = 0;
    int32_t Fent_numero_ato = 0;
    int32_t Fent_ano_ato = 0;
    std::string Fent_data_publicacao;
    std::string Fent_inicio_vigencia;
    std::string Fent_revogacao;
    std::string Fent_resumo_ementa;
    std::string Fent_ementa;
    int32_t Fcodigo_ua = 0;
    double Fpatronal_cassems = 0;
    // Dates by name, but text columns: written as text literals.
    std::string Fdata_criacao_efr;
    std::string Fdata_encerramento_efr;
    NIMBREL_MODEL_DECLARE(TTblEntidadeModelClass)
};

class TTblEntidadeArrayListClass : public TModelList<TTblEntidadeModelClass> {};
