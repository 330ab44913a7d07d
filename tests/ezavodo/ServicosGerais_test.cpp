// The requests of eZavodo's general services (route values percent-encoded in their end points), the
// cancellation body, the answer models of the queries and subjects, and the text form eZavodo receives.
#include "Zedirivez/Horse/ezavodo/EzavodoRequests.h"
#include "Zedirivez/Horse/ezavodo/servicosGerais/servicosGeraisModels.h"
#include "platform/text/TextUtil.h"
#include "tests/fakes/Raised.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>

using json = nlohmann::ordered_json;

using testing_support::MessageOf;

namespace {

// Takes the request by value, so setting BaseURL touches only a copy and the caller can still
// check the original's method and body. The base has no closing slash, and the expected addresses
// show a single one before the end point.
std::string UrlOf(TRecSendRequest request) {
    request.BaseURL = "https://ezavodo.test/ws";
    return request.BuildURL();
}

}  // namespace

TEST(ServicosGerais, RouteValuesArePercentEncodedInTheAddress) {
    struct Case {
        TRecSendRequest request;
        TTipoRequisicao method;
        std::string url;
    };
    // Most end points get a plain value and one that would change the address if sent raw: "/"
    // would add a path segment, "&" and "=" another parameter, "#" a fragment. So "k&x=1#f" has to
    // stay one chavePacote value, k%26x%3D1%23f. Dots are left as they are, but with the slashes
    // around it encoded, ".." is no path segment of its own. ConsultarPorData takes the end date
    // first, in the order of its query.
    const Case cases[] = {
        {TEzavodoRequests::AssuntoCampos("123"), TTipoRequisicao::trGet,
         "https://ezavodo.test/ws/servicosGerais/assunto/123/campos/"},
        {TEzavodoRequests::AssuntoCampos("a b/../c?d"), TTipoRequisicao::trGet,
         "https://ezavodo.test/ws/servicosGerais/assunto/a%20b%2F..%2Fc%3Fd/campos/"},
        {TEzavodoRequests::CancelarEnvioParcial("PK-1"), TTipoRequisicao::trPost,
         "https://ezavodo.test/ws/servicosGerais/cancelarEnvioParcial?chavePacote=PK-1"},
        {TEzavodoRequests::CancelarEnvioParcial("k&x=1#f"), TTipoRequisicao::trPost,
         "https://ezavodo.test/ws/servicosGerais/cancelarEnvioParcial?chavePacote=k%26x%3D1%23f"},
        {TEzavodoRequests::ConsultarPorCodigoRegistroInformacao("R 1"), TTipoRequisicao::trGet,
         "https://ezavodo.test/ws/servicosGerais/consultarPorCodigoRegistroInformacao?codigoRegistroInformacao=R%201"},
        {TEzavodoRequests::ConsultarPorCodigoRegistroInformacaoGeral("R2"), TTipoRequisicao::trGet,
         "https://ezavodo.test/ws/servicosGerais/consultarPorCodigoRegistroInformacaoGeral?codigoRegistroInformacao=R2"},
        {TEzavodoRequests::ConsultarPorData("2024-12-31", "2024-01-01"), TTipoRequisicao::trGet,
         "https://ezavodo.test/ws/servicosGerais/consultarPorData?dataFim=2024-12-31&dataInicio=2024-01-01"},
        {TEzavodoRequests::ConsultarPorData("31.12.2024&x=1", "01.01.2024"), TTipoRequisicao::trGet,
         "https://ezavodo.test/ws/servicosGerais/consultarPorData?dataFim=31.12.2024%26x%3D1&dataInicio=01.01.2024"},
    };
    // The body is empty for the POST requests too: the package key travels only in the query. The
    // address is the failure text of the later checks because it tells the rows apart.
    for (const Case& c : cases) {
        EXPECT_EQ(UrlOf(c.request), c.url);
        EXPECT_EQ(c.request.TipoRequisicao, c.method) << c.url;
        EXPECT_EQ(c.request.Body, "") << c.url;
    }
    // Non-ASCII text is encoded byte by byte.
    EXPECT_EQ(platform::text::PercentEncode("ação"), "a%C3%A7%C3%A3o");
}

// ReadCancelBody fills the model from the caller's JSON, and the request then writes only two of
// its keys. The id is read into Fid but not sent, and the unknown "outro" is dropped.
TEST(ServicosGerais, CancellationByRecordCodeSendsTheTwoKeys) {
    TCancelarPorCodigoRegistroInformacaoBody body;
    TEzavodoRequests::ReadCancelBody(body, R"({"id":5,"justificativa":" Duplicação ","codigoRegistro":"R/1","outro":1})");
    EXPECT_EQ(body.Fid, 5);
    // The managing unit comes from the first argument, not from the body, and goes into the query,
    // where "4&2" must become 4%262.
    TRecSendRequest request = TEzavodoRequests::CancelarPorCodigoRegistroInformacao("42", body);
    EXPECT_EQ(request.TipoRequisicao, TTipoRequisicao::trPost);
    EXPECT_EQ(UrlOf(request),
              "https://ezavodo.test/ws/servicosGerais/cancelarPorCodigoRegistroInformacao?identificadorUnidadeGestora=42");
    EXPECT_EQ(request.Body, R"({"codigoRegistro":"R\/1","justificativa":" Duplica\u00E7\u00E3o "})");
    EXPECT_EQ(UrlOf(TEzavodoRequests::CancelarPorCodigoRegistroInformacao("4&2", body)),
              "https://ezavodo.test/ws/servicosGerais/cancelarPorCodigoRegistroInformacao?identificadorUnidadeGestora=4%262");
}

TEST(ServicosGerais, CancellationBodyMustNameTheRecordAndTheReason) {
    struct Case {
        std::string body;
        std::string message;
    };
    const std::string required = "o Código do Registro e a justificativa são obrigatórios";
    // Empty text and text that is not JSON share one message, while valid JSON of another shape,
    // "[1]", has its own. A reason of white space alone counts as missing, but a numeric
    // codigoRegistro is accepted; "(no failure)" is the text expected when nothing is raised.
    for (const Case& c : {Case{"", "Dados do Body não informados."}, Case{"justificativa", "Dados do Body não informados."},
                          Case{"[1]", "O corpo da requisição não é um objeto JSON"},
                          Case{R"({"codigoRegistro":"R1"})", required},
                          Case{R"({"codigoRegistro":"R1","justificativa":" \t\r\n"})", required},
                          Case{R"({"codigoRegistro":"","justificativa":"x"})", required},
                          Case{R"({"codigoRegistro":1,"justificativa":"x"})", "(no failure)"}}) {
        // A fresh model for each case, so a field read by an earlier row cannot satisfy the check
        // of a later one.
        TCancelarPorCodigoRegistroInformacaoBody body;
        EXPECT_EQ(MessageOf([&] { TEzavodoRequests::ReadCancelBody(body, c.body); }), c.message) << c.body;
    }
}

TEST(ServicosGerais, QueryAnswerKeepsItsRestrictionsInOrder) {
    // DataEnvio and CODIGORESTRICAO differ in case from the names the model writes, yet both are
    // read. The key situacao stands before restricoesCONs here and after it in the output, which
    // follows the model's order.
    json answer = json::parse(R"({"codigoRegistroInformacao":"R1","DataEnvio":"2024-05-02","situacao":"RECEBIDO",
        "restricoesCONs":[{"codigoRestricao":"A1","descricaoRestricao":"primeira"},
                          {"CODIGORESTRICAO":"B2","indicativoRestricaoImpeditivo":"S","extra":1}],
        "tipoDadoEnviado":"PPA","outro":true})");
    TRetornoConsultaModel model = TRetornoConsultaModel::FromJson(answer);
    // Texts absent from the answer are written as "" rather than left out, and the unknown keys
    // "extra" and "outro" do not come back.
    EXPECT_EQ(model.ToJson().dump(),
              R"({"codigoRegistroInformacao":"R1","dataEnvio":"2024-05-02","restricoesCONs":[)"
              R"({"codigoRestricao":"A1","complementoMensagem":"","descricaoAssunto":"","descricaoRestricao":"primeira","indicativoRestricaoImpeditivo":""},)"
              R"({"codigoRestricao":"B2","complementoMensagem":"","descricaoAssunto":"","descricaoRestricao":"","indicativoRestricaoImpeditivo":"S"}],)"
              R"("situacao":"RECEBIDO","tipoDadoEnviado":"PPA"})");
    EXPECT_EQ(MessageOf([] { TRetornoConsultaModel::FromJson(json::array()); }), "O corpo da requisição não é um objeto JSON");
}

TEST(ServicosGerais, SubjectFieldsCarryTheirValuesAsEzavodoGaveThem) {
    // The keys of "values" run b, then a, and hold a nested null. They survive because
    // ordered_json keeps insertion order; the plain json type would sort them.
    json answer = json::parse(R"({"campoFormatado":"x/y","key":"k","values":{"b":[1,{"c":null}],"a":"á"}})");
    EXPECT_EQ(TAssuntoModel::FromJson(answer).ToJson().dump(),
              R"({"campoFormatado":"x/y","key":"k","values":{"b":[1,{"c":null}],"a":"á"}})");
    // An absent "values" becomes null, unlike the texts, which become "".
    EXPECT_EQ(TAssuntoModel::FromJson(json::object()).ToJson().dump(), R"({"campoFormatado":"","key":"","values":null})");
    // This model writes an empty object even when the answer has content.
    EXPECT_EQ(TCancelarEnvioParcialModel::FromJson(answer).ToJson().dump(), "{}");
}

TEST(ServicosGerais, WireTextEscapesSlashesAndEveryCharacterOutsideAscii) {
    json value = json::parse(R"({"a/b":"1/2 \"q\" \\ é€","n":[1,-2,2.5,1e300,true,null]})");
    value["ctl"] = std::string("\x01\t\n", 3);
    value["emoji"] = "\xF0\x9F\x98\x80";
    // The byte FF cannot occur in UTF-8. The library's own dump() throws on it by default, whereas
    // Write puts U+FFFD in its place and keeps the letters around it.
    value["bad"] = std::string("a\xFFz");
    // A whole floating value loses its fraction, 2 and not the 2.0 that dump() would give, while
    // 2.5 above keeps it.
    value["whole"] = 2.0;
    EXPECT_EQ(TEzavodoPayload::Write(value),
              R"({"a\/b":"1\/2 \"q\" \\ \u00E9\u20AC","n":[1,-2,2.5,1e+300,true,null],"ctl":"\u0001\t\n",)"
              R"("emoji":"\uD83D\uDE00","bad":"a\uFFFDz","whole":2})");
}
