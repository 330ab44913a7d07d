// An admission by contract as eZavodo receives it (the penalty indicator goes under its long key).
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

// Gathers the act, the position, the contract's end, the work card, the exam registration and the
// personal declarations into one flat object, with no child arrays, totals or version flags, so
// both eZavodo versions get the same keys. It overlaps largely with TIngressoEstatutarioDTO_Model
// but shares no base with it beyond TAtosPessoalModelEx, so a change to a field they have in
// common has to be made in each model.
class TIngressoContratoDTO_Model : public TAtosPessoalModelEx {
    // Several keys differ from the statutory model's for like data: "codigoCargoEmpregoFuncao"
    // against "codigoCargo", "numeroAto" against "numero", "escolaridade" against
    // "tipoEscolaridade", "quantidadeCargaHoraria" against "qtdCargaHoraria". The workload and
    // valorVencimento are strings, so their number format is settled before they reach this model.
    // numeroInscricaoAprovado is a string too, which keeps leading zeros: "00123" stays "00123".
    NB_MODEL_EXTENDS(TIngressoContratoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, codigoCargoEmpregoFuncao, NoFlags, "codigoCargoEmpregoFuncao")
    NB_FIELD_JSON(int32_t, codigoEsferaCargoAcumulado, NoFlags, "codigoEsferaCargoAcumulado")
    NB_FIELD_DATE(dataAto, NoFlags, "dataAto")
    NB_FIELD_DATE(dataDecisaoJudicial, NoFlags, "dataDecisaoJudicial")
    NB_FIELD_DATE(dataDeclaracaoBens, NoFlags, "dataDeclaracaoBens")
    NB_FIELD_DATE(dataFimContrato, NoFlags, "dataFimContrato")
    NB_FIELD_DATE(dataInicioVigenciaAto, NoFlags, "dataInicioVigenciaAto")
    NB_FIELD_DATE(dataInicioVigenciaCargoEmprego, NoFlags, "dataInicioVigenciaCargoEmprego")
    NB_FIELD_DATE(dataLaudoSaude, NoFlags, "dataLaudoSaude")
    NB_FIELD_DATE(dataPublicacaoAto, NoFlags, "dataPublicacaoAto")
    NB_FIELD_JSON(std::string, descricaoFundamentoLegal, NoFlags, "descricaoFundamentoLegal")
    NB_FIELD_JSON(std::string, descricaoHabilitacao, NoFlags, "descricaoHabilitacao")
    NB_FIELD_JSON(std::string, descricaoLotacao, NoFlags, "descricaoLotacao")
    NB_FIELD_JSON(int32_t, escolaridade, NoFlags, "escolaridade")
    NB_FIELD_JSON(std::string, indicativoAcumulacaoCargo, NoFlags, "indicativoAcumulacaoCargo")
    NB_FIELD_JSON(std::string, indicativoAptidao, NoFlags, "indicativoAptidao")
    NB_FIELD_JSON(std::string, indicativoPenalidadeDisciplinar, NoFlags, "indicativoPenalidadeDisciplinaresExercicioFuncaoPublica")
    NB_FIELD_JSON(std::string, indicativoQuitacaoEleitoral, NoFlags, "indicativoQuitacaoEleitoral")
    NB_FIELD_JSON(std::string, nomeCargoAcumulado, NoFlags, "nomeCargoAcumulado")
    NB_FIELD_JSON(std::string, numeroAto, NoFlags, "numeroAto")
    NB_FIELD_JSON(std::string, numeroCarteiraTrabalho, NoFlags, "numeroCarteiraTrabalho")
    NB_FIELD_JSON(std::string, numeroDecisaoJudicial, NoFlags, "numeroDecisaoJudicial")
    NB_FIELD_JSON(std::string, numeroEdital, NoFlags, "numeroEdital")
    NB_FIELD_JSON(std::string, numeroInscricaoAprovado, NoFlags, "numeroInscricaoAprovado")
    NB_FIELD_JSON(std::string, numeroMatricula, NoFlags, "numeroMatricula")
    NB_FIELD_JSON(std::string, quantidadeCargaHoraria, NoFlags, "quantidadeCargaHoraria")
    NB_FIELD_JSON(std::string, serieCarteiraTrabalho, NoFlags, "serieCarteiraTrabalho")
    NB_FIELD_JSON(int32_t, tipoAto, NoFlags, "tipoAto")
    NB_FIELD_JSON(int32_t, tipoCargaHoraria, NoFlags, "tipoCargaHoraria")
    NB_FIELD_JSON(int32_t, tipoQuadro, NoFlags, "tipoQuadro")
    NB_FIELD_JSON(std::string, valorVencimento, NoFlags, "valorVencimento")
};
