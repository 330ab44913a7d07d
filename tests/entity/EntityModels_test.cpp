// The registered models against what the API promises for each: its table, and field by field its
// column, JSON name, sub type and flags (the table below, kept by hand apart from the models); registered
// when the program starts; and each column present in the test database (built from db/) with a type its
// field can hold, keys NOT NULL. A model added to the registry adds its rows here.
#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "src/RegisterRouters.h"
#include "platform/text/TextUtil.h"
#include "tests/fakes/CatalogColumns.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One expected field, filled by position in the order column, JSON name, sub type, flags. The
// three texts point at string literals, which live as long as the program, so rows can be copied
// or pointed at freely. Three of the four members are compared for every documented field; the sub
// type is compared only when the field has property fields.
struct TExpectedField {
    // The column name in the exact case the model uses, because the comparison is case sensitive:
    // "Status" and "FUN_CODIGO" stand in one table beside "cadastro". It is also the source of the
    // expected member name, which is this text with an "F" in front. The database test does not
    // read it; it takes the column from the model and upper-cases it.
    const char* column;
    // Written out for each row and not computed from the column, because the two do not follow one
    // rule. Column "fun_cpf_n" is "funCpfN" in TBL_FUNCIONARIO but "funCpf" in
    // TBL_CONTRATOFUNCIONARIO, and "INICIO" of TBL_APONTAMENTOS is "periodoInicial". A name worked
    // out by a rule would reject those models.
    const char* json;
    // Held by the field's property fields, so it has no counterpart in a row flagged "-". There
    // the value must still be given, because the row is filled by position, but nothing compares
    // it.
    TFieldSubType subType;
    // Compared as one whole text with what Flags() builds, so the order and the single blanks
    // count: "PK FK R" matches, "FK PK R" does not. An empty text is not the same as "-": it
    // stands for a field that has property fields but none of the four flags.
    const char* flags;  // "PK", "FK", "R" (required), "W" (write-only), blank-separated; "-": no property fields
};

// The expectation for one model, matched to the registered one by class name and not by its place
// in the list. Models may therefore stand in any order here, while the fields inside a model may
// not.
struct TExpectedModel {
    // The key for every lookup: the registry is searched with it, and the column test builds its
    // map from it. It must be unique in the list, since a second entry with the same name would
    // replace the first in that map and leave the first one's rows uncompared.
    const char* className;
    // Compared exactly, case included, with the table name the model carries. The database test
    // takes its table name from the model, so this text is what ties that name to the documented
    // one.
    const char* table;
    // In the model's own field order. The comparison pairs row i with field i, so a new field
    // belongs at the same position here as in the model; appended at the end instead, it would
    // make each row between the two places fail.
    std::vector<TExpectedField> fields;
};

// Returns the same list on each call. The tests keep pointers to its elements, which is sound only
// because the list is const and outlives them; returning it by value would leave those pointers
// dangling once the temporary is gone.
const std::vector<TExpectedModel>& Expected() {
    // Built on the first call and kept until the program ends. A key of two columns is written as
    // two "PK" rows, as codigo_contrato and codigo in TBL_FALTAS, and a model without a key simply
    // has no such row, as TBL_CONTRATOFUNCIONARIO. Rows that carry "W" mark fields such as
    // fun_psswd_web, whose flag comes from the field itself and not from its property fields.
    static const std::vector<TExpectedModel> models = {
    {"TTblFuncionarioModelClass", "TBL_FUNCIONARIO", {
         {"fun_codigo", "funCodigo", fstInteger, "PK R"},
         {"fun_nome", "funNome", fstString, ""},
         {"fun_rua", "funRua", fstString, ""},
         {"fun_numero", "funNumero", fstInteger, ""},
         {"fun_bairro", "funBairro", fstString, ""},
         {"fun_complemento", "funComplemento", fstString, ""},
         {"fun_cidade", "funCidade", fstString, ""},
         {"fun_uf", "funUf", fstString, ""},
         {"fun_sexo", "funSexo", fstString, ""},
         {"fun_email", "funEmail", fstString, ""},
         {"fun_est_reg_m19", "funEstRegM19", fstString, ""},
         {"fun_est_civil", "funEstCivil", fstString, ""},
         {"fun_conjuge", "funConjuge", fstString, ""},
         {"fun_fili_pai", "funFiliPai", fstString, ""},
         {"fun_fili_mae", "funFiliMae", fstString, ""},
         {"fun_pis_cod_banco", "funPisCodBanco", fstInteger, ""},
         {"fun_fgts_cod_banco", "funFgtsCodBanco", fstInteger, ""},
         {"fun_rg_s", "funRgS", fstString, ""},
         {"fun_data_nasc", "funDataNasc", fstDate, ""},
         {"fun_nasc_conj", "funNascConj", fstDate, ""},
         {"fun_conj_cpf", "funConjCpf", fstString, ""},
         {"fun_nasc_pai", "funNascPai", fstDate, ""},
         {"fun_nasc_mae", "funNascMae", fstDate, ""},
         {"fun_est_dt_brasil", "funEstDtBrasil", fstDate, ""},
         {"fun_pis_data_cad", "funPisDataCad", fstDate, ""},
         {"fun_fgts_data_opc", "funFgtsDataOpc", fstDate, ""},
         {"fun_fgts_data_ret", "funFgtsDataRet", fstDate, ""},
         {"fun_rg_n", "funRgN", fstString, ""},
         {"fun_cpf_n", "funCpfN", fstString, ""},
         {"fun_ctps_n", "funCtpsN", fstString, ""},
         {"fun_ctps_s", "funCtpsS", fstString, ""},
         {"fun_ctps_uf", "funCtpsUf", fstString, ""},
         {"fun_ctps_datexp", "funCtpsDatexp", fstDate, ""},
         {"fun_tel_res", "funTelRes", fstString, ""},
         {"fun_tel_com", "funTelCom", fstString, ""},
         {"fun_tel_cel", "funTelCel", fstString, ""},
         {"fun_pis_num", "funPisNum", fstString, ""},
         {"fun_pis_conta", "funPisConta", fstString, ""},
         {"fun_cnh_categoria", "funCnhCategoria", fstString, ""},
         {"fun_cnh_numero", "funCnhNumero", fstString, ""},
         {"fun_cnh_dat_emi", "funCnhDatEmi", fstDate, ""},
         {"fun_cnh_dat_vali", "funCnhDatVali", fstDate, ""},
         {"fun_raca", "funRaca", fstString, ""},
         {"fun_altura", "funAltura", fstDouble, ""},
         {"fun_peso", "funPeso", fstDouble, ""},
         {"fun_deficiente", "funDeficiente", fstInteger, ""},
         {"fun_uf_naturalidade", "funUfNaturalidade", fstString, ""},
         {"fun_naturalidade", "funNaturalidade", fstString, ""},
         {"fun_cod_nacionalidade", "funCodNacionalidade", fstInteger, "FK"},
         {"fun_grau_int", "funGrauInt", fstInteger, "FK"},
         {"fun_cr_n", "funCrN", fstString, ""},
         {"fun_cep", "funCep", fstString, ""},
         {"fun_rg_dt_exp", "funRgDtExp", fstDate, ""},
         {"fun_te_n", "funTeN", fstString, ""},
         {"fun_te_z", "funTeZ", fstString, ""},
         {"fun_te_s", "funTeS", fstString, ""},
         {"crm", "crm", fstString, ""},
         {"doc_apre_cert_conclusao", "docApreCertConclusao", fstInteger, "R"},
         {"doc_apre_ens_med_regul", "docApreEnsMedRegul", fstInteger, "R"},
         {"doc_apre_ens_med_prof", "docApreEnsMedProf", fstInteger, "R"},
         {"doc_apre_lau_insp_sau", "docApreLauInspSau", fstInteger, "R"},
         {"doc_apre_declar_acumu", "docApreDeclarAcumu", fstInteger, "R"},
         {"doc_apre_declar_bens", "docApreDeclarBens", fstInteger, "R"},
         {"doc_apre_compr_resid", "docApreComprResid", fstInteger, "R"},
         {"doc_apre_cart_org_clas", "docApreCartOrgClas", fstInteger, "R"},
         {"fun_nr_passaporte", "funNrPassaporte", fstString, ""},
         {"fun_data_obito", "funDataObito", fstDate, ""},
         {"identificacao_rpa", "identificacaoRpa", fstInteger, "R"},
         {"fun_tp_cadastro", "funTpCadastro", fstString, "R"},
         {"fun_folha_rpa", "funFolhaRpa", fstString, "R"},
         {"fun_psswd_web", "funPsswdWeb", fstString, "W"},
         {"fun_habil_motora", "funHabilMotora", fstString, "R"},
         {"fun_doador_sangue", "funDoadorSangue", fstString, "R"},
         {"fun_doador_orgao", "funDoadorOrgao", fstString, "R"},
         {"fun_sangue_grupo", "funSangueGrupo", fstString, "R"},
         {"fun_sangue_tipo", "funSangueTipo", fstString, ""},
         {"fun_moradia_tipo", "funMoradiaTipo", fstString, ""},
         {"fun_imovel_tipo", "funImovelTipo", fstString, "R"},
         {"fun_pai_vivo", "funPaiVivo", fstString, ""},
         {"fun_mae_viva", "funMaeViva", fstString, ""},
         {"fun_cert_tipo", "funCertTipo", fstString, ""},
         {"fun_cert_cartorio", "funCertCartorio", fstString, ""},
         {"fun_cert_sub_distrito", "funCertSubDistrito", fstString, ""},
         {"fun_cert_num", "funCertNum", fstString, ""},
         {"fun_cert_liv", "funCertLiv", fstString, ""},
         {"fun_cert_pag", "funCertPag", fstString, ""},
         {"fun_cert_emissao", "funCertEmissao", fstDate, ""},
         {"usuario", "usuario", fstInteger, ""},
         {"datamod", "datamod", fstDate, ""},
         {"datacadastro", "datacadastro", fstDate, ""},
         {"fun_situacao_escolar", "funSituacaoEscolar", fstInteger, "R"},
         {"fun_senhaonline", "funSenhaonline", fstString, "W"},
         {"fun_data_ultimo_acesso_web", "funDataUltimoAcessoWeb", fstDate, ""},
         {"fun_tipo_cr", "funTipoCr", fstInteger, "FK"},
         {"fun_candidato", "funCandidato", fstString, ""},
         {"fun_bens", "funBens", fstString, ""},
         {"fun_obs", "funObs", fstString, ""},
         {"fun_esocial_avaliacao_cadastral", "funEsocialAvaliacaoCadastral", fstInteger, ""},
         {"fun_inicio_mercado_trabalho", "funInicioMercadoTrabalho", fstDate, ""},
         {"esoc_tipo_lograd_id", "esocTipoLogradId", fstInteger, "FK"},
         {"esoc_logradouro", "esocLogradouro", fstString, ""},
         {"esoc_tipo_lograd_codigo", "esocTipoLogradCodigo", fstString, ""},
         {"fun_cidade_codigo", "funCidadeCodigo", fstString, ""},
     }},
    {"TTblContratofuncionarioModelClass", "TBL_CONTRATOFUNCIONARIO", {
         {"fun_codigo", "funCodigo", fstInteger, ""},
         {"codigo", "codigo", fstInteger, ""},
         {"admissao", "admissao", fstDate, ""},
         {"data_encerramento", "dataEncerramento", fstDate, ""},
         {"sec_cod_sec", "secCodSec", fstInteger, ""},
         {"sec_descricao", "secDescricao", fstString, ""},
         {"dep_cod_dep", "depCodDep", fstInteger, ""},
         {"dep_descricao", "depDescricao", fstString, ""},
         {"lot_cod_lot", "lotCodLot", fstInteger, ""},
         {"lot_descricao", "lotDescricao", fstString, ""},
         {"car_codigo", "carCodigo", fstInteger, ""},
         {"cd_cbo", "cdCbo", fstString, ""},
         {"car_descricao", "carDescricao", fstString, ""},
         {"clni_classe", "clniClasse", fstString, ""},
         {"clni_nivel", "clniNivel", fstString, ""},
         {"clni_salariobase", "clniSalariobase", fstDouble, ""},
         {"car_codigo_portaria", "carCodigoPortaria", fstInteger, ""},
         {"cd_cbo_portaria", "cdCboPortaria", fstString, ""},
         {"car_descricao_portaria", "carDescricaoPortaria", fstString, ""},
         {"clni_classe_portaria", "clniClassePortaria", fstString, ""},
         {"clni_nivel_portaria", "clniNivelPortaria", fstString, ""},
         {"clni_salariobase_portaria", "clniSalariobasePortaria", fstDouble, ""},
         {"tempo", "tempo", fstInteger, ""},
         {"min_ano", "minAno", fstInteger, ""},
         {"max_ano", "maxAno", fstInteger, ""},
         {"fun_cpf_n", "funCpf", fstString, ""},
     }},
    {"TFuncionariofolhaModelClass", "FUNCIONARIOFOLHA", {
         {"tipo_folha", "tipoFolha", fstInteger, ""},
         {"ano", "ano", fstInteger, ""},
         {"mes", "mes", fstInteger, ""},
         {"secretaria", "secretaria", fstString, ""},
         {"cargo", "cargo", fstString, ""},
         {"cod_contr", "codContr", fstInteger, ""},
         {"descricao", "descricao", fstString, ""},
         {"ref", "ref", fstString, ""},
         {"tipo_evento", "tipoEvento", fstString, ""},
         {"valor", "valor", fstDouble, ""},
         {"codigo", "codigo", fstInteger, ""},
         {"salbase", "salbase", fstDouble, ""},
         {"base_inss", "baseInss", fstDouble, ""},
         {"base_irrf", "baseIrrf", fstDouble, ""},
         {"totalproventos", "totalproventos", fstDouble, ""},
         {"totaldescontos", "totaldescontos", fstDouble, ""},
         {"liquido", "liquido", fstDouble, ""},
         {"fgts_base", "fgtsBase", fstDouble, ""},
         {"fgts_valor", "fgtsValor", fstDouble, ""},
         {"tipo", "tipo", fstInteger, "-"},
     }},
    {"TSolicitacoesAlteracaoWebModelClass", "SOLICITACOES_ALTERACAO_WEB", {
         {"id", "id", fstInteger, "PK R"},
         {"cadastro", "cadastro", fstString, ""},
         {"chave", "chave", fstString, ""},
         {"objeto", "objeto", fstString, ""},
         {"acao", "acao", fstString, ""},
         {"DATACADASTRO", "dataCadastro", fstDate, ""},
         {"Status", "status", fstInteger, ""},
         {"FUN_CODIGO", "funCodigo", fstInteger, "R"},
     }},
    {"TTblDependentesModelClass", "TBL_DEPENDENTES", {
         {"id", "id", fstInteger, "PK"},
         {"dep_cod_func", "depCodFunc", fstInteger, "FK R"},
         {"dep_codigo", "depCodigo", fstInteger, "R"},
         {"dep_sexo", "depSexo", fstInteger, ""},
         {"dep_nome", "depNome", fstString, ""},
         {"dep_data_nasc", "depDataNasc", fstDate, ""},
         {"grau_parentesco", "grauParentesco", fstInteger, ""},
         {"idade_max_irrf", "idadeMaxIrrf", fstInteger, "R"},
         {"num_cpf", "numCpf", fstString, ""},
         {"pensao_alimenticia", "pensaoAlimenticia", fstInteger, "R"},
         {"calculo_irrf", "calculoIrrf", fstString, "R"},
         {"tipo_certidao", "tipoCertidao", fstString, "R"},
         {"estado_civil", "estadoCivil", fstInteger, "R"},
         {"deficiencia", "deficiencia", fstInteger, "R"},
         {"data_falecimento", "dataFalecimento", fstDate, ""},
         {"cart_ident_num", "cartIdentNum", fstString, ""},
         {"cart_ident_orgao", "cartIdentOrgao", fstString, ""},
         {"cart_ident_uf", "cartIdentUf", fstString, ""},
         {"cart_ident_emissao", "cartIdentEmissao", fstDate, ""},
         {"tit_elei_num", "titEleiNum", fstString, ""},
         {"tit_elei_ze", "titEleiZe", fstString, ""},
         {"tit_elei_secao", "titEleiSecao", fstString, ""},
         {"tit_elei_emissao", "titEleiEmissao", fstDate, ""},
         {"certidao_num", "certidaoNum", fstString, ""},
         {"certidao_liv", "certidaoLiv", fstString, ""},
         {"certidao_pag", "certidaoPag", fstString, ""},
         {"certidao_emissao", "certidaoEmissao", fstDate, ""},
         {"dep_matriculado_escola", "depMatriculadoEscola", fstString, "R"},
         {"dep_plano_saude", "depPlanoSaude", fstString, "R"},
         {"dep_naturalidade_city", "depNaturalidadeCity", fstString, ""},
         {"dep_naturalidade_uf", "depNaturalidadeUf", fstString, ""},
         {"usuario", "usuario", fstInteger, ""},
         {"datamod", "datamod", fstDate, ""},
         {"datacadastro", "datacadastro", fstDate, ""},
         {"nao_existente", "naoExistente", fstString, "R"},
         {"dep_pai", "depPai", fstString, ""},
         {"dep_mae", "depMae", fstString, ""},
         {"dep_dependentes", "depDependentes", fstInteger, ""},
         {"dep_conj_data_uniao", "depConjDataUniao", fstDate, ""},
         {"esocial_descrdep", "esocialDescrdep", fstString, ""},
         {"esocial_grupo_eventos_sigla", "esocialGrupoEventosSigla", fstString, ""},
     }},
    {"TTblEntidadeModelClass", "TBL_ENTIDADE", {
         {"ent_codigo", "entCodigo", fstInteger, "PK R"},
         {"ent_descricao", "entDescricao", fstString, ""},
         {"ent_endereco", "entEndereco", fstString, ""},
         {"ent_numero", "entNumero", fstInteger, ""},
         {"ent_complemento", "entComplemento", fstString, ""},
         {"ent_bairro", "entBairro", fstString, ""},
         {"ent_cidade", "entCidade", fstString, ""},
         {"ent_uf", "entUf", fstString, ""},
         {"ent_cep", "entCep", fstString, ""},
         {"ent_fone", "entFone", fstString, ""},
         {"ent_fax", "entFax", fstString, ""},
         {"ent_cgc", "entCgc", fstString, ""},
         {"ent_secretaria", "entSecretaria", fstString, ""},
         {"ent_departamento", "entDepartamento", fstString, ""},
         {"tipoentidade", "tipoentidade", fstInteger, "R"},
         {"contato", "contato", fstString, ""},
         {"site", "site", fstString, ""},
         {"ent_codrais", "entCodrais", fstString, "FK"},
         {"cnaefiscal", "cnaefiscal", fstString, ""},
         {"fpas", "fpas", fstString, ""},
         {"codreco", "codreco", fstInteger, ""},
         {"cod_outrasent", "codOutrasent", fstString, ""},
         {"codentadimp", "codentadimp", fstString, ""},
         {"ent_respon_informacao", "entResponInformacao", fstString, ""},
         {"ent_respon_cpf", "entResponCpf", fstString, ""},
         {"ent_respon_cargo", "entResponCargo", fstString, ""},
         {"ent_cod_mun_aplic", "entCodMunAplic", fstString, "FK"},
         {"ent_cod_tce_ug", "entCodTceUg", fstString, "FK"},
         {"usuario", "usuario", fstInteger, ""},
         {"datamod", "datamod", fstDate, ""},
         {"datacadastro", "datacadastro", fstDate, ""},
         {"identificacao_cassems", "identificacaoCassems", fstInteger, ""},
         {"ent_respon_nacionalidade", "entResponNacionalidade", fstInteger, "FK"},
         {"ent_repon_estado_civil", "entReponEstadoCivil", fstString, ""},
         {"ent_respon_rg", "entResponRg", fstString, ""},
         {"ent_respon_rg_orgao", "entResponRgOrgao", fstString, ""},
         {"ent_cod_siafi", "entCodSiafi", fstString, ""},
         {"ent_tipoato", "entTipoato", fstInteger, ""},
         {"ent_numero_ato", "entNumeroAto", fstInteger, ""},
         {"ent_ano_ato", "entAnoAto", fstInteger, ""},
         {"ent_data_publicacao", "entDataPublicacao", fstDate, ""},
         {"ent_inicio_vigencia", "entInicioVigencia", fstDate, ""},
         {"ent_revogacao", "entRevogacao", fstDate, ""},
         {"ent_resumo_ementa", "entResumoEmenta", fstString, ""},
         {"ent_ementa", "entEmenta", fstString, ""},
         {"codigo_ua", "codigoUa", fstInteger, ""},
         {"patronal_cassems", "patronalCassems", fstDouble, ""},
         {"data_criacao_efr", "dataCriacaoEfr", fstString, ""},
         {"data_encerramento_efr", "dataEncerramentoEfr", fstString, ""},
     }},
    {"TTblFaltasModelClass", "TBL_FALTAS", {
         {"codigo_contrato", "codigoContrato", fstInteger, "PK FK R"},
         {"codigo", "codigo", fstInteger, "PK R"},
         {"cod_atestado", "codAtestado", fstInteger, "FK"},
         {"ano", "ano", fstInteger, "FK R"},
         {"mes", "mes", fstInteger, "FK R"},
         {"tp_lancamento", "tpLancamento", fstString, "R"},
         {"inicio_tp_falta", "inicioTpFalta", fstInteger, "R"},
         {"data_inicio", "dataInicio", fstDate, "R"},
         {"fim_tp_falta", "fimTpFalta", fstInteger, "R"},
         {"data_fim", "dataFim", fstDate, ""},
         {"dias_faltas", "diasFaltas", fstDouble, "R"},
         {"dias_afastado", "diasAfastado", fstDouble, "R"},
         {"valor_ajuste_calculo", "valorAjusteCalculo", fstDouble, "R"},
         {"justificativa", "justificativa", fstInteger, "R"},
         {"observacao", "observacao", fstString, ""},
         {"usuario", "usuario", fstInteger, ""},
         {"datamod", "datamod", fstDate, ""},
         {"datacadastro", "datacadastro", fstDate, ""},
         {"hora_inicio", "horaInicio", fstTTime, ""},
         {"hora_fim", "horaFim", fstTTime, ""},
         {"horas_faltas", "horasFaltas", fstDouble, ""},
         {"apontamento", "apontamento", fstInteger, ""},
     }},
    {"TTblContrHextraModelClass", "TBL_CONTR_HEXTRA", {
         {"id", "id", fstInteger, "PK"},
         {"tbl_flpagto_id", "tblFlpagtoId", fstInteger, "FK"},
         {"mes", "mes", fstInteger, "FK R"},
         {"ano", "ano", fstInteger, "FK R"},
         {"tipo", "tipo", fstInteger, "FK R"},
         {"cod_contr", "codContr", fstInteger, "FK R"},
         {"qtdhoras", "qtdhoras", fstDouble, ""},
         {"qtdhoras50", "qtdhoras50", fstDouble, ""},
         {"qtdhoras60", "qtdhoras60", fstDouble, ""},
         {"qtdhoras70", "qtdhoras70", fstDouble, ""},
         {"qtdhoras75", "qtdhoras75", fstDouble, ""},
         {"qtdhoras80", "qtdhoras80", fstDouble, ""},
         {"qtdhoras85", "qtdhoras85", fstDouble, ""},
         {"qtdhoras90", "qtdhoras90", fstDouble, ""},
         {"qtdhoras95", "qtdhoras95", fstDouble, ""},
         {"qtdhoras100", "qtdhoras100", fstDouble, ""},
         {"qtdhorasnot", "qtdhorasnot", fstDouble, ""},
         {"pgthoras", "pgthoras", fstDouble, ""},
         {"pgthoras50", "pgthoras50", fstDouble, ""},
         {"pgthoras60", "pgthoras60", fstDouble, ""},
         {"pgthoras70", "pgthoras70", fstDouble, ""},
         {"pgthoras75", "pgthoras75", fstDouble, ""},
         {"pgthoras80", "pgthoras80", fstDouble, ""},
         {"pgthoras85", "pgthoras85", fstDouble, ""},
         {"pgthoras90", "pgthoras90", fstDouble, ""},
         {"pgthoras95", "pgthoras95", fstDouble, ""},
         {"pgthoras100", "pgthoras100", fstDouble, ""},
         {"pgthorasnot", "pgthorasnot", fstDouble, ""},
         {"calc_horas_adicional", "calcHorasAdicional", fstInteger, ""},
         {"percentual_adicional_noturno", "percentualAdicionalNoturno", fstDouble, ""},
         {"competencia_geradora", "competenciaGeradora", fstDate, ""},
         {"competencia_pagto", "competenciaPagto", fstDate, ""},
         {"fixa", "fixa", fstInteger, ""},
         {"usuario", "usuario", fstInteger, ""},
         {"datacadastro", "datacadastro", fstDate, ""},
         {"datamod", "datamod", fstDate, ""},
         {"apontamento", "apontamento", fstInteger, ""},
     }},
    {"TTblContratoModelClass", "TBL_CONTRATO", {
         {"cont_codigo", "contCodigo", fstInteger, "PK R"},
         {"cont_cod_funcionario", "contCodFuncionario", fstInteger, "FK R"},
         {"cont_cod_admissao", "contCodAdmissao", fstInteger, "FK"},
         {"cont_cod_vinculo", "contCodVinculo", fstInteger, "FK"},
         {"cont_cod_horario", "contCodHorario", fstInteger, "FK"},
         {"cont_cod_categoria", "contCodCategoria", fstInteger, "FK"},
         {"cont_cod_agenocivo", "contCodAgenocivo", fstInteger, "FK"},
         {"proj_ativ", "projAtiv", fstInteger, "FK"},
         {"cont_cod_escola", "contCodEscola", fstInteger, "FK"},
         {"cont_codigo_banco", "contCodigoBanco", fstInteger, "FK"},
         {"cont_codigo_agencia", "contCodigoAgencia", fstInteger, "FK"},
         {"cont_codigo_conta", "contCodigoConta", fstInteger, "FK"},
         {"cont_cod_ats", "contCodAts", fstInteger, "FK"},
         {"cont_cod_ocupacao", "contCodOcupacao", fstInteger, "FK"},
         {"cd_previdencia", "cdPrevidencia", fstInteger, "FK"},
         {"cd_convenio_banco", "cdConvenioBanco", fstInteger, "FK"},
         {"cd_convenio_contracheque", "cdConvenioContracheque", fstInteger, "FK"},
         {"cont_credito_conta", "contCreditoConta", fstInteger, ""},
         {"cont_dt_admissao", "contDtAdmissao", fstDate, ""},
         {"cont_dt_contratacao", "contDtContratacao", fstDate, ""},
         {"conc_numero", "concNumero", fstInteger, ""},
         {"ano_concurso", "anoConcurso", fstInteger, ""},
         {"objetivo", "objetivo", fstString, ""},
         {"cont_dt_ter_cargo", "contDtTerCargo", fstDate, ""},
         {"cont_horas_semanais", "contHorasSemanais", fstDouble, ""},
         {"cont_horas_mensais", "contHorasMensais", fstDouble, ""},
         {"cont_rais", "contRais", fstInteger, ""},
         {"cont_gefip", "contGefip", fstInteger, ""},
         {"cont_dirf", "contDirf", fstInteger, ""},
         {"data_encerramento", "dataEncerramento", fstDate, ""},
         {"cont_ats_perc", "contAtsPerc", fstInteger, "R"},
         {"ats_tipo_operacao", "atsTipoOperacao", fstString, "R"},
         {"ats_anos", "atsAnos", fstInteger, "R"},
         {"ats_mes_fim", "atsMesFim", fstInteger, ""},
         {"ats_ano_fim", "atsAnoFim", fstInteger, ""},
         {"cont_cntr_prev", "contCntrPrev", fstString, "R"},
         {"tempo_serv_publ_ant", "tempoServPublAnt", fstInteger, ""},
         {"tempo_serv_priv_ant", "tempoServPrivAnt", fstInteger, ""},
         {"abono_permanencia", "abonoPermanencia", fstInteger, ""},
         {"aposentado", "aposentado", fstInteger, "R"},
         {"dt_inic_beneficio", "dtInicBeneficio", fstDate, ""},
         {"tp_beneficio", "tpBeneficio", fstString, ""},
         {"tempo_contrib_rgps_ant", "tempoContribRgpsAnt", fstInteger, ""},
         {"tempo_contrib_rpps_ant", "tempoContribRppsAnt", fstInteger, ""},
         {"pencionista", "pencionista", fstInteger, "R"},
         {"pessip_parentesco", "pessipParentesco", fstInteger, ""},
         {"dt_concessao_pensao", "dtConcessaoPensao", fstDate, ""},
         {"salario_familia", "salarioFamilia", fstInteger, "R"},
         {"tipo_responsavel", "tipoResponsavel", fstInteger, ""},
         {"dec_parcelado", "decParcelado", fstInteger, ""},
         {"conc_tipo", "concTipo", fstInteger, ""},
         {"numconttemp", "numconttemp", fstInteger, ""},
         {"codresdot", "codresdot", fstString, ""},
         {"anoconttemp", "anoconttemp", fstInteger, ""},
         {"nomearqtexto", "nomearqtexto", fstString, ""},
         {"pagadireito", "pagadireito", fstInteger, ""},
         {"autonomo", "autonomo", fstInteger, ""},
         {"usa_fgts", "usaFgts", fstInteger, ""},
         {"numcracha", "numcracha", fstString, ""},
         {"cont_irrf", "contIrrf", fstInteger, ""},
         {"cont_percferias", "contPercferias", fstDouble, ""},
         {"mens_holerit", "mensHolerit", fstString, ""},
         {"omitir_resc_folha", "omitirRescFolha", fstInteger, ""},
         {"regime", "regime", fstString, ""},
         {"cont_unir_irrf", "contUnirIrrf", fstInteger, "R"},
         {"cont_cod_unir_irrf", "contCodUnirIrrf", fstInteger, ""},
         {"cont_desabilitado", "contDesabilitado", fstInteger, "R"},
         {"cont_direito_ferias", "contDireitoFerias", fstInteger, "R"},
         {"cont_periodo_aquisitivo", "contPeriodoAquisitivo", fstDate, ""},
         {"cont_sindicalizado", "contSindicalizado", fstString, "R"},
         {"usuario", "usuario", fstInteger, ""},
         {"datamod", "datamod", fstDate, ""},
         {"datacadastro", "datacadastro", fstDate, ""},
         {"cont_horas_diarias", "contHorasDiarias", fstDouble, "R"},
         {"pensao_dt_fim", "pensaoDtFim", fstDate, ""},
         {"pensao_tp_beneficio", "pensaoTpBeneficio", fstInteger, "R"},
         {"cont_regime", "contRegime", fstInteger, "R"},
         {"cont_convocado", "contConvocado", fstInteger, "R"},
         {"cont_convocado_justific", "contConvocadoJustific", fstString, ""},
         {"cd_convenio_aber_conta", "cdConvenioAberConta", fstInteger, "FK"},
         {"num_acordao", "numAcordao", fstString, ""},
         {"num_protocolo", "numProtocolo", fstString, ""},
         {"cont_cod_dot_res", "contCodDotRes", fstString, ""},
         {"cont_objetivo", "contObjetivo", fstString, ""},
         {"cont_direito_ferias_eletivo", "contDireitoFeriasEletivo", fstInteger, ""},
         {"cont_codigo_serie", "contCodigoSerie", fstString, ""},
         {"cont_molestia_grave", "contMolestiaGrave", fstInteger, ""},
         {"cont_dt_laudo_molestia", "contDtLaudoMolestia", fstDate, ""},
         {"cont_equivalencia", "contEquivalencia", fstInteger, ""},
         {"cont_permitir_complemento", "contPermitirComplemento", fstInteger, ""},
         {"cont_visualisar_alerta", "contVisualisarAlerta", fstInteger, ""},
         {"cont_venc_periodo", "contVencPeriodo", fstInteger, ""},
         {"abono_permanencia_data_inicio", "abonoPermanenciaDataInicio", fstDate, ""},
         {"pensao_matricula_gerador", "pensaoMatriculaGerador", fstInteger, ""},
         {"pensao_nome_gerador", "pensaoNomeGerador", fstString, ""},
         {"pensao_cpf_gerador", "pensaoCpfGerador", fstString, ""},
         {"pensao_pis_gerador", "pensaoPisGerador", fstString, ""},
         {"pensao_dtobito_gerador", "pensaoDtobitoGerador", fstDate, ""},
         {"ats_data_inicio", "atsDataInicio", fstDate, ""},
         {"pensao_sexo_gerador", "pensaoSexoGerador", fstInteger, ""},
         {"cont_num_processo_tce", "contNumProcessoTce", fstString, ""},
         {"cont_data_processo_tce", "contDataProcessoTce", fstDate, ""},
         {"cont_num_processo_inss", "contNumProcessoInss", fstString, ""},
         {"cont_data_processo_inss", "contDataProcessoInss", fstDate, ""},
         {"not_use_mes_civil", "notUseMesCivil", fstInteger, ""},
         {"cont_cntr_prev_terceiro_base", "contCntrPrevTerceiroBase", fstDouble, ""},
         {"cont_cntr_prev_terceiro_aliq", "contCntrPrevTerceiroAliq", fstDouble, ""},
         {"base_salarial", "baseSalarial", fstInteger, ""},
         {"sindicato_id", "sindicatoId", fstInteger, "FK"},
         {"esocial_evento", "esocialEvento", fstString, ""},
         {"cont_codigo_banco_convenio", "contCodigoBancoConvenio", fstInteger, "FK"},
         {"apo_nrbeneficio", "apoNrbeneficio", fstString, ""},
         {"pen_nrbeneficio", "penNrbeneficio", fstString, ""},
         {"cont_cntr_prev_regime", "contCntrPrevRegime", fstInteger, ""},
         {"abono_paridade", "abonoParidade", fstInteger, ""},
         {"irrf_isencao_65anos", "irrfIsencao65anos", fstInteger, ""},
         {"car_acum_indicativo", "carAcumIndicativo", fstInteger, ""},
         {"car_acum_esfera", "carAcumEsfera", fstString, ""},
         {"car_acum_ch_tipo", "carAcumChTipo", fstString, ""},
         {"car_acum_descricao", "carAcumDescricao", fstString, ""},
         {"car_acum_ch_qtde", "carAcumChQtde", fstInteger, ""},
         {"laudo_saude_data", "laudoSaudeData", fstDate, ""},
         {"laudo_saude_apto", "laudoSaudeApto", fstInteger, ""},
         {"declaracao_bens_data", "declaracaoBensData", fstDate, ""},
         {"decisao_judicial_num", "decisaoJudicialNum", fstString, ""},
         {"decisao_judicial_data", "decisaoJudicialData", fstDate, ""},
         {"quitacao_eleitoral", "quitacaoEleitoral", fstInteger, ""},
         {"penalidade_disciplinar", "penalidadeDisciplinar", fstInteger, ""},
         {"aposentado_cargo_origem", "aposentadoCargoOrigem", fstString, ""},
         {"tbl_contrato_cargo_id", "tblContratoCargoId", fstInteger, "FK"},
         {"ezavodo_enviar_dados", "ezavodoEnviarDados", fstInteger, ""},
     }},
    {"TFuncaopessoaldiariaModelClass", "FUNCAOPESSOALDIARIA", {
         {"codigo", "codigo", fstInteger, "PK R"},
         {"codcargo", "codcargo", fstInteger, "FK R"},
         {"datadocumento", "datadocumento", fstDate, ""},
         {"tipodiaria", "tipodiaria", fstInteger, ""},
         {"tipodocumento", "tipodocumento", fstInteger, ""},
         {"numdocumento", "numdocumento", fstInteger, ""},
         {"anodocumento", "anodocumento", fstInteger, ""},
         {"valordiaria", "valordiaria", fstDouble, ""},
         {"seqarq", "seqarq", fstString, ""},
         {"naturezadiaria", "naturezadiaria", fstString, ""},
         {"revogada", "revogada", fstString, "R"},
         {"usuario", "usuario", fstInteger, ""},
         {"datamod", "datamod", fstDate, ""},
         {"datacadastro", "datacadastro", fstDate, ""},
         {"cfpessd_tipovalorperc", "cfpessdTipovalorperc", fstInteger, ""},
         {"cfpessd_percentual", "cfpessdPercentual", fstDouble, ""},
         {"lei_codigo", "leiCodigo", fstInteger, "FK"},
         {"formadiaria", "formadiaria", fstString, ""},
     }},
    {"TTblApontamentosModelClass", "TBL_APONTAMENTOS", {
         {"ID", "id", fstInteger, "PK R"},
         {"MATRICULA", "matricula", fstInteger, "FK R"},
         {"TIPO", "tipoApontamento", fstInteger, "R"},
         {"INICIO", "periodoInicial", fstDateTime, "R"},
         {"FIM", "periodoFinal", fstDateTime, "R"},
         {"QUANTIDADE", "quantidade", fstDouble, ""},
         {"STATUS", "status", fstInteger, "R"},
         {"TBL_CONTR_HEXTRA_ID", "tblContrHextraId", fstInteger, ""},
         {"TBL_FALTAS_ID", "tblFaltasId", fstInteger, ""},
         {"USUARIO", "usuario", fstInteger, "FK"},
         {"DATACAD", "dataCad", fstDateTime, "R"},
         {"DATAMOD", "dataMod", fstDateTime, ""},
     }},
    {"TEzavodoConfigModelClass", "EZAVODO_CONFIG", {
         {"cod_ug", "codUg", fstInteger, "PK R"},
         {"nome", "nome", fstString, ""},
         {"cnpj", "cnpj", fstString, ""},
         {"nome_ua", "nomeUa", fstString, ""},
         {"nome_ug", "nomeUg", fstString, ""},
         {"situacao", "situacao", fstString, ""},
         {"data_inicio", "dataInicio", fstDate, ""},
         {"data_termino", "dataTermino", fstDate, ""},
         {"token_homologacao", "tokenHomologacao", fstString, "R W"},
         {"token_producao", "tokenProducao", fstString, "R W"},
         {"ambiente", "ambiente", fstInteger, ""}}},
    {"TEzavodoRemessaModelClass", "EZAVODO_REMESSA", {
         {"id", "id", fstInteger, "PK R"},
         {"id_remessa_online", "idRemessaOnline", fstInteger, ""},
         {"ws_protocolo", "wsProtocolo", fstString, ""},
         {"ws_usuario", "wsUsuario", fstInteger, ""},
         {"ws_data_recepcao", "wsDataRecepcao", fstDateTime, ""},
         {"ambiente", "ambiente", fstInteger, ""}}},
    {"TRemessaLog_Model", "EZAVODO_REMESSA_LOG", {
         {"id", "id", fstInteger, "PK"},
         {"id_remessa_online", "idRemessaOnline", fstInteger, ""},
         {"evento", "evento", fstString, ""},
         {"id_registro", "idRegistro", fstInteger, ""},
         {"identificador", "identificador", fstString, ""},
         {"mensagem", "mensagem", fstString, ""},
         {"response_content", "responseContent", fstString, ""},
         {"datamod", "datamod", fstDateTime, ""},
         {"usuario", "usuario", fstInteger, ""}}},
    };
    // Hands out a reference to the static list, so the loops over Expected() copy no rows.
    return models;
}

// Turns a sub type into its enumerator's name, so that a failed comparison prints "fstDate"
// against "fstDateTime" instead of two bare numbers. The returned texts are literals, so the
// caller has nothing to free.
const char* SubTypeName(TFieldSubType t) {
    // There is no default branch on purpose of the language's checks: with the usual switch
    // warnings on, a compiler can then point out an enumerator that has no case here. A new sub
    // type needs its own line to be printed by name.
    switch (t) {
        case fstInteger: return "fstInteger";
        case fstDouble: return "fstDouble";
        case fstTTime: return "fstTTime";
        case fstDate: return "fstDate";
        case fstString: return "fstString";
        case fstDateTime: return "fstDateTime";
        case fstBoolean: return "fstBoolean";
    }
    // Reached only by a value that matches none of the cases above; it also gives the function a
    // result on the path that leaves the switch.
    return "?";
}

// Rebuilds the flag text of the documented rows from a field's real settings, so both sides can be
// compared as plain strings and a failure shows both. The order PK, FK, R, W is fixed by the
// sequence of tests below. For codigo_contrato of TBL_FALTAS, with key, foreign key and required
// set, the list is PK, FK, R and the result "PK FK R".
std::string Flags(const TFieldMeta& f) {
    // Must come first, because the next lines read through Props and a field may have none, as
    // "tipo" of FUNCIONARIOFOLHA is documented. For such a field the result is "-" alone, without
    // a look at WriteOnly.
    if (!f.Props) return "-";
    // Collects the flags first and joins them afterwards, so that none of the four tests has to
    // know whether another flag came before it.
    std::vector<std::string> out;
    if (f.Props->PK) out.push_back("PK");
    if (f.Props->FK) out.push_back("FK");
    if (f.Props->Required) out.push_back("R");
    // The only flag read from the field and not from its property fields. It comes last, which is
    // why the tokens of EZAVODO_CONFIG are written "R W" and not "W R".
    if (f.WriteOnly) out.push_back("W");
    std::string text;
    // Puts a blank before each flag except the first, since the text is still empty only then: ""
    // becomes "PK", then "PK FK", then "PK FK R". With no flags the loop does not run and the text
    // stays empty. The brackets are needed, because without them the + would bind to the " "
    // branch alone and the first flag would be lost.
    for (auto& s : out) text += (text.empty() ? "" : " ") + s;
    return text;
}

// The models registered with a table of their own.
std::vector<const TModelMeta*> TableModels() {
    // Holds pointers to the registry's own descriptions, not copies, and owns none of them. The
    // order is the one in which All() gives them, and no test relies on it.
    std::vector<const TModelMeta*> out;
    // Starts from the whole registry and not from the documented list. That is what lets the tests
    // notice a model that was registered but has no rows here.
    for (auto* m : TModelMeta::All())
        if (m->HasTableName) out.push_back(m);
    // Comes back empty when no registered model has a table name. The database test checks for
    // that, since a loop over nothing would pass.
    return out;
}

}  // namespace

// Nothing in this test program touches the models before this test: they are registered because the
// program links the route registration.
TEST(EntityModels, AreRegisteredWhenTheProgramStarts) {
    // Uses EXPECT and not ASSERT, so one run names every class that is absent from the registry
    // instead of stopping at the first. The class name is streamed because the failed comparison
    // by itself would show only a null pointer.
    for (auto& e : Expected()) EXPECT_NE(TModelMeta::Find(e.className), nullptr) << e.className;
}

// Checks in both directions. The main loop goes from the registry to the documentation and catches
// undocumented models and differing fields; the last loop goes from the documentation to the
// registry and catches documented models that the first loop never met.
TEST(EntityModels, HaveTheDocumentedTablesColumnsJsonNamesAndFlags) {
    // An index by class name, so that the order of registration does not matter. It stores
    // pointers into the static list, which stays in place for the whole test.
    std::map<std::string, const TExpectedModel*> expected;
    for (auto& e : Expected()) expected[e.className] = &e;
    // The class names met in the registry that also have rows here. What is documented but not in
    // this set at the end was not registered with a table name.
    std::set<std::string> seen;
    for (const TModelMeta* meta : TableModels()) {
        // Adds the class name to each failure reported until this pass of the loop ends. Without
        // it a wrong flag on a common column such as "usuario" could not be traced to its model.
        SCOPED_TRACE(meta->ClassName);
        // Uses find and not the index operator, which would insert a null pointer for an unknown
        // class and hand it to the comparison below.
        auto it = expected.find(meta->ClassName);
        if (it == expected.end()) {
            // Reports the model and goes on with the next one, so several undocumented models show
            // up in one run. The jump is required: there is no expectation to dereference for this
            // model.
            ADD_FAILURE() << "a registered model without documented fields";
            continue;
        }
        // Records the model as soon as its rows are found, whether or not its fields turn out to
        // match. The closing loop is thus about registration alone and does not report a field
        // difference a second time.
        seen.insert(meta->ClassName);
        const TExpectedModel& e = *it->second;
        // A wrong table name does not stop the pass, so the fields are compared as well and both
        // kinds of difference can appear together.
        EXPECT_EQ(meta->TableName, e.table);
        // Has to be fatal, because the loop below uses one index for both lists and would read
        // past the end of the shorter model. ASSERT leaves the whole test function, so after a
        // count that differs neither the remaining models nor the closing loop are checked in that
        // run.
        ASSERT_EQ(meta->Fields.size(), e.fields.size());
        // Pairs fields by position, which makes the order part of what is promised. If a model had
        // "mes" before "ano" while the rows have "ano" first, both positions would fail although
        // the set of fields is the same.
        for (size_t i = 0; i < e.fields.size(); ++i) {
            const TFieldMeta& f = meta->Fields[i];
            const TExpectedField& x = e.fields[i];
            // A second trace inside the model's one, so a failure names both the class and the
            // column. It shows the documented column, which stays useful when the model's own name
            // is the thing that is wrong.
            SCOPED_TRACE(x.column);
            EXPECT_EQ(f.Column(), x.column);
            // The field's own name must be the column with "F" in front and the case untouched:
            // "codigo" gives "Fcodigo", "MATRICULA" gives "FMATRICULA" and "Status" gives
            // "FStatus". The std::string is needed because two plain C strings cannot be added.
            EXPECT_EQ(f.Name, std::string("F") + x.column);
            // Compared apart from the column and the field name, so a renamed JSON key fails here
            // even when the database side is unchanged.
            EXPECT_EQ(f.JsonName, x.json);
            // Covers the four flags and the presence of property fields in one comparison. A field
            // that lost its property fields gives "-" and fails against a row such as "PK R", so
            // the test below can skip it without hiding the change.
            EXPECT_EQ(Flags(f), x.flags);
            // The sub type lives in the property fields, so there is nothing to read without them.
            if (f.Props) {
                // STREQ compares the characters; EXPECT_EQ on two char pointers would compare
                // addresses. Comparing names instead of enum values makes the failure readable.
                EXPECT_STREQ(SubTypeName(f.Props->FieldSubType), SubTypeName(x.subType));
            }
        }
    }
    // The other direction of the check: a documented model that was dropped from the registry, or
    // that no longer has a table name, is never reached by the loop above and fails only here.
    for (auto& e : Expected()) EXPECT_TRUE(seen.count(e.className)) << e.className << " is not registered";
}

// Looks up the entity that the route registration holds for each documented model, apart from the
// two named below. A model can be registered and correct in all its fields and still fail here,
// when no entity was set up for it.
TEST(EntityModels, EveryEntityOfTheRegistrationServesARegisteredModel) {
    // Goes through the documented list, so a model that is registered but not documented is not
    // looked at here; the column test reports that case.
    for (auto& e : Expected()) {
        // The submission record is written only by the eZavodo exchange: no route serves it.
        if (std::string(e.className) == "TEzavodoRemessaModelClass") continue;
        // The submission log is written only by the personnel-acts sends: no route serves it.
        if (std::string(e.className) == "TRemessaLog_Model") continue;
        // The entity is looked up by the model's description and not by its name, so the
        // description has to be fetched from the registry first.
        const TModelMeta* meta = TModelMeta::Find(e.className);
        // Fatal, because the next line dereferences the pointer. The test ends at the first
        // documented class that the registry does not know.
        ASSERT_NE(meta, nullptr) << e.className;
        // Not fatal, so one run lists all the models that have no entity, as long as each of them
        // is registered.
        EXPECT_NE(TRegisterRouters::Entity(*meta), nullptr) << e.className;
    }
}

// ---- against the test database ----------------------------------------------------------------------

namespace {

using namespace testing_support;

// Groups what needs a database, so the tests above can run without one. It keeps no state between
// tests: it offers the one-time setup and a helper for models that have no relation in the
// catalog.
class EntityModelsInTheDatabase : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite, so UseTestDatabase has run
    // by the time the test opens its connection. When it returns false, the text tells the reader
    // what was expected to be running.
    static void SetUpTestSuite() { ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird"; }

    // The output columns of a read model's own statement.
    static std::map<std::string, TColumn> SelectColumns(IConnection& db, const TModelMeta& meta) {
        // The statement comes from a method of a model object, so an instance is created just to
        // ask for it. No data is loaded into it.
        auto model = meta.Create();
        // Wraps the model's statement as a derived table named T, so the condition can be added
        // without knowing how the inner statement ends. 1 = 0 is never true, so no row comes back,
        // while the result still describes its columns, and those are all that is needed.
        auto ds = db.GetDataSet("SELECT * FROM (" + model->getSelect("") + ") T WHERE 1 = 0", true);
        std::map<std::string, TColumn> out;
        // Stores the names in upper case, because the caller looks them up that way. Only the kind
        // is filled in: a statement's output is not used here as a source for NOT NULL, which is
        // why the caller leaves out the key check for these models. If two output columns had the
        // same name, the later one's kind would stay.
        for (auto& def : ds->DataSet().FieldDefs()) out[platform::text::Upper(def.Name)].Kind = OutputKind(def.DataType);
        return out;
    }
};

}  // namespace

// Works from the models, not from the documented rows, and needs a live connection. For each field
// it asks three things in turn: does the column exist, is its type among those the field can hold,
// and, for a key in a real relation, is it NOT NULL. Extra columns in the database that no field
// uses are not reported.
TEST_F(EntityModelsInTheDatabase, EveryColumnExistsWithATypeItsFieldHoldsAndKeysAreNotNull) {
    // One connection serves all the models, for the catalog queries and for the statements of the
    // read models.
    auto db = TLibFunctionsDatabase::newConnection();
    const auto models = TableModels();
    // Guards against a pass that proves nothing: with an empty list the loop below would not run
    // and the test would succeed without a single check.
    ASSERT_FALSE(models.empty());
    for (const TModelMeta* meta : models) {
        // Names both class and table, for example "TTblFaltasModelClass (TBL_FALTAS)", since a
        // missing column may have to be corrected on either side.
        SCOPED_TRACE(meta->ClassName + " (" + meta->TableName + ")");
        // A map from column name to what the catalog says about it. The helper for statements
        // returns the same kind of map, so the checks below work on either source.
        auto columns = CatalogColumns(*db, meta->TableName);
        // A read model without a relation of its own is checked against its statement's output.
        const bool view = columns.empty();
        // The map is replaced here, so the answer to whether the catalog knew the name had to be
        // kept in "view" beforehand; asking columns.empty() later would give false for a read
        // model too.
        if (view) columns = SelectColumns(*db, *meta);
        // With neither a relation nor a described statement, each field would be reported as
        // missing. This stops with one failure instead, and being fatal it also ends the checks
        // for the models still to come.
        ASSERT_FALSE(columns.empty());
        for (auto& f : meta->Fields) {
            // Skips a field only when it is neither selected nor persisted, as no column has to
            // stand behind it. One of the two being set is enough to have it checked, and so is
            // having no property fields at all: "tipo" of FUNCIONARIOFOLHA is looked up like the
            // others.
            if (f.Props && !f.Props->SelectField && !f.Props->PersistField) continue;
            // Models spell their columns as "codigo", "Status" or "MATRICULA", while Firebird
            // keeps unquoted names in upper case. Bringing both sides to upper case lets "Status"
            // find STATUS.
            const std::string column = platform::text::Upper(f.Column());
            auto it = columns.find(column);
            // A missing column is reported and the loop goes on, so one run lists all of them for
            // the model. The continue also keeps the lines below from dereferencing the end
            // iterator.
            if (it == columns.end()) {
                ADD_FAILURE() << column << " is missing";
                continue;
            }
            // The set of database kinds that can carry this field. It is a set and not a single
            // kind, because one field may be stored in more than one way; membership is enough to
            // pass.
            const auto holds = Holds(f);
            // The message gives the kind found in the database, which the bare true or false of
            // the check would not show.
            EXPECT_TRUE(holds.count(it->second.Kind)) << column << " is " << KindName(it->second.Kind);
            // Read models are left out because their columns come from a statement, where NotNull
            // was never filled in. For a key of several columns each one is tested on its own, so
            // in TBL_FALTAS both CODIGO_CONTRATO and CODIGO must be NOT NULL.
            if (f.Props && f.Props->PK && !view) {
                EXPECT_TRUE(it->second.NotNull) << column << " is a key but may be NULL";
            }
        }
    }
}
