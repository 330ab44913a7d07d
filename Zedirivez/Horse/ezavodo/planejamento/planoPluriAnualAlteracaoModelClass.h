// An amendment of the multi-year plan as eZavodo receives it: a flat payload whose change items name
// the programme, action or indicator they belong to by code and carry their own update kind. Its date-typed
// fields travel as plain numbers (TEzavodoPayload). Totalizar sets every record count from the arrays.
#pragma once

#include "Zedirivez/Horse/ezavodo/EzavodoPayload.h"

// A changed action. The payload is flat, so codigoPrograma is what ties the action to its
// programme, where the plan nests it instead. naturezaPoliticaPublica is date-typed here but
// int32_t in the plan's TAcoesModelClass, so a value cannot be copied between the two without a
// conversion.
class TAlteracoesAcaoModelClass : public TModelBase {
    // No table stands behind this model or the others of this header: they exist to carry the
    // payload.
    NB_MODEL(TAlteracoesAcaoModelClass, NoTable())
    NB_FIELD(int32_t, codigoAcao, NoFlags)
    NB_FIELD(int32_t, codigoPrograma, NoFlags)
    NB_FIELD(int32_t, codigoUnidadeGestoraResponsavel, NoFlags)
    NB_FIELD(std::string, descricaoAcao, NoFlags)
    NB_FIELD(int32_t, funcao, NoFlags)
    NB_FIELD(std::string, iniciativa, NoFlags)
    NB_FIELD_AS(TDateTime, naturezaPoliticaPublica, NoFlags, fstDate)
    NB_FIELD(std::string, objetivoEspecificoAcao, NoFlags)
    NB_FIELD(std::string, produtoAcao, NoFlags)
    NB_FIELD(int32_t, subFuncao, NoFlags)
    NB_FIELD(int32_t, tipoAtualizacao, NoFlags)
    NB_FIELD(std::string, valorGlobalAcao, NoFlags)
};

// Carries neither an update kind nor the code of an action or programme, since a document belongs
// to the amendment as a whole.
class TAlteracoesDocumentosModelClass : public TModelBase {
    NB_MODEL(TAlteracoesDocumentosModelClass, NoTable())
    NB_FIELD(std::string, arquivo, NoFlags)
    NB_FIELD(std::string, nomeArquivo, NoFlags)
};

// A changed indicator, identified by codigoPrograma together with codigoIndicador. Its yearly
// indexes are not nested here but travel in alteracoesIndicadorProgramasPeriodo under the same two
// codes: indicator 7 of programme 12 with indexes for 2026 and 2027 is one item here and two
// there, and Totalizar reports 1 and 2.
class TAlteracoesIndicadorProgramasModelClass : public TModelBase {
    NB_MODEL(TAlteracoesIndicadorProgramasModelClass, NoTable())
    NB_FIELD(int32_t, codigoIndicador, NoFlags)
    NB_FIELD(int32_t, codigoPrograma, NoFlags)
    NB_FIELD(std::string, descricaoIndicador, NoFlags)
    NB_FIELD(std::string, fonteDados, NoFlags)
    NB_FIELD(std::string, formula, NoFlags)
    NB_FIELD(std::string, indiceAtual, NoFlags)
    NB_FIELD(std::string, notaComplementar, NoFlags)
    NB_FIELD(std::string, polaridade, NoFlags)
    NB_FIELD(std::string, responsavelApuracao, NoFlags)
    NB_FIELD(std::string, segmentacao, NoFlags)
    NB_FIELD(std::string, siglaIndicador, NoFlags)
    NB_FIELD(int32_t, tipoAtualizacao, NoFlags)
    NB_FIELD(std::string, unidadeMedida, NoFlags)
};

// One year's planned index of an indicator. Both codes must be repeated on each year, because no
// enclosing item supplies them as in the plan. tipoAtualizacao is date-typed here, while the
// indicator's own change declares it int32_t.
class TAlteracoesIndicadorProgramasPeriodoModelClass : public TModelBase {
    NB_MODEL(TAlteracoesIndicadorProgramasPeriodoModelClass, NoTable())
    NB_FIELD(int32_t, ano, NoFlags)
    NB_FIELD(int32_t, codigoIndicador, NoFlags)
    NB_FIELD(int32_t, codigoPrograma, NoFlags)
    NB_FIELD(std::string, indicePretendido, NoFlags)
    NB_FIELD_AS(TDateTime, tipoAtualizacao, NoFlags, fstDate)
};

// A changed physical target, tied to its action by codigoAcao; it carries no programme code. The
// yearly quantities are separate items of alteracoesPeriodoMetaFisicaAcao. The target values are
// text, so the model does no rounding on them, and tipoAtualizacao is date-typed.
class TAlteracoesMetaFisicaAcaoModelClass : public TModelBase {
    NB_MODEL(TAlteracoesMetaFisicaAcaoModelClass, NoTable())
    NB_FIELD(int32_t, codigoAcao, NoFlags)
    NB_FIELD(std::string, descricaoMeta, NoFlags)
    NB_FIELD(std::string, descricaoUnidadeMedida, NoFlags)
    NB_FIELD(std::string, metaCumulativa, NoFlags)
    NB_FIELD(std::string, metaFinalPretendida, NoFlags)
    NB_FIELD_AS(TDateTime, tipoAtualizacao, NoFlags, fstDate)
    NB_FIELD(int32_t, tipoMeta, NoFlags)
    NB_FIELD(std::string, valorInicialApurado, NoFlags)
};

// A theme marker of an action. It repeats anoInicioPPA beside the payload's own field of that
// name, and Totalizar does not compare the two. The count of these items is
// quantidadeRegistrosMarcadorMetasTransversal, whose name differs from the array's.
class TAlteracoesMetaTransversalModelClass : public TModelBase {
    NB_MODEL(TAlteracoesMetaTransversalModelClass, NoTable())
    NB_FIELD(int32_t, anoInicioPPA, NoFlags)
    NB_FIELD(int32_t, codigoAcao, NoFlags)
    NB_FIELD(std::string, marcador, NoFlags)
    NB_FIELD(int32_t, tipoAtualizacao, NoFlags)
};

// A sustainable-development goal linked to a programme. codigoPrograma takes the place of the
// nesting under TProgramasModelClass, so one goal serving two programmes needs two items.
class TAlteracoesObjetivosODSModelClass : public TModelBase {
    NB_MODEL(TAlteracoesObjetivosODSModelClass, NoTable())
    NB_FIELD(int32_t, codigoODS, NoFlags)
    NB_FIELD(int32_t, codigoPrograma, NoFlags)
    NB_FIELD(int32_t, tipoAtualizacao, NoFlags)
};

// One year of a physical target. The item holds codigoAcao but nothing that names a single target,
// so it is tied to the action as a whole. tipoAtualizacao is text here, a third type beside the
// int32_t and date-typed forms of the other items: check the item's own declaration before
// assigning it.
class TAlteracoesPeriodoMetaFisicaAcaoModelClass : public TModelBase {
    NB_MODEL(TAlteracoesPeriodoMetaFisicaAcaoModelClass, NoTable())
    NB_FIELD(int32_t, anoAcao, NoFlags)
    NB_FIELD(int32_t, anoInicioPPA, NoFlags)
    NB_FIELD(int32_t, codigoAcao, NoFlags)
    NB_FIELD(std::string, descricaoUnidadeMedida, NoFlags)
    NB_FIELD(std::string, quantidadeMeta, NoFlags)
    NB_FIELD(std::string, tipoAtualizacao, NoFlags)
    NB_FIELD(std::string, valorMeta, NoFlags)
};

// A changed programme, with its own fields and nothing below it: changes of its actions,
// indicators and goals go into their own arrays with this codigoPrograma. A change to an action
// alone therefore adds nothing here, and quantidadeRegistrosAlteracaoPrograma does not count it.
class TAlteracoesProgramasModelClass : public TModelBase {
    NB_MODEL(TAlteracoesProgramasModelClass, NoTable())
    NB_FIELD(int32_t, codigoPrograma, NoFlags)
    NB_FIELD(std::string, descricaoObjetivo, NoFlags)
    NB_FIELD(std::string, descricaoPrograma, NoFlags)
    NB_FIELD(std::string, indicativoFonteFinanciamentoFiscal, NoFlags)
    NB_FIELD(std::string, indicativoFonteFinanciamentoSeguridadeSocial, NoFlags)
    NB_FIELD(std::string, publicoAlvo, NoFlags)
    NB_FIELD_AS(TDateTime, tipoAtualizacao, NoFlags, fstDate)
    NB_FIELD(std::string, valorGlobalPrograma, NoFlags)
};

// A publication of the amendment, without an update kind. dataPublicacao is declared with fstDate
// and NoFlags, unlike the SuppressZero date of the plan's TPublicidadesModelClass, so the two
// classes are not interchangeable although their field names match.
class TAlteracoesPublicidadesModelClass : public TModelBase {
    NB_MODEL(TAlteracoesPublicidadesModelClass, NoTable())
    NB_FIELD_AS(TDateTime, dataPublicacao, NoFlags, fstDate)
    NB_FIELD(std::string, nomeVeiculoComunicacao, NoFlags)
    NB_FIELD(int32_t, numeroSequencial, NoFlags)
    NB_FIELD(int32_t, tipoMeioComunicacao, NoFlags)
    NB_FIELD(std::string, urlPublicidade, NoFlags)
    NB_FIELD(std::string, urlValida, NoFlags)
};

// The amendment itself. The counts are ordinary fields that a body can carry, so Totalizar has to
// run after the last change to the arrays and before the payload is sent. Count names do not
// follow array names closely: alteracoesPeriodoMetaFisicaAcao is counted in
// quantidadeRegistrosPeriodosMetasFisicasAcoes. A new array needs its own count field and its own
// line in Totalizar.
class TPlanoPluriAnualAlteracaoModelClass : public TModelBase {
    NB_MODEL(TPlanoPluriAnualAlteracaoModelClass, NoTable())
    NB_PAYLOAD_ARRAY(TAlteracoesAcaoModelClass, alteracoesAcao, alteracoesAcao, "alteracoesAcao")
    NB_PAYLOAD_ARRAY(TAlteracoesDocumentosModelClass, alteracoesDocumentos, alteracoesDocumentos, "alteracoesDocumentos")
    NB_PAYLOAD_ARRAY(TAlteracoesIndicadorProgramasModelClass, alteracoesIndicadorProgramas, alteracoesIndicadorProgramas, "alteracoesIndicadorProgramas")
    NB_PAYLOAD_ARRAY(TAlteracoesIndicadorProgramasPeriodoModelClass, alteracoesIndicadorProgramasPeriodo, alteracoesIndicadorProgramasPeriodo, "alteracoesIndicadorProgramasPeriodo")
    NB_PAYLOAD_ARRAY(TAlteracoesMetaFisicaAcaoModelClass, alteracoesMetaFisicaAcao, alteracoesMetaFisicaAcao, "alteracoesMetaFisicaAcao")
    NB_PAYLOAD_ARRAY(TAlteracoesMetaTransversalModelClass, alteracoesMetaTransversal, alteracoesMetaTransversal, "alteracoesMetaTransversal")
    NB_PAYLOAD_ARRAY(TAlteracoesObjetivosODSModelClass, alteracoesObjetivosODS, alteracoesObjetivosODS, "alteracoesObjetivosODS")
    NB_PAYLOAD_ARRAY(TAlteracoesPeriodoMetaFisicaAcaoModelClass, alteracoesPeriodoMetaFisicaAcao, alteracoesPeriodoMetaFisicaAcao, "alteracoesPeriodoMetaFisicaAcao")
    NB_PAYLOAD_ARRAY(TAlteracoesProgramasModelClass, alteracoesProgramas, alteracoesProgramas, "alteracoesProgramas")
    NB_PAYLOAD_ARRAY(TAlteracoesPublicidadesModelClass, alteracoesPublicidades, alteracoesPublicidades, "alteracoesPublicidades")
    NB_FIELD(int32_t, anoInicioPPA, NoFlags)
    NB_FIELD(std::string, descricaoEmenta, NoFlags)
    NB_FIELD(std::string, numeroTextoJuridico, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosAlteracaoAcao, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosAlteracaoDocumentos, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosAlteracaoMetaFisicaAcao, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosAlteracaoPrograma, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosAlteracaoPublicidades, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosAudiencia, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosIndicadorPrograma, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosIndicadorProgramaPeriodos, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosMarcadorMetasTransversal, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosObjetivosOds, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosPeriodosMetasFisicasAcoes, NoFlags)
    // Internal ids of the amending law: neither read nor sent.
    NB_FIELD(int32_t, id_lei, NotMarshalled)
    NB_FIELD(int32_t, ano_lei, NotMarshalled)

public:
    // Every record count from the arrays; the amendment has no hearings, so that count is 0.
    void Totalizar();
};
