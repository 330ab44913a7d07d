// The handlers of the planning and general-service routes over a recording exchange: what each hands
// the exchange (method, end point, body, the request it is audited as) and what it answers.
#include "Zedirivez/Horse/ezavodo/EzavodoExchange.h"
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/Horse/ezavodo/planejamento/planejamentoControllers.h"
#include "Zedirivez/Horse/ezavodo/servicosGerais/servicosGeraisControllers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

using json = nlohmann::ordered_json;
using horse::THorseRequest;
using horse::THorseResponse;

namespace {

// One call as the recording exchange saw it. The request is copied, so it can be read after the
// handler has returned, while from stays a bare address: the tests compare it with their own
// request and never read through it.
struct TSent {
    std::string kind;  // "record" or "json"
    TRecSendRequest request;
    const THorseRequest* from = nullptr;
    bool showBody = false;
};

// The exchange's entry points are static, so what one test installs is seen by the whole process.
// SetUp installs functions that capture this fixture and TearDown empties them again; left in
// place, they would point into a fixture that no longer exists.
class EzavodoRoutes : public ::testing::Test {
protected:
    std::vector<TSent> sent;
    // What eZavodo answers, for a test to replace before it calls a handler. SendRecord hands it
    // on inside {"modelArray":[answer]}, SendJson hands it on bare, so a handler that wraps a bare
    // answer itself shows up in the comparison.
    json answer = json{{"codigoRegistroInformacao", "R1"}};
    std::string failure;  // when set, the exchange fails with it
    // Document contents by the exact name that the handler asks for, separators included: an entry
    // "leis\ppa.pdf" is not found under "leis/ppa.pdf" or "ppa.pdf".
    std::map<std::string, std::string> repository;
    std::vector<std::string> checkedUnits;  // the units the guard had checked

    void SetUp() override {
        auto record = [this](const char* kind) {
            return [this, kind](const TEzavodoContext&, TRequestRef r, TRecSendRequest p, bool show) {
                // The call is recorded before failure is looked at, so a test can tell a call that
                // eZavodo refused from one that was never made. r.live is the request behind the
                // reference, whose identity the tests check.
                sent.push_back({kind, p, r.live, show});
                if (!failure.empty()) throw std::runtime_error(failure);
                if (std::string(kind) == "record") return json{{"modelArray", json::array({answer})}};
                return answer;
            };
        };
        TEzavodoExchange::SendRecord = record("record");
        TEzavodoExchange::SendJson = record("json");
        TEzavodoExchange::ReadDocument = [this](const std::string& name) {
            auto it = repository.find(name);
            // The same text that the real reader of repository files raises for a name it does not
            // accept, so a handler passes it on here as it would in the server.
            if (it == repository.end()) throw std::runtime_error("O Arquivo informado não é válido");
            return it->second;
        };
    }
    void TearDown() override {
        TEzavodoExchange::SendRecord = nullptr;
        TEzavodoExchange::SendJson = nullptr;
        TEzavodoExchange::ReadDocument = nullptr;
    }

    // A request as the group's guard hands it to the handler: its checked "codigoUG" kept in its context (a refused
    // unit never reaches a handler: the guard answers it, as the HTTP tests of the routes show).
    THorseRequest Request(const char* method, const std::string& path, std::map<std::string, std::string> params,
                          std::string body = std::string()) {
        THorseRequest req;
        // A method other than the exact text "GET" becomes a POST; the tests here pass those two.
        req.Init(std::string(method) == "GET" ? horse::TMethodType::mtGet : horse::TMethodType::mtPost, method, path, "",
                 "127.0.0.1", 40000);
        for (auto& [name, value] : params) req.Params().AddOrSetValue(name, value);
        req.SetBody(std::move(body));
        auto context = std::make_shared<TEzavodoContext>();
        // A route without "codigoUG" leaves the context's Unit empty and checkedUnits as it was.
        // The values were copied into the request above, so params can still be read here.
        if (auto it = params.find("codigoUG"); it != params.end()) {
            context->Unit = it->second;
            checkedUnits.push_back(it->second);
        }
        // The context has to be in the request before a handler sees it, since the guard that
        // would normally put it there does not run in these tests.
        TEzavodoUnits::Keep(req, std::move(context));
        return req;
    }
};

}  // namespace

TEST_F(EzavodoRoutes, PlanIsPostedAndTheResultListAnswered) {
    // In C++ this literal holds one backslash. The body below is a raw string, where the two
    // backslashes are a JSON escape for one, so both name the same document.
    repository["leis\\ppa.pdf"] = "UERG";
    THorseRequest req = Request("POST", "/api/v2/nimbrel/ezavodo/planoPluriAnual/42", {{"codigoUG", "42"}},
                                R"({"numeroTextoJuridico":"1","documentos":[{"nomeArquivo":"leis\\ppa.pdf"}],"programas":[{"publicoAlvo":"x"}]})");
    THorseResponse res;
    TplanoPluriAnualController::doSend(req, res);
    ASSERT_EQ(res.Status(), 200) << res.Content()->dump();
    EXPECT_EQ((*res.Content())["status"], true);
    EXPECT_EQ((*res.Content())["data"], json({{"modelArray", json::array({answer})}}));
    EXPECT_EQ(checkedUnits, std::vector<std::string>{"42"});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, "record");
    // Compared by address: the exchange must be handed the very request that came in, not a copy,
    // because that is the request the call is audited as.
    EXPECT_EQ(sent[0].from, &req);
    EXPECT_TRUE(sent[0].showBody);
    // This end point has no leading slash, while several of the general services' ones below have
    // one. The comparison is exact, so a change in either form has to be made here too.
    EXPECT_EQ(sent[0].request.EndPoint, "planejamento/planoplurianual/enviar");
    json body = json::parse(sent[0].request.Body);
    // The handler puts what ReadDocument returned into "arquivo" and cuts the name to its last
    // part: "leis\ppa.pdf" is sent as "ppa.pdf". The programme's "publicoAlvo" is left out of what
    // eZavodo gets.
    EXPECT_EQ(body["documentos"][0]["arquivo"], "UERG");
    EXPECT_EQ(body["documentos"][0]["nomeArquivo"], "ppa.pdf");
    EXPECT_FALSE(body["programas"][0].contains("publicoAlvo"));
}

TEST_F(EzavodoRoutes, PlanningFailuresAnswer400WithTheirMessage) {
    // The handlers are static functions, so a plain pointer can select one. data is the precise
    // reason and is compared whole; error is the operation's general sentence and is looked for in
    // the text of the answer.
    struct Case {
        void (*handler)(THorseRequest&, THorseResponse&);
        std::string body;
        std::string data;
        std::string error;
    };
    const std::string plan = "Não foi possível enviar o plano pluri anual para o sistema Ezavodo";
    const std::string law = "Não foi possível enviar a lei orçamentária para o sistema Ezavodo";
    for (const Case& c : {
             // An empty body and one that is no JSON ("nada") share one text, whereas "[]" parses
             // and fails later for not being an object. A missing document is reported in two
             // ways: the plan names its law ("a Lei 5"), the amendment and the budget law pass on
             // the reader's own text.
             Case{TplanoPluriAnualController::doSend, "", "Dados invalidos.", plan},
             Case{TplanoPluriAnualController::doSend, R"({"numeroTextoJuridico":"5","documentos":[{"nomeArquivo":"x.pdf"}]})",
                  "Arquivo PDF não encontrado para a Lei 5", plan},
             Case{TPlanoPluriAnualAlteracaoController::doSend, R"({"alteracoesDocumentos":[{"nomeArquivo":"x.pdf"}]})",
                  "O Arquivo informado não é válido", plan},
             Case{TMetasFisicasRealizadaslController::doSend, "[]", "O corpo da requisição não é um objeto JSON", plan},
             Case{TLeiOrcamentariaAnualController::doSend, "nada", "Dados invalidos.", law},
             Case{TLeiOrcamentariaAnualController::doSend, R"({"documentos":[{"nomeArquivo":""}]})",
                  "O Arquivo informado não é válido", law},
         }) {
        THorseRequest req = Request("POST", "/api/v2/nimbrel/ezavodo/x/42", {{"codigoUG", "42"}}, c.body);
        THorseResponse res;
        c.handler(req, res);
        EXPECT_EQ(res.Status(), 400) << c.body;
        const json& content = *res.Content();
        EXPECT_EQ(content["status"], false) << c.body;
        EXPECT_EQ(content["data"], c.data) << c.body;
        // dump() writes accented letters as UTF-8 unless told to escape them, so the Portuguese
        // sentence can be searched for as it is written here.
        EXPECT_NE(content.dump().find(c.error), std::string::npos) << content.dump();
    }
    // The recorded calls were not cleared between the cases, so this one check covers the whole
    // loop: a body that does not pass, or a document that cannot be read, stops before the
    // exchange.
    EXPECT_TRUE(sent.empty());

    // eZavodo's refusal reaches the client as the exchange's text.
    failure = R"({"mensagem":"[TCE] recusado"})";
    // "{}" is a valid body without documents, so the handler gets as far as the exchange and the
    // failure set above is what it has to answer.
    THorseRequest req = Request("POST", "/api/v2/nimbrel/ezavodo/leiorcamentariaanual/42", {{"codigoUG", "42"}}, "{}");
    THorseResponse res;
    TLeiOrcamentariaAnualController::doSend(req, res);
    EXPECT_EQ(res.Status(), 400);
    // (the envelope carries a JSON text as its object)
    EXPECT_EQ((*res.Content())["data"], json::parse(failure));
}

TEST_F(EzavodoRoutes, WithoutTheEzavodoClientNothingIsSent) {
    // Emptied after SetUp, as in a server where no client has been installed. The handler has to
    // notice the empty function and answer a text of its own, even though the body is acceptable.
    TEzavodoExchange::SendRecord = nullptr;
    THorseRequest req = Request("POST", "/api/v2/nimbrel/ezavodo/planoPluriAnual/metasFisicasRealizadas/42",
                                {{"codigoUG", "42"}}, "{}");
    THorseResponse res;
    TMetasFisicasRealizadaslController::doSend(req, res);
    EXPECT_EQ(res.Status(), 400);
    EXPECT_EQ((*res.Content())["data"], "Cliente do e-Zavodo não disponível");
}

// Route values are percent-encoded before they enter the end point. A raw "/" in "A/1" would add a
// path segment and a raw "&" in "k&x" would begin another parameter, so they become "A%2F1" and
// "k%26x"; the blank in "R 1" becomes "%20", not "+".
TEST_F(EzavodoRoutes, GeneralServicesPassTheirRouteValuesEncoded) {
    struct Case {
        void (*handler)(THorseRequest&, THorseResponse&);
        const char* method;
        std::map<std::string, std::string> params;
        const char* kind;
        TTipoRequisicao verb;
        std::string endPoint;
    };
    const Case cases[] = {
        {TAssuntoController::doSend, "GET", {{"codigoInformacao", "A/1"}}, "json", TTipoRequisicao::trGet,
         "/servicosGerais/assunto/A%2F1/campos"},
        {TCancelarEnvioParcialController::doSend, "POST", {{"chavePacote", "k&x"}}, "json", TTipoRequisicao::trPost,
         "/servicosGerais/cancelarEnvioParcial?chavePacote=k%26x"},
        {TconsultarPorCodigoRegistroInformacaoController::SendConsultaPorCodigoRegistroInformacao, "GET",
         {{"codigoRegistroInformacao", "R 1"}}, "json", TTipoRequisicao::trGet,
         "/servicosGerais/consultarPorCodigoRegistroInformacao?codigoRegistroInformacao=R%201"},
        {TconsultarPorCodigoRegistroInformacaoController::SendConsultaPorCodigoRegistroInformacaoGeral, "GET",
         {{"codigoRegistroInformacao", "R2"}}, "json", TTipoRequisicao::trGet,
         "/servicosGerais/consultarPorCodigoRegistroInformacaoGeral?codigoRegistroInformacao=R2"},
        {TconsultarPorCodigoRegistroInformacaoController::SendconsultarPorData, "GET",
         {{"dataFim", "2024-12-31"}, {"dataInicio", "2024-01-01"}}, "json", TTipoRequisicao::trGet,
         "servicosGerais/consultarPorData?dataFim=2024-12-31&dataInicio=2024-01-01"},
    };
    for (const Case& c : cases) {
        // Without this, sent[0] would still be the first case's call and the size check below
        // would fail from the second case on.
        sent.clear();
        THorseRequest req = Request(c.method, "/api/v2/nimbrel/ezavodo/servicos-gerais/x", c.params);
        THorseResponse res;
        c.handler(req, res);
        EXPECT_EQ(res.Status(), 200) << c.endPoint << " " << res.Content()->dump();
        ASSERT_EQ(sent.size(), 1u) << c.endPoint;
        EXPECT_EQ(sent[0].kind, c.kind);
        EXPECT_EQ(sent[0].request.TipoRequisicao, c.verb);
        EXPECT_EQ(sent[0].request.EndPoint, c.endPoint);
        // This holds for the POST as well: the package key of the cancellation travels in the
        // query and the body stays empty.
        EXPECT_EQ(sent[0].request.Body, "");
        EXPECT_EQ(sent[0].from, &req);
    }
}

TEST_F(EzavodoRoutes, GeneralServicesAnswerEzavodosResultAsAList) {
    // "x" is a field that the answer's model does not know. It is here to show that the result is
    // rebuilt from known fields rather than passed through.
    answer = json::parse(R"({"codigoRegistroInformacao":"R1","restricoesCONs":[{"codigoRestricao":"A"},{"codigoRestricao":"B"}],"x":1})");
    // This request also serves the two failing calls at the end, although it carries neither their
    // dates nor their subject: the recording exchange answers without looking at the end point.
    THorseRequest query = Request("GET", "/api/v2/nimbrel/ezavodo/servicos-gerais/x", {{"codigoRegistroInformacao", "R1"}});
    THorseResponse res;
    TconsultarPorCodigoRegistroInformacaoController::SendConsultaPorCodigoRegistroInformacao(query, res);
    ASSERT_EQ(res.Status(), 200);
    const json& item = (*res.Content())["data"]["modelArray"][0];
    EXPECT_EQ(item["restricoesCONs"][0]["codigoRestricao"], "A");
    EXPECT_EQ(item["restricoesCONs"][1]["codigoRestricao"], "B");
    EXPECT_FALSE(item.contains("x"));

    // The partial-send cancellation keeps nothing of the answer.
    THorseRequest cancel = Request("POST", "/api/v2/nimbrel/ezavodo/servicos-gerais/x", {{"chavePacote", "K"}});
    THorseResponse cancelled;
    TCancelarEnvioParcialController::doSend(cancel, cancelled);
    EXPECT_EQ((*cancelled.Content())["data"].dump(), R"({"modelArray":[{}]})");

    // An answer that is no object fails the query; a refusal answers the exchange's text.
    answer = json::array();
    THorseResponse bad;
    TconsultarPorCodigoRegistroInformacaoController::SendconsultarPorData(query, bad);
    EXPECT_EQ(bad.Status(), 400);
    EXPECT_NE(bad.Content()->dump().find("Não foi possível consultar o registro no sistema Ezavodo"), std::string::npos);
    failure = R"({"mensagem":"[TCE] n\u00e3o encontrado"})";
    THorseResponse refused;
    // The recording exchange throws before it returns an answer, so the array still set above
    // plays no part in this call.
    TAssuntoController::doSend(query, refused);
    EXPECT_EQ(refused.Status(), 400);
    EXPECT_EQ((*refused.Content())["data"], json::parse(failure));
    EXPECT_NE(refused.Content()->dump().find("Não foi possível consultar o assunto no sistema Ezavodo"), std::string::npos);
}

TEST_F(EzavodoRoutes, CancellationByRecordCodePostsTheBodyForTheUnit) {
    THorseRequest req = Request("POST", "/api/v2/nimbrel/ezavodo/servicos-gerais/cancelarPorCodigoRegistroInformacao/42",
                                {{"codigoUG", "42"}}, R"({"codigoRegistro":"R1","justificativa":"Erro","id":3})");
    THorseResponse res;
    TcancelarPorCodigoRegistroInformacaoController::doSend(req, res);
    ASSERT_EQ(res.Status(), 200);
    EXPECT_EQ((*res.Content())["data"], json({{"modelArray", json::array({answer})}}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, "record");
    EXPECT_EQ(sent[0].request.EndPoint,
              "/servicosGerais/cancelarPorCodigoRegistroInformacao?identificadorUnidadeGestora=42");
    EXPECT_FALSE(sent[0].request.TerminarComBarra);
    // Compared as text, so the order of the keys counts as well. Of the incoming body the two
    // known fields remain and "id" is dropped; the unit goes into the query instead.
    EXPECT_EQ(sent[0].request.Body, R"({"codigoRegistro":"R1","justificativa":"Erro"})");

    // A justification of two blanks counts as missing, so the check has to look past white space
    // and not just at the length.
    THorseRequest blank = Request("POST", "/api/v2/x", {{"codigoUG", "42"}}, R"({"codigoRegistro":"R1","justificativa":"  "})");
    THorseResponse refused;
    TcancelarPorCodigoRegistroInformacaoController::doSend(blank, refused);
    EXPECT_EQ(refused.Status(), 400);
    EXPECT_EQ((*refused.Content())["data"], "o Código do Registro e a justificativa são obrigatórios");
    EXPECT_NE(refused.Content()->dump().find("Não foi possível cancelar o registro no sistema Ezavodo"), std::string::npos);
    // Still the one call of the accepted cancellation: the blank one was refused before it reached
    // the exchange.
    EXPECT_EQ(sent.size(), 1u);
}
