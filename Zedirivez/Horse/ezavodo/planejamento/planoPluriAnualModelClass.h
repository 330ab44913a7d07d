// The multi-year plan (PPA) of a management unit as eZavodo receives it: the plan with its hearings,
// documents, programmes (actions with their physical targets per year and theme markers, indicators with
// their planned index per year, sustainable-development goals) and publications. The JSON form is
// TEzavodoPayload's; Totalizar sets every record count from the arrays.
#pragma once

#include "Zedirivez/Horse/ezavodo/EzavodoPayload.h"

// A public hearing of the plan. Both dates carry SuppressZero, as do the other dates of this
// header. The item classes stand above the classes that own them because NB_PAYLOAD_ARRAY names
// them as types.
class TAudienciasModelClass : public TModelBase {
    NB_MODEL(TAudienciasModelClass, NoTable())
    NB_FIELD(TDateTime, dataAudiencia, SuppressZero)
    NB_FIELD(TDateTime, dataPrimeiraConvocacao, SuppressZero)
    NB_FIELD(std::string, localAudiencia, NoFlags)
    NB_FIELD(std::string, nomeVeiculoComunicacao, NoFlags)
    NB_FIELD(int32_t, tipoMeioComunicacao, NoFlags)
};

// A document attached to the plan as a whole. Documents have to be in the array before Totalizar
// runs, or quantidadeRegistrosDocumentos falls short of what is sent.
class TDocumentosModelClass : public TModelBase {
    NB_MODEL(TDocumentosModelClass, NoTable())
    NB_FIELD(std::string, arquivo, NoFlags)
    NB_FIELD(std::string, nomeArquivo, NoFlags)
};

// One year of a physical target, the deepest level of the plan: programme, action, target, year.
// It carries no codes, so its place in the nesting alone says which target it belongs to.
class TPeriodoMetaFisicaAcaoModelClass : public TModelBase {
    NB_MODEL(TPeriodoMetaFisicaAcaoModelClass, NoTable())
    NB_FIELD(int32_t, anoAcao, NoFlags)
    NB_FIELD(std::string, quantidadeMeta, NoFlags)
    NB_FIELD(std::string, valorMeta, NoFlags)
};

// A physical target of an action with its yearly quantities nested inside. A null target still
// adds one to quantidadeRegistrosMetasFisicasAcoes, but contributes no periods.
class TMetasFisicasAcoesModelClass : public TModelBase {
    NB_MODEL(TMetasFisicasAcoesModelClass, NoTable())
    NB_FIELD(std::string, descricaoMeta, NoFlags)
    NB_FIELD(std::string, descricaoUnidadeMedida, NoFlags)
    NB_FIELD(std::string, metaCumulativa, NoFlags)
    NB_FIELD(std::string, metaFinalPretendida, NoFlags)
    NB_PAYLOAD_ARRAY(TPeriodoMetaFisicaAcaoModelClass, periodoMetaFisicaAcao, periodoMetaFisicaAcao, "periodoMetaFisicaAcao")
    NB_FIELD(int32_t, tipoMeta, NoFlags)
    NB_FIELD(std::string, valorInicialApurado, NoFlags)
};

// A theme marker, which belongs to the action whose array holds it; the same marker on two actions
// counts twice.
class TTemasTransversaisModelClass : public TModelBase {
    NB_MODEL(TTemasTransversaisModelClass, NoTable())
    NB_FIELD(std::string, marcador, NoFlags)
};

// An action of a programme. It has no codigoPrograma, since the programme whose array holds it is
// its owner: moving the item to another programme changes what it belongs to. Its targets and
// markers hang below it, so Totalizar skips both when the action is null.
class TAcoesModelClass : public TModelBase {
    NB_MODEL(TAcoesModelClass, NoTable())
    NB_FIELD(int32_t, codigoAcao, NoFlags)
    NB_FIELD(int32_t, codigoUnidadeGestoraResponsavel, NoFlags)
    NB_FIELD(std::string, descricaoAcao, NoFlags)
    NB_FIELD(int32_t, funcao, NoFlags)
    NB_FIELD(std::string, iniciativa, NoFlags)
    NB_PAYLOAD_ARRAY(TMetasFisicasAcoesModelClass, metasFisicasAcoes, metasFisicasAcoes, "metasFisicasAcoes")
    NB_FIELD(int32_t, naturezaPoliticaPublica, NoFlags)
    NB_FIELD(std::string, objetivoEspecificoAcao, NoFlags)
    NB_FIELD(std::string, produtoAcao, NoFlags)
    NB_FIELD(int32_t, subFuncao, NoFlags)
    NB_PAYLOAD_ARRAY(TTemasTransversaisModelClass, temasTransversais, temasTransversais, "temasTransversais")
    NB_FIELD(std::string, valorGlobalAcao, NoFlags)
    // The client's own id of the action: read from "idAcao", never sent.
    NB_FIELD_JSON(int32_t, id_acao, NotMarshalled, "idAcao")
};

// The planned index for one year. The indicator and programme codes that the amendment repeats on
// each year come here from the enclosing items.
class TIndicadorProgramaPeriodoModelClass : public TModelBase {
    NB_MODEL(TIndicadorProgramaPeriodoModelClass, NoTable())
    NB_FIELD(int32_t, ano, NoFlags)
    NB_FIELD(std::string, indicePretendido, NoFlags)
};

// An indicator of a programme with its planned index per year. Two indicators with 4 years each
// count as 2 in quantidadeRegistrosIndicadorPrograma and as 8 in
// quantidadeRegistrosIndicadorProgramaPeriodos.
class TIndicadorProgramasModelClass : public TModelBase {
    NB_MODEL(TIndicadorProgramasModelClass, NoTable())
    NB_FIELD(int32_t, codigoIndicador, NoFlags)
    NB_FIELD(std::string, descricaoIndicador, NoFlags)
    NB_FIELD(std::string, fonteDados, NoFlags)
    NB_FIELD(std::string, formula, NoFlags)
    NB_PAYLOAD_ARRAY(TIndicadorProgramaPeriodoModelClass, indicadorProgramaPeriodo, indicadorProgramaPeriodo, "indicadorProgramaPeriodo")
    NB_FIELD(std::string, indiceAtual, NoFlags)
    NB_FIELD(std::string, notaComplementar, NoFlags)
    NB_FIELD(std::string, polaridade, NoFlags)
    NB_FIELD(std::string, responsavelApuracao, NoFlags)
    NB_FIELD(std::string, segmentacao, NoFlags)
    NB_FIELD(std::string, siglaIndicador, NoFlags)
    NB_FIELD(std::string, unidadeMedida, NoFlags)
};

// A goal of the programme whose array holds it. The sum is of links, not of distinct goals: goal 4
// under two programmes counts 2.
class TObjetivosODSModelClass : public TModelBase {
    NB_MODEL(TObjetivosODSModelClass, NoTable())
    NB_FIELD(int32_t, codigoODS, NoFlags)
};

// A programme, the branching point of the plan: actions, indicators and goals are separate arrays
// below it, and Totalizar sums each of them across programmes. An array added here, or in a class
// below, needs a count field in TPlanoPluriAnualModelClass and a line in that walk.
class TProgramasModelClass : public TModelBase {
    NB_MODEL(TProgramasModelClass, NoTable())
    NB_PAYLOAD_ARRAY(TAcoesModelClass, acoes, acoes, "acoes")
    NB_FIELD(int32_t, codigoPrograma, NoFlags)
    NB_FIELD(std::string, descricaoObjetivo, NoFlags)
    NB_FIELD(std::string, descricaoPrograma, NoFlags)
    NB_PAYLOAD_ARRAY(TIndicadorProgramasModelClass, indicadorProgramas, indicadorProgramas, "indicadorProgramas")
    NB_FIELD(std::string, indicativoFonteFinanciamentoFiscal, NoFlags)
    NB_FIELD(std::string, indicativoFonteFinanciamentoSeguridadeSocial, NoFlags)
    NB_PAYLOAD_ARRAY(TObjetivosODSModelClass, objetivosODS, objetivosODS, "objetivosODS")
    NB_FIELD(std::string, publicoAlvo, NoFlags)
    NB_FIELD(std::string, valorGlobalPrograma, NoFlags)
};

// A publication of the plan. It is a top-level item, so its count is simply the size of the array.
// dataPublicacao carries SuppressZero, which the amendment's counterpart does not.
class TPublicidadesModelClass : public TModelBase {
    NB_MODEL(TPublicidadesModelClass, NoTable())
    NB_FIELD(TDateTime, dataPublicacao, SuppressZero)
    NB_FIELD(std::string, nomeVeiculoComunicacao, NoFlags)
    NB_FIELD(int32_t, numeroSequencial, NoFlags)
    NB_FIELD(int32_t, tipoMeioComunicacao, NoFlags)
    NB_FIELD(std::string, urlPublicidade, NoFlags)
    NB_FIELD(std::string, urlValida, NoFlags)
};

// The root of the plan. The count fields are not kept in step with the arrays: after an item is
// added or removed at any depth they stay stale until Totalizar runs again, so it belongs after
// the last change and before the payload is sent. Only this class holds counts; the nested classes
// have none of their own.
class TPlanoPluriAnualModelClass : public TModelBase {
    NB_MODEL(TPlanoPluriAnualModelClass, NoTable())
    NB_FIELD(int32_t, anoFimPPA, NoFlags)
    NB_FIELD(int32_t, anoInicioPPA, NoFlags)
    NB_PAYLOAD_ARRAY(TAudienciasModelClass, audiencias, audiencias, "audiencias")
    NB_FIELD(TDateTime, dataDevolucaoExecutivo, SuppressZero)
    NB_FIELD(TDateTime, dataEnvioLegislativo, SuppressZero)
    NB_FIELD(std::string, descricaoEmenta, NoFlags)
    NB_PAYLOAD_ARRAY(TDocumentosModelClass, documentos, documentos, "documentos")
    NB_FIELD(std::string, numeroProtocoloLegislativo, NoFlags)
    NB_FIELD(std::string, numeroTextoJuridico, NoFlags)
    NB_PAYLOAD_ARRAY(TProgramasModelClass, programas, programas, "programas")
    NB_PAYLOAD_ARRAY(TPublicidadesModelClass, publicidades, publicidades, "publicidades")
    NB_FIELD(int32_t, quantidadeRegistrosAcoes, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosAudiencia, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosDocumentos, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosMetasFisicasAcoes, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosPeriodosMetasFisicasAcoes, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosPrograma, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosPublicidades, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosTemasTransversais, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosObjetivosOds, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosIndicadorProgramaPeriodos, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosIndicadorPrograma, NoFlags)

public:
    // Every record count from the arrays, whatever the body carried; a null item counts in its own array
    // and adds nothing below it.
    void Totalizar();
};
