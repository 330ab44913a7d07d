/*
 * Turns incoming bodies and route values into request descriptions for eZavodo, and its answers
 * into models; nothing is sent from here. The planning sends that carry documents share one
 * sequence: null documents are refused, missing contents are read, the model is totalled, and only
 * then is it converted to JSON. The version rules then trim that JSON or change the end point, and
 * the text is written last. The general-service methods put encoded values straight into the end
 * point. No state is kept between calls, but the planning sends change the model they are given.
 */
#include "Zedirivez/Horse/ezavodo/EzavodoRequests.h"

#include "Zedirivez/Horse/ezavodo/planejamento/MetasFisicasRealizadasModelClass.h"
#include "Zedirivez/Horse/ezavodo/planejamento/leiOrcamentariaAnualModelClass.h"
#include "Zedirivez/Horse/ezavodo/planejamento/planoPluriAnualAlteracaoModelClass.h"
#include "Zedirivez/Horse/ezavodo/planejamento/planoPluriAnualModelClass.h"
#include "Zedirivez/Horse/ezavodo/servicosGerais/servicosGeraisModels.h"

#include "platform/text/TextUtil.h"

#include <stdexcept>

using json = nlohmann::ordered_json;

namespace {

// Every byte up to the space counts as blank, so "", " " and "\r\n\t" are blank. The loop variable
// is unsigned because the bytes of accented UTF-8 letters could be negative as plain char and
// would then pass for blanks.
bool Blank(const std::string& AText) {
    for (unsigned char c : AText)
        if (c > ' ') return false;
    return true;
}

TRecSendRequest Post(const std::string& AEndPoint) {
    TRecSendRequest request;
    request.New();
    request.TipoRequisicao = TTipoRequisicao::trPost;
    request.EndPoint = AEndPoint;
    return request;
}

// The caller chooses the closing slash: an end point that ends in a query value needs false, or
// the slash would be added to that value.
TRecSendRequest Get(const std::string& AEndPoint, bool ATerminarComBarra) {
    TRecSendRequest request;
    request.New();
    request.TipoRequisicao = TTipoRequisicao::trGet;
    request.EndPoint = AEndPoint;
    request.TerminarComBarra = ATerminarComBarra;
    return request;
}

// Fills the documents without contents from the repository and sends them under the last part of
// their name; a document that came with its contents is sent as it came.
template <class TDocs>
void ReadDocuments(TDocs& ADocs, const TDocumentReader& AReader) {
    for (auto& doc : ADocs) {
        // The null test only protects the loop; the callers have already refused null items with a
        // message that names the position.
        if (!doc || !doc->Farquivo.empty()) continue;
        // A missing reader matters only once a document really needs reading, so a model whose
        // documents all bring their contents passes without one.
        if (!AReader) throw std::runtime_error("O Arquivo informado não é válido");
        // Read before the name is shortened, because the reader needs the name with its folders.
        // If a later document fails, the earlier ones stay filled in the model.
        doc->Farquivo = AReader(doc->FnomeArquivo);
        doc->FnomeArquivo = TEzavodoPayload::FileNamePart(doc->FnomeArquivo);
    }
}

// A document item that is null cannot be read from the repository: the body is refused.
template <class TDocs>
void RefuseNullDocuments(const TDocs& ADocs, const char* AArray) {
    // The index in the message counts from zero: a null second item of "documentos" gives
    // "documentos[1]: item sem dados".
    for (size_t i = 0; i < ADocs.size(); ++i)
        if (!ADocs[i]) throw std::runtime_error(std::string(AArray) + "[" + std::to_string(i) + "]: item sem dados");
}

// The version is matched with both slashes, so "/x/v2/y" holds "/v2/" but a path that ends in
// "/v2" does not. An empty path matches no version.
bool Has(const std::string& APath, const char* AVersion) { return APath.find(AVersion) != std::string::npos; }

}  // namespace

void TEzavodoRequests::ReadPlanningBody(TModelBase& AModel, const std::string& ABody) {
    // Parsing with exceptions off gives a discarded value for bad text, so an empty body and
    // broken JSON end in the same message below instead of the parser's own.
    json parsed = json::parse(ABody, nullptr, false);
    if (Blank(ABody) || parsed.is_discarded()) throw std::runtime_error("Dados invalidos.");
    TEzavodoPayload::FromJson(AModel, parsed);
}

void TEzavodoRequests::ReadCancelBody(TCancelarPorCodigoRegistroInformacaoBody& AModel, const std::string& ABody) {
    json parsed = json::parse(ABody, nullptr, false);
    if (Blank(ABody) || parsed.is_discarded()) throw std::runtime_error("Dados do Body não informados.");
    TEzavodoPayload::FromJson(AModel, parsed);
    // Checked after the conversion, on the model's fields, so a value made only of spaces is
    // refused like an empty one.
    if (Blank(AModel.FcodigoRegistro) || Blank(AModel.Fjustificativa))
        throw std::runtime_error("o Código do Registro e a justificativa são obrigatórios");
}

TRecSendRequest TEzavodoRequests::PlanoPluriAnual(TPlanoPluriAnualModelClass& AModel, const std::string& APath,
                                                  const TDocumentReader& AReader) {
    // Stays outside the try block, so that its message about the null item is not replaced by the
    // one about the PDF.
    RefuseNullDocuments(AModel.Fdocumentos, "documentos");
    try {
        ReadDocuments(AModel.Fdocumentos, AReader);
    } catch (const std::exception&) {
        // Whatever made the reading fail, the caller sees only the number of the law; the original
        // reason is dropped here.
        throw std::runtime_error("Arquivo PDF não encontrado para a Lei " + AModel.FnumeroTextoJuridico);
    }
    // Must come before ToJson, since the counts are taken into the body from the model.
    AModel.Totalizar();
    TRecSendRequest request = Post("planejamento/planoplurianual/enviar");
    json body = TEzavodoPayload::ToJson(AModel);
    // A "/v2/" path sends a trimmed body to the end point without a prefix, and a "/v3/" path
    // sends the full body to the "v2/" one. A path with neither sends the full body to the end
    // point without a prefix. Only the JSON is trimmed; the model keeps its values.
    if (Has(APath, "/v2/")) {
        TEzavodoPayload::RemoveKeys(body, {"quantidadeRegistrosObjetivosOds", "quantidadeRegistrosIndicadorPrograma",
                                           "quantidadeRegistrosIndicadorProgramaPeriodos"});
        TEzavodoPayload::RemoveItemKeys(body, "programas", {"publicoAlvo", "objetivosODS", "indicadorProgramas"});
    }
    if (Has(APath, "/v3/")) request.EndPoint = "v2/planejamento/planoplurianual/enviar";
    request.Body = TEzavodoPayload::Write(body);
    return request;
}

TRecSendRequest TEzavodoRequests::PlanoPluriAnualAlteracao(TPlanoPluriAnualAlteracaoModelClass& AModel,
                                                           const std::string& APath, const TDocumentReader& AReader) {
    RefuseNullDocuments(AModel.FalteracoesDocumentos, "alteracoesDocumentos");
    // Unlike in PlanoPluriAnual, a reading failure reaches the caller with its own message.
    ReadDocuments(AModel.FalteracoesDocumentos, AReader);
    AModel.Totalizar();
    TRecSendRequest request = Post("planejamento/alteracaoplanoplurianual/enviar");
    json body = TEzavodoPayload::ToJson(AModel);
    if (Has(APath, "/v2/")) {
        // The arrays of indicators, periods and objectives go together with their counts; removing
        // an array but leaving its count would announce records that the body does not hold.
        TEzavodoPayload::RemoveKeys(body, {"alteracoesIndicadorProgramas", "quantidadeRegistrosIndicadorPrograma",
                                           "alteracoesIndicadorProgramasPeriodo",
                                           "quantidadeRegistrosIndicadorProgramaPeriodos", "alteracoesObjetivosODS",
                                           "quantidadeRegistrosObjetivosOds"});
        TEzavodoPayload::RemoveItemKeys(body, "alteracoesProgramas", {"publicoAlvo"});
    }
    if (Has(APath, "/v3/")) request.EndPoint = "v2/planejamento/alteracaoplanoplurianual/enviar";
    request.Body = TEzavodoPayload::Write(body);
    return request;
}

// There are no documents and no version rule here, so the method takes neither a reader nor a
// path: the same body and end point serve every caller.
TRecSendRequest TEzavodoRequests::MetasFisicasRealizadas(TMetasFisicasRealizadasModel& AModel) {
    AModel.Totalizar();
    TRecSendRequest request = Post("planejamento/metafisicarealizada/enviar");
    request.Body = TEzavodoPayload::Write(TEzavodoPayload::ToJson(AModel));
    return request;
}

TRecSendRequest TEzavodoRequests::LeiOrcamentariaAnual(TLeiOrcamentariaAnualModelClass& AModel, const std::string& APath,
                                                       const TDocumentReader& AReader) {
    // The model's field is FdocumentosArray, but the message says "documentos".
    RefuseNullDocuments(AModel.FdocumentosArray, "documentos");
    ReadDocuments(AModel.FdocumentosArray, AReader);
    AModel.Totalizar();
    TRecSendRequest request = Post("planejamento/leiorcamentariaanual/enviar");
    json body = TEzavodoPayload::ToJson(AModel);
    if (Has(APath, "/v2/")) {
        TEzavodoPayload::RemoveKeys(body, {"quantidadeRegistrosDesdobramentoAcoes", "valorAutorizadoCreditosSuplementares"});
        // RemoveItemKeys works inside the items of "projetosAtividades", while RemoveKeys above
        // works on the top level of the body.
        TEzavodoPayload::RemoveItemKeys(body, "projetosAtividades",
                                        {"desdobramentoAcoes", "descricaoAcao", "iniciativaAcao", "produtoAcao", "valorAcao"});
    }
    if (Has(APath, "/v3/")) request.EndPoint = "v2/planejamento/leiorcamentariaanual/enviar";
    request.Body = TEzavodoPayload::Write(body);
    return request;
}

TRecSendRequest TEzavodoRequests::AssuntoCampos(const std::string& ACodigoInformacao) {
    return Get("/servicosGerais/assunto/" + platform::text::PercentEncode(ACodigoInformacao) + "/campos", true);
}

TRecSendRequest TEzavodoRequests::CancelarEnvioParcial(const std::string& AChavePacote) {
    TRecSendRequest request =
        Post("/servicosGerais/cancelarEnvioParcial?chavePacote=" + platform::text::PercentEncode(AChavePacote));
    // The end point already ends in the query value, so no slash may follow it. The request
    // carries no body of its own.
    request.TerminarComBarra = false;
    return request;
}

// The unit travels in the query and the record code with its justification in the body. Neither is
// checked here: ReadCancelBody is what refuses blank fields.
TRecSendRequest TEzavodoRequests::CancelarPorCodigoRegistroInformacao(const std::string& ACodigoUG,
                                                                      const TCancelarPorCodigoRegistroInformacaoBody& ABody) {
    TRecSendRequest request = Post("/servicosGerais/cancelarPorCodigoRegistroInformacao?identificadorUnidadeGestora=" +
                                   platform::text::PercentEncode(ACodigoUG));
    request.TerminarComBarra = false;
    request.Body = TEzavodoPayload::Write(TEzavodoPayload::ToJson(ABody));
    return request;
}

TRecSendRequest TEzavodoRequests::ConsultarPorCodigoRegistroInformacao(const std::string& ACodigoRegistroInformacao) {
    return Get("/servicosGerais/consultarPorCodigoRegistroInformacao?codigoRegistroInformacao=" +
                   platform::text::PercentEncode(ACodigoRegistroInformacao),
               false);
}

TRecSendRequest TEzavodoRequests::ConsultarPorCodigoRegistroInformacaoGeral(const std::string& ACodigoRegistroInformacao) {
    return Get("/servicosGerais/consultarPorCodigoRegistroInformacaoGeral?codigoRegistroInformacao=" +
                   platform::text::PercentEncode(ACodigoRegistroInformacao),
               false);
}

// The end date comes first, in the parameters as in the query. Both are plain strings, so swapped
// arguments would compile and ask for a reversed period.
TRecSendRequest TEzavodoRequests::ConsultarPorData(const std::string& ADataFim, const std::string& ADataInicio) {
    return Get("servicosGerais/consultarPorData?dataFim=" + platform::text::PercentEncode(ADataFim) +
                   "&dataInicio=" + platform::text::PercentEncode(ADataInicio),
               false);
}

// ---- answers of the general services ----------------------------------------------------------------

TRetornoConsultaModel TRetornoConsultaModel::FromJson(const json& AJson) {
    TRetornoConsultaModel model;
    TEzavodoPayload::FromJson(model, AJson);
    return model;
}

// Reads leniently: only an answer that is not an object is refused, while missing members leave
// their fields empty or at their default.
TAssuntoModel TAssuntoModel::FromJson(const json& AJson) {
    if (!AJson.is_object()) throw std::runtime_error("Resposta inválida do e-Zavodo: o assunto não é um objeto JSON");
    auto text = [&](const char* AKey) {
        auto it = AJson.find(AKey);
        if (it == AJson.end() || it->is_null()) return std::string();
        // A value that is not a string is kept as its JSON text, so the number 12 becomes "12" and
        // no type error is raised.
        return it->is_string() ? it->get<std::string>() : it->dump();
    };
    TAssuntoModel model;
    model.FcampoFormatado = text("campoFormatado");
    model.Fkey = text("key");
    // Copied as it came, whatever its JSON type, since no shape is required of it.
    if (auto it = AJson.find("values"); it != AJson.end()) model.Fvalues = *it;
    return model;
}

// Texts that were absent or null on reading go out as "", not as null. The members keep this
// order, because the JSON type is the ordered one.
json TAssuntoModel::ToJson() const {
    json out = json::object();
    out["campoFormatado"] = FcampoFormatado;
    out["key"] = Fkey;
    out["values"] = Fvalues;
    return out;
}
