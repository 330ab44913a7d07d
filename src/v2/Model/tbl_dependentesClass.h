// TBL_DEPENDENTES: the dependants of an employee (kinship, tax and benefit flags, documents, birth
// certificate). The id is the key the database gives; the employee is a foreign key.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/Horse/model/ModelList.h"

// A plain record: the members hold one row and the class adds no checks of its own. Numbers other
// than the id start at 0 and texts start empty, so an untouched member looks the same as one set
// to 0 or to an empty text.
class TTblDependentesModelClass : public TModelBase {
public:
    // Starts at the kNoValue marker and not at 0 like the other numbers, so a record not yet given
    // an id is marked as such.
    int32_t Fid = kNoValue;
    int32_t Fdep_cod_func = 0;
    int32_t Fdep_codigo = 0;
    int32_t Fdep_sexo = 0;
    std::string Fdep_nome;
    // Held as text, like the other date members here, so the type itself does not refuse a
    // malformed date.
    std::string Fdep_data_nasc;
    int32_t Fgrau_parentesco = 0;
    int32_t Fidade_max_irrf = 0;
    std::string Fnum_cpf;
    int32_t Fpensao_alimenticia = 0;
    std::string Fcalculo_irrf;
    std::string Ftipo_certidao;
    int32_t Festado_civil = 0;
    int32_t Fdeficiencia = 0;
    std::string Fdata_falecimento;
    std::string Fcart_ident_num;
    std::string Fcart_ident_orgao;
    std::string Fcart_ident_uf;
    std::string Fcart_ident_emissao;
    std::string Ftit_elei_num;
    std::string Ftit_elei_ze;
    std::string Ftit_elei_secao;
    std::string Ftit_elei_emissao;
    std::string Fcertidao_num;
    std::string Fcertidao_liv;
    std::string Fcertidao_pag;
    std::string Fcertidao_emissao;
    std::string Fdep_matriculado_escola;
    std::string Fdep_plano_saude;
    std::string Fdep_naturalidade_city;
    std::string Fdep_naturalidade_uf;
    int32_t Fusuario = 0;
    std::string Fdatamod;
    std::string Fdatacadastro;
    std::string Fnao_existente;
    std::string Fdep_pai;
    std::string Fdep_mae;
    int32_t Fdep_dependentes = 0;
    std::string Fdep_conj_data_uniao;
    std::string Fesocial_descrdep;
    std::string Fesocial_grupo_eventos_sigla;
    // The members above are plain and carry no column or JSON name, unlike NB_FIELD entries.
    NIMBREL_MODEL_DECLARE(TTblDependentesModelClass)
};

class TTblDependentesArrayListClass : public TModelList<TTblDependentesModelClass> {};
