// A pension grant as eZavodo receives it: the act, the servant who left it, the beneficiaries and the
// concession documents, earnings and service times with their counts.
#pragma once

#include "src/v2/eZavodo/AtosPessoal/Model/BeneficiarioDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/DocumentoConcessaoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/ProventoDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/TempoServicoDTOClass.h"

class TPensaoDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TPensaoDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(int32_t, codigoAcumuloCargo, NoFlags, "codigoAcumuloCargo")
    NB_FIELD_JSON(int32_t, codigoEstadoCivil, NoFlags, "codigoEstadoCivil")
    NB_FIELD_JSON(int32_t, codigoTipoAtoPessoal, NoFlags, "codigoTipoAtoPessoal")
    NB_FIELD_JSON(int32_t, codigoTipoProcessoJudicial, NoFlags, "codigoTipoProcessoJudicial")
    NB_FIELD_JSON(int32_t, codigoUnidadeGestora, NoFlags, "codigoUnidadeGestora")
    NB_FIELD_DATE(dataAtoPessoal, NoFlags, "dataAtoPessoal")
    NB_FIELD_DATE(dataCertidaoObito, NoFlags, "dataCertidaoObito")
    NB_FIELD_DATE(dataInicioVigenciaAtoPessoal, NoFlags, "dataInicioVigenciaAtoPessoal")
    NB_FIELD_DATE(dataObito, NoFlags, "dataObito")
    NB_FIELD_DATE(dataPublicacaoAtoPessoal, NoFlags, "dataPublicacaoAtoPessoal")
    NB_FIELD_JSON(std::string, descricaoCargo, NoFlags, "descricaoCargo")
    NB_FIELD_JSON(std::string, descricaoComarca, NoFlags, "descricaoComarca")
    NB_FIELD_JSON(std::string, descricaoFundamentoLegal, NoFlags, "descricaoFundamentoLegal")
    NB_FIELD_JSON(std::string, descricaoGrupoNivelRefCargo, NoFlags, "descricaoGrupoNivelReferenciaCargo")
    NB_FIELD_JSON(std::string, descricaoLotacao, NoFlags, "descricaoLotacao")
    NB_FIELD_JSON(std::string, indicativoAcumuloCargo, NoFlags, "indicativoAcumuloCargo")
    NB_FIELD_JSON(std::string, indicativoParecerControle, NoFlags, "indicativoParecerControleInterno")
    NB_FIELD_JSON(std::string, indicativoProcessoJudicial, NoFlags, "indicativoProcessoJudicial")
    NB_FIELD_JSON(std::string, indicativoServidorAtivo, NoFlags, "indicativoServidorAtivo")
    NB_FIELD_JSON(std::string, numeroAtoPessoal, NoFlags, "numeroAtoPessoal")
    NB_FIELD_JSON(std::string, numeroCertidao, NoFlags, "numeroCertidao")
    NB_FIELD_JSON(std::string, numeroCpf, NoFlags, "numeroCpf")
    NB_FIELD_JSON(std::string, numeroMatricula, NoFlags, "numeroMatricula")
    NB_FIELD_JSON(std::string, numeroProcessoAposentadoria, NoFlags, "numeroProcessoAposentadoria")
    NB_FIELD_JSON(std::string, numeroProcessoJudicial, NoFlags, "numeroProcessoJudicial")
    NB_FIELD_JSON(std::string, valorPensao, NoFlags, "valorPensao")
    NB_FIELD_JSON(int32_t, qtdeRegistrosBeneficiarios, NoFlags, "quantidadeRegistrosBeneficiarios")
    NB_FIELD_JSON(int32_t, qtdeRegistrosDocumentos, NoFlags, "quantidadeRegistrosDocumentos")
    NB_FIELD_JSON(int32_t, qtdeRegistrosProventos, NoFlags, "quantidadeRegistrosProventos")
    NB_FIELD_JSON(int32_t, qtdeRegistrosTempoServico, NoFlags, "quantidadeRegistrosTempoServico")
    NB_CHILDREN(TBeneficiarioDTO_Model, BeneficiarioDTO_Array, NoFlags, "beneficiarios", "FqtdeRegistrosBeneficiarios")
    NB_CHILDREN(TDocumentoConcessaoDTO_Model, DocumentoConcessaoDTO_Array, NoFlags, "documentos", "FqtdeRegistrosDocumentos")
    NB_CHILDREN(TProventoDTO_Model, ProventoDTO_Array, NoFlags, "proventos", "FqtdeRegistrosProventos")
    NB_CHILDREN(TTempoServicoDTO_Model, TempoServicoDTO_Array, NoFlags, "temposServico", "FqtdeRegistrosTempoServico")
};
