/*
 * Serves the supplier and sanction routes by checking the input, calling an integration client and
 * wrapping its result in the common answer envelope. Registry mounts the routes, binds those that
 * call a peer to that peer's workers, and describes them for the API documentation. Handlers
 * refuse bad input before making a call, and AnswerCall turns a client's result into the answer
 * and then releases it. An exception inside a handler ends in Fail as a 500. The synchronisation
 * differs: it builds a filter and reports a result of its own instead of passing an answer
 * through.
 */
#include "Zedirivez/Horse/controllers/Tolm.h"

#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/Integracao/Tolm/Client.h"
#include "Zedirivez/Integracao/Tolm/Config.h"
#include "Zedirivez/Integracao/Tolm/Sync.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/Documento.h"
#include "Zedirivez/lib/PortalSubject.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/PeerWorkers.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "platform/web/Horse.h"

#include <cstdio>
#include <map>
#include <optional>

using json = nlohmann::ordered_json;
using platform::text::Lower;
using platform::text::Trim;

namespace {

const char* const kNotConfigured = "NOT_CONFIGURED: tolmUrl ausente no Vidazori.ini";
const char* const kInvalidDocument = "INVALID_DOCUMENT: documento invalido apos normalizacao";

// Gives the caller's Authorization value in the form the clients forward: "abc" becomes "Bearer
// abc", a value already starting with "bearer " in any letter case stays as it came, and a missing
// one stays empty.
std::string RequestToken(const horse::THorseRequest& req) {
    std::string token = Trim(req.Headers().Get("AUTHORIZATION"));
    if (token.empty()) return token;
    if (Lower(token).rfind("bearer ", 0) != 0) token = "Bearer " + token;
    return token;
}

// The one place where handlers' answers get their envelope and status. A value is sent even with a
// failure, next to the error text, so a peer's own error body isn't lost; without a value the
// envelope carries the error alone.
void Answer(horse::THorseResponse& res, int status, std::optional<json> value, bool ok, const std::string& error) {
    // A status below 100 isn't an HTTP status, which means that no answer came from the peer; a
    // status of 0, for example, goes out as 502.
    if (status < 100) status = 502;
    // A success without a body still gives the client an object to read, an empty one.
    if (!value && ok) value = json::object();
    if (value)
        res.Send(TReturnDefault::getReturn(TRequestRef(), ok, &*value, ok ? std::string() : error)).Status(status);
    else
        res.Send(TReturnDefault::getReturn(false, "", error)).Status(status);
}

// Takes the JSON out of the call by move, so `call` must not be read for its body afterwards.
// Liberar comes last because Answer still needs the status and the code.
void AnswerCall(horse::THorseResponse& res, TTolmResposta& call) {
    Answer(res, call.StatusCode, std::move(call.Json), call.Sucesso, call.Codigo);
    call.Liberar();
}

void Fail(horse::THorseResponse& res, const std::exception& e) { Answer(res, 500, std::nullopt, false, e.what()); }

// Gives the fallback both for a missing key and for text that isn't an integer: "limit=abc" counts
// as 20 in the search. The range isn't checked here, so a negative number comes back as it is and
// limits are the caller's matter.
int IntQuery(const horse::THorseRequest& req, const char* key, int fallback) {
    std::string text;
    int value = 0;
    if (!req.Query().TryGetValue(key, text) || !TBrFormat::TryStrToInt(Trim(text), value)) return fallback;
    return value;
}

// "mm/dd/yyyy" (month first); 0 when it is not such a date.
TDateTime MonthFirstDate(const std::string& text) {
    int m = 0, d = 0, y = 0;
    // Catches text after the year: with something following, sscanf fills four fields instead of
    // three and the text is refused.
    char extra = 0;
    if (std::sscanf(Trim(text).c_str(), "%d/%d/%d%c", &m, &d, &y, &extra) != 3) return 0;
    if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1) return 0;
    TDateTime date = TBrFormat::EncodeDateTime(y, m, d);
    int yy, mm, dd, h, n, s, ms;
    TBrFormat::DecodeDateTime(date, yy, mm, dd, h, n, s, ms);
    // The range test above lets 02/30 through, as 30 is within 1 to 31. Decoding the encoded date
    // and comparing all three parts refuses a day that its month doesn't have. A day-first text
    // such as 15/03 has already failed, with 15 as the month.
    return yy == y && mm == m && dd == d ? date : 0;
}

// Reads the subject from the claims of the token verified for this request. A request without a
// verified token counts as not from the portal, so a true result means a portal subject and a
// false one doesn't prove that a token was present.
bool IsPortal(const horse::THorseRequest& req) {
    const TVerifiedToken* verified = TVerifiedToken::Of(req);
    return verified && TPortalSubject::IsPortal(TAccessToken::Subject(verified->claims));
}

}  // namespace

void TTolmController::Registry() {
    // Comes before the routes are mounted, so that no handler asks TTolmConfig for a setting ahead
    // of it.
    TTolmConfig::Carregar();
    // The routes that wait on the registry or the sanctions service hold a slot of its workers.
    auto registry = [](horse::THorseHandler AHandler) {
        return TPeerWorkers::Bound(kSupplierRegistryPeer, std::move(AHandler));
    };
    auto sanctions = [](horse::THorseHandler AHandler) {
        return TPeerWorkers::Bound(kSanctionsPeer, std::move(AHandler));
    };
    // The status route isn't bound to a peer's workers, since it reads configuration alone and
    // must answer even when those workers are all waiting. The two sanction routes are told apart
    // by their number of path segments.
    horse::THorseGroup("api/v1/nimbrel/tolm")
        .Get("/status", doStatus)
        .Get("/fornecedor", registry(doPesquisarFornecedor))
        .Get("/fornecedor/:documento", registry(doConsultarFornecedor))
        .Post("/sync", registry(doSync))
        .Get("/sancao/:documento", sanctions(doSancaoPorDocumento))
        .Get("/sancao/:ibge/:tipo/:documento", sanctions(doSancaoCompleta));

    // The answers of the registry and of the sanctions service come as they gave them, with their status.
    auto query = [](const char* name, const char* type, const char* description, bool required = false) {
        json p = {{"name", name}, {"in", "query"}, {"required", required}, {"type", type}, {"description", description}};
        if (required) p["x-example"] = "silva";
        return p;
    };
    const std::map<int, std::string> peer = {{502, "Bad Gateway: o serviço não respondeu"},
                                             {503, "Service Unavailable: o serviço não está configurado"}};
    // Used as the example for the document routes. It has the 14 characters of the pattern's
    // second form, and its check digits hold, so the example passes TLibDocumento::Valido's kind
    // of test.
    const std::string document = "11222333000181";
    // Describes one route that calls a peer. The keys of `examples` double as the names of the
    // path parameters, so a new path parameter needs an entry there to get its pattern.
    auto describe = [&](const char* method, const char* route, const char* summary, const char* description,
                        json parameters, std::map<std::string, std::string> examples, std::map<int, std::string> more) {
        TRouteDoc doc;
        doc.Summary = summary;
        doc.Description = description;
        doc.Parameters = std::move(parameters);
        // A document is a CPF (11 digits) or a CNPJ (12 letters or digits and 2 check digits) whose check digits
        // hold (else 422); the IBGE code has 7 digits; the entity's type goes to the service as it comes.
        for (const auto& [name, example] : examples) {
            if (name == "documento")
                doc.PathTypes[name] = TSwaggerDoc::PatternParameter("^([0-9]{11}|[0-9A-Za-z]{12}[0-9]{2})$");
            if (name == "ibge") doc.PathTypes[name] = TSwaggerDoc::PatternParameter("^[0-9]{7}$");
        }
        // Moved only after the loop above has read the names; moving earlier would leave it
        // nothing to go through.
        doc.Examples = std::move(examples);
        doc.Failures = peer;
        // insert keeps an entry that already exists, so a route can add failure codes this way but
        // can't reword the shared 502 and 503.
        doc.Failures.insert(more.begin(), more.end());
        // Every route but the status asks the registry or the sanctions service; the sync sends to it.
        doc.SideEffects = {std::string(method) == "post" ? TSwaggerDoc::kExternalSend : TSwaggerDoc::kExternalRead};
        TSwaggerDoc::DescribeRoute(method, std::string("api/v1/nimbrel/tolm") + route, std::move(doc));
    };
    const std::map<int, std::string> invalid = {{422, "Unprocessable Entity: documento (CPF ou CNPJ) inválido"}};
    {
        // Described apart from the others because it has a schema for its data, calls no peer and
        // so has neither the 502 and 503 failures nor a side effect.
        TRouteDoc status;
        status.Summary = "Configuração da integração";
        status.Description = "Se o cadastro de fornecedores e o serviço de sanções estão configurados, o IBGE e o tipo "
                             "da entidade, e a origem das pessoas da sincronização.";
        const json flag = {{"type", "boolean"}}, text = {{"type", "string"}};
        status.Data = {{"type", "object"},
                       {"properties", {{"sistema", {{"type", "integer"}}}, {"tolm_configurado", flag},
                                       {"controlador_configurado", flag}, {"ibge_entidade", text}, {"ibge_valido", flag},
                                       {"tipo_entidade", text}, {"provider_registrado", flag}, {"origem", text}}}};
        status.Failures = {{500, "Falha ao ler a configuração"}};
        TSwaggerDoc::DescribeRoute("get", "api/v1/nimbrel/tolm/status", std::move(status));
    }
    describe("get", "/fornecedor", "Pesquisa fornecedores", "Os fornecedores do cadastro que o termo q encontra.",
             json::array({query("q", "string", "o termo da pesquisa", true),
                          query("limit", "integer", "quantos no máximo (20 quando ausente)")}),
             {}, {});
    describe("get", "/fornecedor/:documento", "Consulta um fornecedor", "O fornecedor do CPF ou CNPJ documento.",
             json::array(), {{"documento", document}}, invalid);
    describe("post", "/sync", "Sincroniza as pessoas com o cadastro",
             "Envia ao cadastro de fornecedores as pessoas deste sistema (todas, ou só documento, ou as alteradas desde "
             "desde, mm/dd/aaaa), de limite em limite a partir de offset.",
             json::array({query("documento", "string", "só a pessoa deste CPF ou CNPJ"),
                          query("desde", "string", "as alteradas desde esta data (mm/dd/aaaa)"),
                          query("limite", "integer", "quantas no máximo"),
                          query("offset", "integer", "a partir de qual")}),
             {}, {{401, "Unauthorized: token ausente ou inválido, ou do portal do servidor"},
                  {501, "Not Implemented: este servidor não coleta pessoas para o cadastro"}});
    describe("get", "/sancao/:documento", "Sanções de um documento",
             "As sanções do CPF ou CNPJ documento no município ibge (o da entidade quando ausente).",
             json::array({query("ibge", "string", "o código IBGE do município, 7 dígitos"),
                          query("tipo", "string", "o tipo da entidade")}),
             {{"documento", document}},
             {{412, "Precondition Failed: sem código IBGE"}, {422, invalid.at(422)}});
    describe("get", "/sancao/:ibge/:tipo/:documento", "Sanções de um documento num município",
             "As sanções do CPF ou CNPJ documento no município ibge, para o tipo de entidade tipo.",
             json::array({query("data_inicial", "string", "desde esta data"), query("data_final", "string", "até esta data")}),
             {{"ibge", "3550308"}, {"tipo", "all"}, {"documento", document}},
             {{422, "Unprocessable Entity: código IBGE ou documento inválido"}});
}

// Reports what is configured without contacting either service. "origem" appears just when a
// provider is registered, as it is the provider that names it.
void TTolmController::doStatus(horse::THorseRequest&, horse::THorseResponse& res) {
    try {
        const auto provider = TTolmSyncRegistry::Provider();
        json status = {{"sistema", TSystemIdentity::SystemId},
                       {"tolm_configurado", TTolmConfig::TolmHabilitado()},
                       {"controlador_configurado", TTolmConfig::ControladorHabilitado()},
                       {"ibge_entidade", TTolmConfig::IbgeEntidade()},
                       {"ibge_valido", TTolmConfig::IbgeValido()},
                       {"tipo_entidade", TTolmConfig::TipoEntidade()},
                       {"provider_registrado", provider != nullptr}};
        if (provider) status["origem"] = provider->NomeOrigem();
        Answer(res, 200, std::move(status), true, "");
    } catch (const std::exception& e) {
        Fail(res, e);
    }
}

void TTolmController::doPesquisarFornecedor(horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        const std::string q = req.Query().Get("q");
        // The trimmed text decides whether a term was given, but the client receives q as it came.
        // Bad input is answered 400 before the configuration is looked at.
        if (Trim(q).empty()) return Answer(res, 400, std::nullopt, false, "informe o parametro q com o termo da pesquisa");
        const int limit = IntQuery(req, "limit", 20);
        if (!TTolmConfig::TolmHabilitado()) return Answer(res, 503, std::nullopt, false, kNotConfigured);
        TTolmResposta call = TTolmClient::PesquisarFornecedores(q, RequestToken(req), limit);
        AnswerCall(res, call);
    } catch (const std::exception& e) {
        Fail(res, e);
    }
}

void TTolmController::doConsultarFornecedor(horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        const std::string documento = req.Params().Get("documento");
        // An invalid document gets its 422 even on a server where the registry isn't configured.
        if (!TLibDocumento::Valido(documento)) return Answer(res, 422, std::nullopt, false, kInvalidDocument);
        if (!TTolmConfig::TolmHabilitado()) return Answer(res, 503, std::nullopt, false, kNotConfigured);
        TTolmResposta call = TTolmClient::ConsultarFornecedor(documento, RequestToken(req));
        AnswerCall(res, call);
    } catch (const std::exception& e) {
        Fail(res, e);
    }
}

void TTolmController::doSync(horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        // The refusals go from the caller to the server: portal token 401, no provider of people
        // 501, no registry address 503. None of them opens a database connection.
        if (IsPortal(req))
            return Answer(res, 401, std::nullopt, false, "Token do portal do servidor não tem acesso a esta rota.");
        if (!TTolmSyncRegistry::Disponivel())
            return Answer(res, 501, std::nullopt, false,
                          "NO_PROVIDER: este servidor nao implementou coleta de pessoas para o TOLM");
        if (!TTolmConfig::TolmHabilitado()) return Answer(res, 503, std::nullopt, false, kNotConfigured);
        TTolmFiltro filtro;
        filtro.Clear();
        filtro.Documento = req.Query().Get("documento");
        // An absent date and one that can't be read both give 0; the request isn't refused for it.
        filtro.DesdeData = MonthFirstDate(req.Query().Get("desde"));
        const int cap = TTolmConfig::SyncLimiteMaximo();
        filtro.Limite = IntQuery(req, "limite", 500);
        // Zero, negative and too large limits all become the cap. With a cap of 200, a request
        // without "limite" starts at 500 and ends at 200, "limite=0" gives 200, and "limite=50"
        // stays 50.
        if (filtro.Limite <= 0 || filtro.Limite > cap) filtro.Limite = cap;
        filtro.Offset = IntQuery(req, "offset", 0);
        auto connection = TLibFunctionsDatabase::newConnection(req);
        TTolmSyncResultado result = TTolmSync::Sincronizar(*connection, filtro, RequestToken(req));
        // One failed person makes the envelope a failure, yet the HTTP status stays 200: the run
        // itself was done, and its result in the body holds the details.
        const bool ok = result.Falhas == 0;
        Answer(res, 200, result.ToJson(), ok, "");
        // Released after ToJson has made its copy for the answer.
        result.Liberar();
    } catch (const std::exception& e) {
        Fail(res, e);
    }
}

void TTolmController::doSancaoPorDocumento(horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        const std::string documento = req.Params().Get("documento");
        if (!TLibDocumento::Valido(documento)) return Answer(res, 422, std::nullopt, false, kInvalidDocument);
        std::string ibge = Trim(req.Query().Get("ibge"));
        std::string tipo = Trim(req.Query().Get("tipo"));
        if (ibge.empty()) {
            // Without a code in the request, a registered provider supplies it from the database
            // of this request's connection; otherwise the settings do. The provider's entity type
            // is read on this branch alone, so a request that gives "ibge" but no "tipo" takes the
            // type from the settings below.
            if (const auto provider = TTolmSyncRegistry::Provider()) {
                auto connection = TLibFunctionsDatabase::newConnection(req);
                ibge = Trim(provider->IbgeEntidade(*connection));
                if (tipo.empty()) tipo = Trim(provider->TipoEntidade(*connection));
            } else {
                ibge = Trim(TTolmConfig::IbgeEntidade());
            }
        }
        if (tipo.empty()) tipo = TTolmConfig::TipoEntidade();
        // Reached with a code from any of the three sources, so 412 answers a missing code as well
        // as one of the wrong length.
        if (ibge.size() != 7)
            return Answer(res, 412, std::nullopt, false,
                          "IBGE_NAO_INFORMADO: passe ?ibge=NNNNNNN (7 digitos) na requisicao, ou defina ibgeEntidade "
                          "na secao deste servidor no Vidazori.ini, ou use a rota /sancao/:ibge/:tipo/:documento");
        // The two empty texts stand where the full route passes its start and end dates: this
        // short route takes no period.
        TTolmResposta call = TControladorClient::ConsultarSancoes(ibge, tipo, documento, RequestToken(req), "", "");
        AnswerCall(res, call);
    } catch (const std::exception& e) {
        Fail(res, e);
    }
}

// The form in which the caller names everything. No value falls back on the provider or the
// settings, so a code of the wrong length is the request's error and answers 422, not 412.
void TTolmController::doSancaoCompleta(horse::THorseRequest& req, horse::THorseResponse& res) {
    try {
        const std::string ibge = Trim(req.Params().Get("ibge"));
        if (ibge.size() != 7)
            return Answer(res, 422, std::nullopt, false, "o codigo IBGE precisa ter exatamente 7 digitos");
        const std::string documento = req.Params().Get("documento");
        if (!TLibDocumento::Valido(documento)) return Answer(res, 422, std::nullopt, false, kInvalidDocument);
        if (!TTolmConfig::ControladorHabilitado())
            return Answer(res, 503, std::nullopt, false, "NOT_CONFIGURED: controladorUrl ausente no Vidazori.ini");
        // The entity type and both dates go on as they came, without trimming or a check here.
        TTolmResposta call =
            TControladorClient::ConsultarSancoes(ibge, req.Params().Get("tipo"), documento, RequestToken(req),
                                                 req.Query().Get("data_inicial"), req.Query().Get("data_final"));
        AnswerCall(res, call);
    } catch (const std::exception& e) {
        Fail(res, e);
    }
}
