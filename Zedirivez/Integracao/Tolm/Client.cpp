/*
 * Turns each registry or sanctions operation into one HTTP request and folds whatever comes back
 * into a TTolmResposta. The client methods build the path and body and take the base address from
 * TTolmConfig, then hand over to Executar, so the token rule, the limits and the error mapping are
 * the same for both services. Nothing is kept between calls. InserirOuAtualizar is the one
 * operation that may make two requests.
 */
#include "Zedirivez/Integracao/Tolm/Client.h"

#include "Zedirivez/Integracao/Tolm/Config.h"
#include "Zedirivez/lib/Documento.h"
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/text/TextUtil.h"

using json = nlohmann::ordered_json;
using platform::text::Lower;
using platform::text::Trim;

// The pointer leads into Json, so it holds only while this answer lives and until Liberar. A body
// {"data":null} gives a pointer to a JSON null, not nullptr, so callers must check the type as
// well.
const json* TTolmResposta::DadoOuNil() const {
    if (!Json || !Json->is_object()) return nullptr;
    auto it = Json->find("data");
    return it != Json->end() ? &*it : &*Json;
}

std::string TIntegracaoHttp::Codificar(const std::string& AText) { return platform::text::PercentEncode(AText); }

bool TIntegracaoHttp::TokenPodeSeguir(const std::string& ABaseUrl) {
    const std::string url = Lower(Trim(ABaseUrl));
    if (url.rfind("https://", 0) == 0) return true;
    return url.rfind("http://", 0) == 0 && TLibFunctions::IsLoopbackHost(TLibFunctions::HostOfUrl(url));
}

TTolmResposta TIntegracaoHttp::Executar(TTipoRequisicao AMetodo, const std::string& ABaseUrl,
                                        const std::string& AEndPoint, const std::string& ABody,
                                        const std::string& AToken, const std::string& AApiKey) {
    TTolmResposta out;
    if (Trim(ABaseUrl).empty()) {
        out.Codigo = "NOT_CONFIGURED";
        out.Mensagem = "Endereco nao configurado no Vidazori.ini";
        return out;
    }
    TRecSendRequest req;
    req.TipoRequisicao = AMetodo;
    req.BaseURL = ABaseUrl;
    req.EndPoint = AEndPoint;
    req.TerminarComBarra = false;
    req.Body = ABody;
    req.ContentType = "application/json";
    req.Accept = "application/json";
    req.TimeOut = TTolmConfig::TimeOut();
    req.MaxAnswerBytes = TServerSettings::TolmAnswerMaxBytes;
    if (!Trim(AToken).empty()) {
        // A withheld token does not stop the call: the request still goes out, and the service's
        // answer decides the result.
        if (TokenPodeSeguir(ABaseUrl))
            req.Token = Trim(AToken);
        else
            TLibFunctions::PrintLogs(Tlogs{"[TIntegracaoHttp.Executar]", "token not forwarded to a plain http host",
                                           ABaseUrl},
                                     TServerSettings::ShowLogs);
    }
    if (!Trim(AApiKey).empty()) req.GetHeader().Add("X-API-Key", Trim(AApiKey));
    try {
        TRecResponse res = TLibFunctions::sendRequest(req);
        out.StatusCode = res.StatusCode;
        out.Corpo = res.Content;
        out.Sucesso = res.StatusCode >= 200 && res.StatusCode <= 299;
        // Parsing runs with exceptions off, so a body that is not JSON only leaves Json empty.
        // Sucesso follows the status alone: a 200 with an HTML page is a success without Json.
        if (!Trim(out.Corpo).empty()) {
            json parsed = json::parse(out.Corpo, nullptr, false);
            if (!parsed.is_discarded()) out.Json = std::move(parsed);
        }
        // The expected shape is {"error":{"code":"X","message":"Y"}}. With any other body both
        // texts stay empty and the caller has only StatusCode to go by.
        if (!out.Sucesso && out.Json && out.Json->is_object()) {
            auto error = out.Json->find("error");
            if (error != out.Json->end() && error->is_object()) {
                // The type is checked first because get<std::string>() throws on a number or null,
                // and the catch below would then report a real answer as TRANSPORT_ERROR.
                auto text = [&](const char* key) {
                    auto it = error->find(key);
                    return it != error->end() && it->is_string() ? it->get<std::string>() : std::string();
                };
                out.Codigo = text("code");
                out.Mensagem = text("message");
            }
        }
    } catch (const std::exception& e) {
        // Starts from a fresh answer, since the exception may come after the status and body were
        // stored; StatusCode must be back at 0 to mean no answer.
        out = TTolmResposta();
        out.Codigo = "TRANSPORT_ERROR";
        out.Mensagem = e.what();
    }
    // Reached after an answer and after an exception alike; the early return above skips it
    // because no request exists yet.
    TLibFunctions::doAfeterRequest(req);
    return out;
}

TTolmResposta TTolmClient::ConsultarFornecedor(const std::string& ADocumento, const std::string& AToken) {
    return TIntegracaoHttp::Executar(TTipoRequisicao::trGet, TTolmConfig::TolmUrl(),
                                     "/api/v1/fornecedores/" + TLibDocumento::Normalizar(ADocumento), "", AToken, "");
}

TTolmResposta TTolmClient::PesquisarFornecedores(const std::string& ATermo, const std::string& AToken, int ALimite) {
    // Zero or a negative limit becomes 20; a larger one goes through uncapped.
    const int limite = ALimite > 0 ? ALimite : 20;
    return TIntegracaoHttp::Executar(TTipoRequisicao::trGet, TTolmConfig::TolmUrl(),
                                     "/api/v1/fornecedores?q=" + TIntegracaoHttp::Codificar(ATermo) +
                                         "&limit=" + std::to_string(limite),
                                     "", AToken, "");
}

TTolmResposta TTolmClient::InserirFornecedor(const std::string& ABody, const std::string& AToken) {
    return TIntegracaoHttp::Executar(TTipoRequisicao::trPost, TTolmConfig::TolmUrl(), "/api/v1/fornecedores", ABody,
                                     AToken, "");
}

TTolmResposta TTolmClient::AtualizarFornecedor(const std::string& ADocumento, const std::string& ABody,
                                               const std::string& AToken) {
    return TIntegracaoHttp::Executar(TTipoRequisicao::trPatch, TTolmConfig::TolmUrl(),
                                     "/api/v1/fornecedores/" + TLibDocumento::Normalizar(ADocumento), ABody, AToken,
                                     "");
}

TTolmResposta TTolmClient::InserirOuAtualizar(const std::string& ADocumento, const std::string& ABody,
                                              const std::string& AToken) {
    TTolmResposta res = InserirFornecedor(ABody, AToken);
    // Only a conflict leads to the update. A transport failure (0) or a 500 is returned as it is,
    // so no PATCH follows an insert whose outcome is unknown. With 409 and then 200 the caller
    // sees only the 200.
    if (res.StatusCode != 409) return res;
    res.Liberar();
    return AtualizarFornecedor(ADocumento, ABody, AToken);
}

TTolmResposta TControladorClient::ConsultarSancoes(const std::string& AIbge, const std::string& ATipo,
                                                   const std::string& ADocumento, const std::string& AToken,
                                                   const std::string& ADataInicial, const std::string& ADataFinal) {
    std::string tipo = Lower(Trim(ATipo));
    if (tipo.empty()) tipo = "all";
    std::string endPoint = "/api/fornecedor/" + TIntegracaoHttp::Codificar(Trim(AIbge)) + "/" +
                           TIntegracaoHttp::Codificar(tipo) + "/" +
                           TIntegracaoHttp::Codificar(TLibDocumento::Normalizar(ADocumento));
    // The period is sent only when both dates are there; a single one is dropped and the query
    // runs without a period.
    if (!ADataInicial.empty() && !ADataFinal.empty())
        endPoint += "?data_inicial=" + TIntegracaoHttp::Codificar(ADataInicial) +
                    "&data_final=" + TIntegracaoHttp::Codificar(ADataFinal);
    return TIntegracaoHttp::Executar(TTipoRequisicao::trGet, TTolmConfig::ControladorUrl(), endPoint, "", AToken,
                                     TTolmConfig::ControladorApiKey());
}

// True needs a successful answer with a JSON boolean true; the text "true" does not count. False
// also covers a failed call, so callers must look at Sucesso to tell "not sanctioned" from "not
// known".
bool TControladorClient::Sancionado(const TTolmResposta& AResposta) {
    if (!AResposta.Sucesso || !AResposta.Json || !AResposta.Json->is_object()) return false;
    auto it = AResposta.Json->find("sancionado");
    return it != AResposta.Json->end() && it->is_boolean() && it->get<bool>();
}
