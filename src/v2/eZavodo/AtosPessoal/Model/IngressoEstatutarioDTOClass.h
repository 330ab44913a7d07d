// A statutory admission as eZavodo receives it.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/ModelClass.h"

// Describes the admission in one flat object: the act and its publication, the position, the dates
// of taking office and of starting work, the exam registration and the personal declarations. It
// has no child arrays or totals, and no field is tied to an eZavodo version. dataPosse and
// dataEfetivoExercicio exist here and not in the contract model, which has dataFimContrato, the
// work card fields and valorVencimento instead.
class TIngressoEstatutarioDTO_Model : public TAtosPessoalModelEx {
    // numeroInscricaoAprovado is an int32_t here but a string in TIngressoContratoDTO_Model, so a
    // registration "00123" can only be held as 123 and one with letters does not fit. The penalty
    // indicator's key equals its field name, unlike the contract's longer key. qtdCargaHoraria is
    // text, while its companion tipoCargaHoraria is a whole-number code.
    NB_MODEL_EXTENDS(TIngressoEstatutarioDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, codigoCargo, NoFlags, "codigoCargo")
    NB_FIELD_JSON(int32_t, codigoEsferaCargoAcumulado, NoFlags, "codigoEsferaCargoAcumulado")
    NB_FIELD_DATE(dataAto, NoFlags, "dataAto")
    NB_FIELD_DATE(dataDecisaoJudicial, NoFlags, "dataDecisaoJudicial")
    NB_FIELD_DATE(dataDeclaracaoBens, NoFlags, "dataDeclaracaoBens")
    NB_FIELD_DATE(dataEfetivoExercicio, NoFlags, "dataEfetivoExercicio")
    NB_FIELD_DATE(dataInicioVigencia, NoFlags, "dataInicioVigencia")
    NB_FIELD_DATE(dataInicioVigenciaCargo, NoFlags, "dataInicioVigenciaCargo")
    NB_FIELD_DATE(dataLaudoSaude, NoFlags, "dataLaudoSaude")
    NB_FIELD_DATE(dataPosse, NoFlags, "dataPosse")
    NB_FIELD_DATE(dataPublicacao, NoFlags, "dataPublicacao")
    NB_FIELD_JSON(std::string, descricaoHabilitacao, NoFlags, "descricaoHabilitacao")
    NB_FIELD_JSON(std::string, descricaoLotacao, NoFlags, "descricaoLotacao")
    NB_FIELD_JSON(std::string, indicativoAcumulacaoCargo, NoFlags, "indicativoAcumulacaoCargo")
    NB_FIELD_JSON(std::string, indicativoAptidao, NoFlags, "indicativoAptidao")
    NB_FIELD_JSON(std::string, indicativoPenalidadeDisciplinar, NoFlags, "indicativoPenalidadeDisciplinar")
    NB_FIELD_JSON(std::string, indicativoQuitacaoEleitoral, NoFlags, "indicativoQuitacaoEleitoral")
    NB_FIELD_JSON(std::string, nomeCargoAcumulado, NoFlags, "nomeCargoAcumulado")
    NB_FIELD_JSON(std::string, numero, NoFlags, "numero")
    NB_FIELD_JSON(std::string, numeroDecisaoJudicial, NoFlags, "numeroDecisaoJudicial")
    NB_FIELD_JSON(std::string, numeroEdital, NoFlags, "numeroEdital")
    NB_FIELD_JSON(int32_t, numeroInscricaoAprovado, NoFlags, "numeroInscricaoAprovado")
    NB_FIELD_JSON(std::string, numeroMatricula, NoFlags, "numeroMatricula")
    NB_FIELD_JSON(std::string, qtdCargaHoraria, NoFlags, "qtdCargaHoraria")
    NB_FIELD_JSON(int32_t, tipoAto, NoFlags, "tipoAto")
    NB_FIELD_JSON(int32_t, tipoCargaHoraria, NoFlags, "tipoCargaHoraria")
    NB_FIELD_JSON(int32_t, tipoEscolaridade, NoFlags, "tipoEscolaridade")
    NB_FIELD_JSON(int32_t, tipoQuadro, NoFlags, "tipoQuadro")
};
