// The annual budget law (LOA) of a management unit as eZavodo receives it: the law with its hearings,
// budget units, revenue estimates, projects and activities (with their breakdowns and theme markers),
// appropriations by source of funds, documents and publications. The JSON form is TEzavodoPayload's;
// Totalizar sets every record count from the arrays.
#pragma once

#include "Zedirivez/Horse/ezavodo/EzavodoPayload.h"

// One hearing on the law, an entry of audienciasArray. Its two dates carry SuppressZero, a flag
// that no text or number field here has.
class TLoaAudienciasModelClass : public TModelBase {
    NB_MODEL(TLoaAudienciasModelClass, NoTable())
    NB_FIELD(TDateTime, dataPrimeiraConvocacao, SuppressZero)
    NB_FIELD(TDateTime, dataAudiencia, SuppressZero)
    NB_FIELD(std::string, localAudiencia, NoFlags)
    NB_FIELD(int32_t, tipoMeioComunicacao, NoFlags)
    NB_FIELD(std::string, nomeVeiculoComunicacao, NoFlags)
};

// One budget unit of the law. Its codigoUnidadeOrcamentaria recurs in the revenue estimates and
// the appropriations as a plain number: there is no pointer between the entries, and Totalizar
// does not check that the codes agree.
class TUnidadesOrcamentariasModelClass : public TModelBase {
    NB_MODEL(TUnidadesOrcamentariasModelClass, NoTable())
    NB_FIELD(int32_t, codigoUnidadeGestora, NoFlags)
    NB_FIELD(int32_t, codigoUnidadeOrcamentaria, NoFlags)
    NB_FIELD(std::string, descricaoUnidadeOrcamentaria, NoFlags)
};

// One revenue estimate. valorOrcado is text while the codes are integers, so Totalizar counts
// these entries and computes no sum of their amounts.
class TPrevisaoReceitasModelClass : public TModelBase {
    NB_MODEL(TPrevisaoReceitasModelClass, NoTable())
    NB_FIELD(int32_t, codigoUnidadeOrcamentaria, NoFlags)
    NB_FIELD(int32_t, tipoDeducaoReceita, NoFlags)
    NB_FIELD(int32_t, codigoEspecificacaoReceita, NoFlags)
    NB_FIELD(int32_t, grupoDestinacaoRecursos, NoFlags)
    NB_FIELD(int32_t, especificacaoDestinacaoRecursos, NoFlags)
    NB_FIELD(std::string, valorOrcado, NoFlags)
};

// One breakdown of a project or activity. It hangs below its project and not below the law, so the
// law's count of breakdowns has to be gathered project by project.
class TDesdobramentoAcoesModelClass : public TModelBase {
    NB_MODEL(TDesdobramentoAcoesModelClass, NoTable())
    NB_FIELD(int32_t, codigoDesdobramentoAcao, NoFlags)
    NB_FIELD(std::string, descricaoDesdobramentoAcao, NoFlags)
    NB_FIELD(std::string, descricaoObjetivoDesdobramentoAcao, NoFlags)
    NB_FIELD(std::string, identificadorInterno, NoFlags)
    NB_FIELD(int32_t, tipoDesdobramentoAcao, NoFlags)
};

// One theme marker of a project. The single text has a class of its own, so the markers form an
// array of models like the others, and the law counts them across its projects.
class TLoaTemasTransversaisModelClass : public TModelBase {
    NB_MODEL(TLoaTemasTransversaisModelClass, NoTable())
    NB_FIELD(std::string, marcador, NoFlags)
};

// One project or activity, and the only array entry here that holds arrays itself. That second
// level is why Totalizar loops over the projects, while the other counts come straight from the
// law. A further array added here would need its own sum in that loop. codigoAcao and id_acao are
// separate numbers, and only the second is marked NotMarshalled.
class TProjetosAtividadesModelClass : public TModelBase {
    NB_MODEL(TProjetosAtividadesModelClass, NoTable())
    NB_FIELD(int32_t, codigoAcao, NoFlags)
    NB_FIELD(std::string, descricaoAcao, NoFlags)
    NB_FIELD(std::string, descricaoAtividades, NoFlags)
    NB_FIELD(std::string, descricaoProjetos, NoFlags)
    NB_PAYLOAD_ARRAY(TDesdobramentoAcoesModelClass, desdobramentoAcoesArray, desdobramentoAcoes, "desdobramentoAcoes")
    NB_FIELD(int32_t, funcao, NoFlags)
    NB_FIELD(std::string, iniciativaAcao, NoFlags)
    NB_FIELD(int32_t, naturezaPoliticaPublica, NoFlags)
    NB_FIELD(std::string, produtoAcao, NoFlags)
    NB_FIELD(int32_t, subFuncao, NoFlags)
    NB_PAYLOAD_ARRAY(TLoaTemasTransversaisModelClass, temasTransversaisArray, temasTransversais, "temasTransversais")
    NB_FIELD(std::string, valorAcao, NoFlags)
    // The client's own id of the action: read from "idAcao", never sent.
    NB_FIELD_JSON(int32_t, id_acao, NotMarshalled, "idAcao")
};

// One appropriation by source of funds. It names its unit and its action by number, through
// codigoUnidadeOrcamentaria and codigoAcao, and repeats the year in its own anoOrcamento.
// Totalizar neither copies the law's year into it nor compares the two, so each entry has to bring
// its own.
class TFontesRecursosModelClass : public TModelBase {
    NB_MODEL(TFontesRecursosModelClass, NoTable())
    NB_FIELD(int32_t, anoOrcamento, NoFlags)
    NB_FIELD(int32_t, tipoDotacao, NoFlags)
    NB_FIELD(int32_t, codigoUnidadeOrcamentaria, NoFlags)
    NB_FIELD(int32_t, codigoAcao, NoFlags)
    NB_FIELD(int32_t, categoriaEconomica, NoFlags)
    NB_FIELD(int32_t, grupoNaturezaDespesa, NoFlags)
    NB_FIELD(int32_t, modalidadeAplicacao, NoFlags)
    NB_FIELD(int32_t, elemento, NoFlags)
    NB_FIELD(int32_t, grupoDestinacaoRecursos, NoFlags)
    NB_FIELD(int32_t, especificacaoDestinacaoRecursos, NoFlags)
    NB_FIELD(std::string, valorOrcado, NoFlags)
};

// One document of the law, with both its name and arquivo held as text. The law's send is built
// with a document reader at hand, which throws when no reading function is set.
class TLoaDocumentosModelClass : public TModelBase {
    NB_MODEL(TLoaDocumentosModelClass, NoTable())
    NB_FIELD(std::string, nomeArquivo, NoFlags)
    NB_FIELD(std::string, arquivo, NoFlags)
};

// One publication of the law. numeroSequencial is an ordinary input field: Totalizar counts the
// publications but does not number them by their position.
class TLoaPublicidadesModelClass : public TModelBase {
    NB_MODEL(TLoaPublicidadesModelClass, NoTable())
    NB_FIELD(TDateTime, dataPublicacao, SuppressZero)
    NB_FIELD(std::string, nomeVeiculoComunicacao, NoFlags)
    NB_FIELD(int32_t, numeroSequencial, NoFlags)
    NB_FIELD(int32_t, tipoMeioComunicacao, NoFlags)
    NB_FIELD(std::string, urlPublicidade, NoFlags)
};

// The root of the payload. An array line such as projetosAtividadesArray is reached in code as the
// member FprojetosAtividadesArray, whose entries may be null, and through the counter
// qtdprojetosAtividades(). There are seven arrays but nine counts, since the markers and
// breakdowns lie one level down. The counts are ordinary fields, so values that came with the
// input stay until Totalizar overwrites them.
class TLeiOrcamentariaAnualModelClass : public TModelBase {
    // NoTable() sets this model apart from those bound to a database table with
    // Table(...).Matches(...). The class's Meta() is what the controller hands to the API
    // document, from which the definitions of the body and its arrays are drawn.
    NB_MODEL(TLeiOrcamentariaAnualModelClass, NoTable())
    NB_FIELD(std::string, numeroTextoJuridico, NoFlags)
    NB_FIELD(int32_t, anoOrcamento, NoFlags)
    NB_FIELD(std::string, descricaoEmenta, NoFlags)
    NB_FIELD(TDateTime, dataEnvioLegislativo, SuppressZero)
    NB_FIELD(std::string, numeroProtocoloLegislativo, NoFlags)
    NB_FIELD(TDateTime, dataDevolucaoLegislativo, SuppressZero)
    NB_PAYLOAD_ARRAY(TLoaAudienciasModelClass, audienciasArray, audiencias, "audiencias")
    NB_PAYLOAD_ARRAY(TUnidadesOrcamentariasModelClass, unidadesOrcamentariasArray, unidadesOrcamentarias, "unidadesOrcamentarias")
    NB_PAYLOAD_ARRAY(TPrevisaoReceitasModelClass, previsaoReceitasArray, previsaoReceitas, "previsaoReceitas")
    NB_PAYLOAD_ARRAY(TProjetosAtividadesModelClass, projetosAtividadesArray, projetosAtividades, "projetosAtividades")
    NB_PAYLOAD_ARRAY(TFontesRecursosModelClass, fontesRecursosArray, fontesRecursos, "fontesRecursos")
    NB_PAYLOAD_ARRAY(TLoaDocumentosModelClass, documentosArray, documentos, "documentos")
    NB_PAYLOAD_ARRAY(TLoaPublicidadesModelClass, publicidadesArray, publicidades, "publicidades")
    NB_FIELD(int32_t, quantidadeRegistrosAudiencia, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosDocumentos, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosFonteRecursos, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosPrevisaoReceita, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosProjetoAtividade, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosPublicidades, NoFlags)
    NB_FIELD(int32_t, quantidadeRegistrosUnidadeOrcamentaria, NoFlags)
    // eZavodo spells this key with a singular "Registro".
    NB_FIELD_JSON(int32_t, quantidadeRegistrosTemasTransversais, NoFlags, "quantidadeRegistroTemasTransversais")
    NB_FIELD(int32_t, quantidadeRegistrosDesdobramentoAcoes, NoFlags)
    NB_FIELD(std::string, valorAutorizadoCreditosSuplementares, NoFlags)
    // The client's own id of the law: read from "idLei", never sent.
    NB_FIELD_JSON(int32_t, id_lei, NotMarshalled, "idLei")

public:
    // Every record count from the arrays; a null project adds nothing to the marker and breakdown counts.
    void Totalizar();
};
