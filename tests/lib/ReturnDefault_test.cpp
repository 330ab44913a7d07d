// The answer envelope: member order, paging blocks, translation of database texts, the no-value marker
// and the update notice time.
#include "Zedirivez/lib/ReturnDefault.h"

#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/web/WorkerPool.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using json = TJSONValue;

const std::string kDuplicateKey = "Esse registro não pode ser salvo/alterado, pois existem duplicidades de chave.";
const std::string kForeignKeyDelete = "Esse registro não pode ser excluído porque existem outros registros dependentes.";
// The first line is enough to choose the translation, but both lines have to come back untouched
// in errorOriginal.
const std::string kPrimaryKeyText =
    "violation of PRIMARY or UNIQUE KEY constraint \"PK_FUNCIONARIO\" on table \"FUNCIONARIO\"\n"
    "Problematic key value is (\"CODIGO\" = 15)";
// A user exception raised by a procedure: the exception line, the marker, the message and the place.
const std::string kUserException =
    "exception 12\nEXCEPT_MSG_ERRO\nCompetência já fechada para este funcionário\n"
    "At procedure 'SP_FECHA_COMPETENCIA' line: 25, col: 5";

// A mistake in a literal throws here, so a badly written case stops the test instead of being
// compared.
json J(const char* text) { return json::parse(text); }

// A request as the web layer hands it to a route; with paging on it carries the headers that the paging
// middleware and the counting code leave on it (3 pages, 25 rows, page 2).
horse::THorseRequest MakeRequest(bool paging) {
    horse::THorseRequest req;
    req.Init(horse::TMethodType::mtGet, "GET", "/api/funcionarios", "", "127.0.0.1", 50123);
    // The counters are header texts at this point. The overload for JSON values turns them into
    // numbers, the one for objects leaves them as text. "offset" appears in neither paging block.
    if (paging) {
        req.Headers().AddOrSetValue("XV-Paginate", "true");
        req.Headers().AddOrSetValue("offset", "10");
        req.Headers().AddOrSetValue("page", "2");
        req.Headers().AddOrSetValue("total", "3");
        req.Headers().AddOrSetValue("totalReg", "25");
    }
    return req;
}

// An object whose JSON form is given by the test.
class TFixedObject : public TJsonSerializable {
public:
    explicit TFixedObject(json value) : value_(std::move(value)) {}
    // Returns a copy, so whatever the envelope removes or replaces does not reach the object.
    json ToJSONObject() const override { return value_; }

private:
    json value_;
};

// Restores the process-wide update time, whatever the test did.
class TReturnDefaultUpdate : public ::testing::Test {
protected:
    // Zero means no update time. The other tests compare whole envelopes, and a time left behind
    // would add an updateVersion member to each of them.
    void TearDown() override { TReturnDefault::SetLastUpdateTime(0); }
};

// In this overload both payload and error arrive as text. A payload that parses as JSON is sent as
// JSON, so "123" becomes a number. Other text is trimmed and its line breaks become LF, and a
// blank payload gives no data member. A failure also runs its payload through the translation,
// before deciding whether it is JSON.
TEST(ReturnDefault, TextOverloadTable) {
    struct Case {
        const char* name;
        bool status;
        std::string data;
        // Read only when status is false. An error that is not blank is translated into "error",
        // with the text received kept in "errorOriginal". A blank one is written unchanged,
        // without the other members.
        std::string error;
        // "message" normally repeats the translated error. For an error that is a JSON object, it
        // is that object's own "message" if it is text or a number: {"message":12} gives "12".
        // Without one, or when it is an object, the member is left out, while "error" holds the
        // JSON as plain text.
        json expected;
    };
    const std::vector<Case> cases = {
        {"success with nothing", true, "", "", J(R"({"status":true})")},
        {"blank payload gives no data member", true, " \r\n\t ", "", J(R"({"status":true})")},
        {"plain text payload", true, "Gravado com sucesso", "", J(R"({"status":true,"data":"Gravado com sucesso"})")},
        {"plain text payload is trimmed and its line breaks become LF", true, "  linha 1\r\nlinha 2\rlinha 3 ", "",
         J(R"({"status":true,"data":"linha 1\nlinha 2\nlinha 3"})")},
        {"array payload", true, "[1,2,3]", "", J(R"({"status":true,"data":[1,2,3]})")},
        {"object payload", true, R"({"codigo":5,"nome":"Ana"})", "", J(R"({"status":true,"data":{"codigo":5,"nome":"Ana"}})")},
        {"scalar JSON payloads", true, "123", "", J(R"({"status":true,"data":123})")},
        {"null payload", true, "null", "", J(R"({"status":true,"data":null})")},
        {"an error text with status true writes no error member", true, "[]", "ignorado",
         J(R"({"status":true,"data":[]})")},
        {"failure with empty error", false, "", "", J(R"({"status":false,"error":""})")},
        {"failure with blank error keeps it unchanged", false, "", " \r\n\t", J(R"({"status":false,"error":" \r\n\t"})")},
        {"failure with a database text", false, "Falha ao requisitar o Banco", kPrimaryKeyText,
         json{{"status", false},
              {"message", kDuplicateKey},
              {"error", kDuplicateKey},
              {"errorOriginal", kPrimaryKeyText},
              {"data", "Falha ao requisitar o Banco"}}},
        {"user exception gives its message line", false, "", kUserException,
         json{{"status", false},
              {"message", "Competência já fechada para este funcionário"},
              {"error", "Competência já fechada para este funcionário"},
              {"errorOriginal", kUserException}}},
        {"plain error text", false, "", "Funcionário não encontrado",
         J(R"({"status":false,"message":"Funcionário não encontrado","error":"Funcionário não encontrado",
               "errorOriginal":"Funcionário não encontrado"})")},
        {"JSON error with a string message", false, "", R"({"message":"Período inválido","code":7})",
         J(R"({"status":false,"message":"Período inválido","error":"{\"message\":\"Período inválido\",\"code\":7}",
               "errorOriginal":"{\"message\":\"Período inválido\",\"code\":7}"})")},
        {"JSON error with a numeric message", false, "", R"({"message":12})",
         J(R"({"status":false,"message":"12","error":"{\"message\":12}","errorOriginal":"{\"message\":12}"})")},
        {"JSON error without message", false, "", R"({"code":7})",
         J(R"({"status":false,"error":"{\"code\":7}","errorOriginal":"{\"code\":7}"})")},
        {"JSON error whose message is an object", false, "", R"({"message":{"a":1}})",
         J(R"({"status":false,"error":"{\"message\":{\"a\":1}}","errorOriginal":"{\"message\":{\"a\":1}}"})")},
        {"JSON error that is an array", false, "", "[1,2]",
         J(R"({"status":false,"error":"[1,2]","errorOriginal":"[1,2]"})")},
        {"failure payload goes through the translation", false, "lock time-out on wait transaction", "x",
         J(R"({"status":false,"message":"x","error":"x","errorOriginal":"x",
               "data":"Para efetuar a restauração do Backup é necessário que todos os usuários saiam do sistema."})")},
        {"failure payload of JSON is still JSON", false, R"([{"id":1}])", "x",
         J(R"({"status":false,"message":"x","error":"x","errorOriginal":"x","data":[{"id":1}]})")},
        // A success payload that is JSON is sent as it is, even when a member reads like a database text;
        // the same payload of a failure is translated.
        {"success JSON payload is not translated", true, R"({"obs":"violation of FOREIGN KEY constraint"})", "",
         J(R"({"status":true,"data":{"obs":"violation of FOREIGN KEY constraint"}})")},
        {"success JSON payload with an exception text", true, R"({"obs":"exception 1 EXCEPT_MSG_ERRO Falhou At x"})", "",
         J(R"({"status":true,"data":{"obs":"exception 1 EXCEPT_MSG_ERRO Falhou At x"}})")},
        {"failure JSON payload is translated", false, R"({"obs":"violation of FOREIGN KEY constraint"})", "x",
         json{{"status", false}, {"message", "x"}, {"error", "x"}, {"errorOriginal", "x"}, {"data", kForeignKeyDelete}}},
        // Only a JSON number equal to the marker becomes null.
        {"marker number in a payload", true, R"({"id":-987654321,"obs":"código -987654321","big":-9876543210})", "",
         J(R"({"status":true,"data":{"id":null,"obs":"código -987654321","big":-9876543210}})")},
        {"marker as the whole payload", true, "-987654321", "", J(R"({"status":true,"data":null})")},
        {"longer number that contains the marker", true, "-9876543210", "", J(R"({"status":true,"data":-9876543210})")},
        {"marker inside a text payload", true, "Valor -987654321", "", J(R"({"status":true,"data":"Valor -987654321"})")},
        {"marker inside an error text", false, "", "Código -987654321 inválido",
         J(R"({"status":false,"message":"Código -987654321 inválido","error":"Código -987654321 inválido",
               "errorOriginal":"Código -987654321 inválido"})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json env = TReturnDefault::getReturn(c.status, c.data, c.error);
        // A discarded value is how the envelope reports that it could not be built. Checking it
        // first separates that failure from a wrong member.
        ASSERT_FALSE(env.is_discarded());
        // Comparing the dumped text pins the order of the members as well, and tells 12 from "12".
        EXPECT_EQ(env.dump(), c.expected.dump());
    }
}

// Here the payload is already JSON. Compared with the text overload, a failure writes only
// "error", exactly as given, with no message or errorOriginal, and a missing payload becomes an
// empty object instead of no member.
TEST(ReturnDefault, JsonValueOverloadTable) {
    struct Case {
        const char* name;
        bool paging;
        bool status;
        // Empty means that the call gets a null pointer, which is not the same as a payload
        // holding JSON null.
        std::optional<json> data;
        std::string error;
        json expected;
    };
    const std::vector<Case> cases = {
        {"object without paging", false, true, J(R"({"codigo":1})"), "", J(R"({"status":true,"data":{"codigo":1}})")},
        {"array with paging", true, true, J("[1,2]"), "",
         J(R"({"status":true,"data":[1,2],"paginacao":{"total":3,"totalReg":25,"page":2}})")},
        {"no payload with paging", true, true, std::nullopt, "",
         J(R"({"status":true,"data":{},"paginacao":{"total":3,"totalReg":25,"page":2}})")},
        {"no payload without paging", false, true, std::nullopt, "", J(R"({"status":true,"data":{}})")},
        {"failure keeps the error untranslated", false, false, std::nullopt, kPrimaryKeyText,
         json{{"status", false}, {"error", kPrimaryKeyText}, {"data", json::object()}}},
        {"an error text with status true writes no error member", false, true, J("[]"), "ignorado",
         J(R"({"status":true,"data":[]})")},
        {"marker number becomes null, text is kept", false, true, J(R"({"id":-987654321,"obs":"-987654321"})"), "",
         J(R"({"status":true,"data":{"id":null,"obs":"-987654321"}})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        horse::THorseRequest req = MakeRequest(c.paging);
        // The overload takes a pointer it can write through and removes a paging member from the
        // caller's object. The table is const, so each call works on its own copy.
        std::optional<json> data = c.data;
        json env = TReturnDefault::getReturn(req, c.status, data ? &*data : nullptr, c.error);
        ASSERT_FALSE(env.is_discarded());
        EXPECT_EQ(env.dump(), c.expected.dump());
    }
}

// Two changes with different reach: the paging member is taken out of the caller's own object,
// while the marker is replaced only in the envelope.
TEST(ReturnDefault, JsonValueOverloadTakesPagingOutOfTheCallersObjectOnly) {
    horse::THorseRequest req = MakeRequest(false);
    json data = J(R"({"itens":[1],"paginacao":{"total":9},"id":-987654321})");
    json env = TReturnDefault::getReturn(req, true, &data, "");
    // The old paging member goes even though this request has no paging. Left in, it would reach
    // the client as part of the data.
    EXPECT_EQ(env.dump(), R"({"status":true,"data":{"itens":[1],"id":null}})");
    // The caller's object loses its paging member and nothing else.
    EXPECT_EQ(data.dump(), R"({"itens":[1],"id":-987654321})");

    // A "paginacao" below the top level belongs to the payload.
    json nested = J(R"({"item":{"paginacao":1}})");
    EXPECT_EQ(TReturnDefault::getReturn(req, true, &nested, "").dump(), R"({"status":true,"data":{"item":{"paginacao":1}}})");
}

TEST(ReturnDefault, PagingIsReadFromTheRequestItself) {
    // Paging needs the flag; counters alone do not add the block.
    horse::THorseRequest off = MakeRequest(true);
    // Replaces the "true" set by MakeRequest. The page and total headers are still there, so only
    // the flag can be what switches the block off.
    off.Headers().AddOrSetValue("XV-Paginate", "false");
    // Has no paging member to lose, so the same array can serve all the calls below.
    json data = json::array();
    EXPECT_EQ(TReturnDefault::getReturn(off, true, &data, "").dump(), R"({"status":true,"data":[]})");

    horse::THorseRequest upper = MakeRequest(true);
    // Header names ignore case, so this overwrites the same flag. The value is compared without
    // regard to case too, hence "TRUE" still means on.
    upper.Headers().AddOrSetValue("xv-paginate", "TRUE");
    EXPECT_EQ(TReturnDefault::getReturn(upper, true, &data, "").dump(),
              R"({"status":true,"data":[],"paginacao":{"total":3,"totalReg":25,"page":2}})");

    // No request: no paging.
    EXPECT_EQ(TReturnDefault::getReturn(nullptr, true, &data, "").dump(), R"({"status":true,"data":[]})");

    // A snapshot of a request keeps its header names in lower case.
    TRequestContent snapshot;
    snapshot.PathInfo = "/api/funcionarios";
    snapshot.header.AddOrSetValue("xv-paginate", "true");
    snapshot.header.AddOrSetValue("page", "4");
    snapshot.header.AddOrSetValue("total", "5");
    // Stored as "totalreg", while the block in the answer is still written with "totalReg".
    // Looking it up by the mixed-case name would find nothing in a snapshot.
    snapshot.header.AddOrSetValue("totalreg", "41");
    EXPECT_EQ(TReturnDefault::getReturn(snapshot, true, &data, "").dump(),
              R"({"status":true,"data":[],"paginacao":{"total":5,"totalReg":41,"page":4}})");
}

// For an object the paging block goes inside "data", as its last member and with text values, and
// not beside it as for a JSON value. With no object the data is empty and gets no block even when
// the request pages.
TEST(ReturnDefault, ObjectOverloadTable) {
    // The list brings its own counters of 9 and 99, which differ from the request's 3, 2 and 25,
    // so a block that was kept instead of replaced would show.
    const json list = J(R"({"itens":[{"codigo":1,"nome":"Ana"}],"paginacao":{"total":9,"page":9,"totalReg":99}})");
    struct Case {
        const char* name;
        bool paging;
        bool status;
        std::optional<json> object;
        std::string error;
        json expected;
    };
    const std::vector<Case> cases = {
        {"list with paging: its own block replaced, last, with text values", true, true, list, "",
         J(R"({"status":true,"data":{"itens":[{"codigo":1,"nome":"Ana"}],
               "paginacao":{"total":"3","page":"2","totalReg":"25"}}})")},
        {"list without paging: its own block removed", false, true, list, "",
         J(R"({"status":true,"data":{"itens":[{"codigo":1,"nome":"Ana"}]}})")},
        {"no object with paging", true, true, std::nullopt, "", J(R"({"status":true,"data":{}})")},
        {"failure keeps the error untranslated", false, false, J(R"({"codigo":1})"), kPrimaryKeyText,
         json{{"status", false}, {"error", kPrimaryKeyText}, {"data", {{"codigo", 1}}}}},
        {"an error text with status true writes no error member", false, true, J(R"({"codigo":1})"), "ignorado",
         J(R"({"status":true,"data":{"codigo":1}})")},
        {"marker number becomes null, text is kept", false, true,
         J(R"({"codigo":-987654321,"obs":"x-987654321","big":-9876543210})"), "",
         J(R"({"status":true,"data":{"codigo":null,"obs":"x-987654321","big":-9876543210}})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        horse::THorseRequest req = MakeRequest(c.paging);
        // Declared outside the condition because the call below gets its address. It stays empty
        // for the case that passes a null pointer.
        std::optional<TFixedObject> object;
        if (c.object) object.emplace(*c.object);
        json env = TReturnDefault::getReturn(req, c.status, object ? &*object : nullptr, c.error);
        ASSERT_FALSE(env.is_discarded());
        EXPECT_EQ(env.dump(), c.expected.dump());
    }
}

TEST(ReturnDefault, ObjectThatIsNotAJsonObjectGivesNoValueAndALogLine) {
    testing_support::TTempDir dir;
    // These folders are process-wide and are about to point into a temporary folder, so the old
    // ones are kept for the end of the test.
    const std::string savedConfig = TServerPlaces::ConfigDir, savedProduct = TServerPlaces::ProductDir;
    testing_support::UsePlaces(dir);

    horse::THorseRequest req = MakeRequest(true);
    // The paging block and the marker work on the members of an object, and an array has none. The
    // call then gives a discarded value instead of throwing.
    TFixedObject notAnObject(json::array({1, 2}));
    json env = TReturnDefault::getReturn(req, true, &notAnObject, "");
    EXPECT_TRUE(env.is_discarded());
    // The line carries the envelope as far as it was built.
    EXPECT_EQ(TLibFunctions::GetLastLog(), R"({"status":true})");

    // The log line is handled by a pool thread. It has to finish before the folders are switched
    // back and before the temporary one is removed at the end of the test.
    horse::TWorkerPools::Pool("log").WaitIdle();
    TServerPlaces::ConfigDir = savedConfig;
    TServerPlaces::ProductDir = savedProduct;
}

TEST(ReturnDefault, ReplaceNoValueChangesOnlyNumbersEqualToTheMarker) {
    json value = J(R"({"a":[-987654321,{"b":-987654321}],"c":"-987654321","d":-9876543210,"e":987654321,
                      "f":-987654321.0,"g":-98765432,"h":[["-987654321"]]})");
    TReturnDefault::ReplaceNoValue(value);
    EXPECT_EQ(value.dump(),
              R"({"a":[null,{"b":null}],"c":"-987654321","d":-9876543210,"e":987654321,"f":null,"g":-98765432,)"
              R"("h":[["-987654321"]]})");
}

// The time is the last member at the top level in all three overloads, after the paging block
// where there is one beside the data.
TEST_F(TReturnDefaultUpdate, EveryOverloadEndsWithTheUpdateTimeOnceOneWasSet) {
    horse::THorseRequest req = MakeRequest(true);
    json data = J(R"({"codigo":1})");
    TFixedObject object(J(R"({"codigo":1})"));

    // Holds only while no time is set, which is why the fixture puts it back to zero after each
    // test.
    EXPECT_FALSE(TReturnDefault::getReturn(true, "x", "").contains("updateVersion"));

    // Only the time of day reaches the answer, as "14:05:09". The date given here does not appear.
    TReturnDefault::SetLastUpdateTime(TBrFormat::EncodeDateTime(2024, 6, 1, 14, 5, 9));
    EXPECT_EQ(TReturnDefault::getReturn(true, "x", "").dump(), R"({"status":true,"data":"x","updateVersion":"14:05:09"})");
    EXPECT_EQ(TReturnDefault::getReturn(false, "", "falhou").dump(),
              R"({"status":false,"message":"falhou","error":"falhou","errorOriginal":"falhou","updateVersion":"14:05:09"})");
    EXPECT_EQ(TReturnDefault::getReturn(req, true, &data, "").dump(),
              R"({"status":true,"data":{"codigo":1},"paginacao":{"total":3,"totalReg":25,"page":2},"updateVersion":"14:05:09"})");
    EXPECT_EQ(TReturnDefault::getReturn(req, true, &object, "").dump(),
              R"({"status":true,"data":{"codigo":1,"paginacao":{"total":"3","page":"2","totalReg":"25"}},"updateVersion":"14:05:09"})");

    // Setting zero removes the member again; it is not sent as "00:00:00".
    TReturnDefault::SetLastUpdateTime(0);
    EXPECT_EQ(TReturnDefault::getReturn(true, "x", "").dump(), R"({"status":true,"data":"x"})");
}

// User exceptions are tried first, so one whose message mentions a FOREIGN KEY is still shown as
// raised. The message runs from the marker to the first "at ", in any case and even inside a word:
// "Format inválido" is cut to "Form". For the second marker and for a plain exception, text up to
// the first " - " is dropped as well.
TEST(ReturnDefault, TranslateDatabaseMessageTable) {
    struct Case {
        const char* name;
        // Line breaks matter to some rules. The connection text must be the whole first line,
        // which ends at LF, so with CR LF the leftover CR makes it differ and the general rule
        // applies. The unknown-token rule also accepts CR alone as a break and ignores a final
        // one.
        std::string input;
        std::string expected;
    };
    // Expected for the connection error whether it stands alone or has more lines after it.
    const std::string connection =
        "Foi detectado um erro de conexão com o Banco de Dados, verifique as configurações de rede!";
    // Expected only when the input is nothing but that phrase, in any case, accented letters
    // included. A full stop at the end is enough to miss the rule.
    const std::string catastrophic =
        "Não foi possível realizar esta operação. Houve um erro na conexão com o Banco de Dados. Feche o sistema e "
        "tente novamente. Se o problema persistir, contate o suporte técnico.";
    // After the exceptions the first rule that matches wins: a text with both a duplicate key and
    // a lock time-out is reported as the duplicate. The foreign key cases share their opening
    // words, and the second line decides between insert and delete. A text that no rule knows is
    // returned trimmed, with LF line breaks.
    const std::vector<Case> cases = {
        // User exceptions raised by procedures.
        {"four-line user exception", kUserException, "Competência já fechada para este funcionário"},
        {"four-line user exception with CR LF",
         "exception 12\r\nEXCEPT_MSG_ERRO\r\nCompetência já fechada\r\nAt procedure 'SP_X' line: 2, col: 1",
         "Competência já fechada"},
        {"second marker, text before \" - \" dropped",
         "exception 3\nEXCESSAO_FIREBIRD\nERRO 45 - Saldo de férias insuficiente\nAt procedure 'SP_FERIAS' line: 8, col: 3",
         "Saldo de férias insuficiente"},
        {"only the first \" - \" is dropped",
         "exception 9\nEXCESSAO_FIREBIRD\nE1 - Valor - inválido\nAt procedure 'SP_Y' line: 1, col: 1", "Valor - inválido"},
        {"first marker wins over the second",
         "exception 1 EXCESSAO_FIREBIRD Outra EXCEPT_MSG_ERRO Mensagem certa At procedure 'P'", "Mensagem certa"},
        {"plain exception, text after its name",
         "Exception 7 - Registro bloqueado por outro usuário\nAt trigger 'TG_FUNC' line: 3, col: 1",
         "Registro bloqueado por outro usuário"},
        {"plain exception with lines joined by blanks", "exception 7\nE_GENERICA\nRegistro bloqueado\nAt trigger 'TG'",
         "7 E_GENERICA Registro bloqueado"},
        {"no \"At \" after the marker", "exception 4 EXCEPT_MSG_ERRO   Mensagem final  ", "Mensagem final"},
        // The search for "AT " ignores case and word limits.
        {"\"at \" inside a word ends the message", "exception 2\nEXCEPT_MSG_ERRO\nFormat inválido\nAt procedure 'P'", "Form"},
        {"exception comes before the other rules",
         "exception 1\nEXCEPT_MSG_ERRO\nviolation of FOREIGN KEY simulada\nAt procedure 'P'",
         "violation of FOREIGN KEY simulada"},
        // The rules on the input as received.
        {"connection lost", "Error writing data to the connection.", connection},
        {"connection lost, first line only", "error writing data to the connection.\nsend_packet/send", connection},
        {"a CR before the LF stays part of the first line", "Error writing data to the connection.\r\nsend_packet/send",
         "Error writing data to the connection.\nsend_packet/send"},
        {"connection text not on the first line", "Falha\nError writing data to the connection.",
         "Falha\nError writing data to the connection."},
        {"float", "'12,3a' is not a valid floating point value", "Valor digitado inválido!"},
        {"time", "'25:61' is not a valid time", "Hora Inválida!"},
        {"date", "'31/02/2024' is not a valid date", "Data Inválida, para cancelar pressione ESC."},
        {"required field", "Field 'NOME' must have a value. Use Escape key to abandon changes",
         "Preencha corretamente ou pressione <ESC>!"},
        {"duplicate key", kPrimaryKeyText, kDuplicateKey},
        {"foreign key on insert",
         "violation of FOREIGN KEY constraint \"FK_LANC_FUNC\" on table \"LANCAMENTO\"\n"
         "Foreign key reference target does not exist",
         "Esse registro não pode ser inserido porque não existem os registros dependentes."},
        {"foreign key on delete",
         "violation of FOREIGN KEY constraint \"FK_LANC_FUNC\" on table \"LANCAMENTO\"\n"
         "Foreign key references are present for the record",
         kForeignKeyDelete},
        {"earlier rule wins", "violation of PRIMARY or UNIQUE KEY; lock time-out on wait transaction", kDuplicateKey},
        {"unknown token: last line",
         "Dynamic SQL Error\r\nSQL error code = -104\r\nToken unknown - line 1, column 15\r\nFROMM",
         "Conteúdo desconhecido: 'FROMM'."},
        {"unknown token: a final line break adds no line", "Dynamic SQL Error\nToken unknown - line 1, column 8\nWHER\n",
         "Conteúdo desconhecido: 'WHER'."},
        {"unknown token: CR alone breaks lines", "Token unknown - line 1, column 8\rSELEC", "Conteúdo desconhecido: 'SELEC'."},
        {"unknown token on one line", "Token unknown", "Conteúdo desconhecido: 'Token unknown'."},
        {"printer", "There is no default printer currently selected",
         "Impressora selecionada não é valida ou não está Ativa!"},
        {"catastrophic failure", "Falha catastrófica", catastrophic},
        {"catastrophic failure in capitals", "FALHA CATASTRÓFICA", catastrophic},
        {"catastrophic failure must be the whole text", "Falha catastrófica.", "Falha catastrófica."},
        {"lock time-out", "lock time-out on wait transaction\nobject PESSOAL is in use",
         "Para efetuar a restauração do Backup é necessário que todos os usuários saiam do sistema."},
        {"anything else: trimmed, line breaks as LF", "  Algo deu errado\r\nlinha 2\rlinha 3  ",
         "Algo deu errado\nlinha 2\nlinha 3"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TReturnDefault::TranslateDatabaseMessage(c.input), c.expected);
    }
}

}  // namespace
