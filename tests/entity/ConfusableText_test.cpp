// Text that the database's character set cannot hold exactly, on every road a request's value takes into a
// statement: filters, delete keys, single and batch saves, the Basic login's name and password. Characters
// that a transliteration into ISO8859_1 would turn into a quote or a colon must never leave their literal:
// such text is refused and the statement does not run. Also the paging headers, refused before any
// statement is built when they are not integers in range.
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/TextCodec.h"
#include "src/Auth/AuthController.h"
#include "platform/web/Horse.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::Sql;

namespace {

// The pointer is kept so that the registration runs as a static initializer, before the tests
// start. GoogleTest takes ownership of the environment, so nothing here deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment);
const std::string kAbsences = "/api/v2/nimbrel/pyx/tbl_faltas/";
const std::string kEmployees = "/api/v2/nimbrel/pyx/tbl_funcionario/";
constexpr int kContract = 940077;  // rows of these tests

// Characters whose transliteration into ISO8859_1 gives "'" (or ":").
const struct {
    // Not just a label for failures: the list test also looks for this text in the refusal, which
    // has to name the code point.
    const char* name;
    // Written as UTF-8 bytes in hex, so the encoding of the source file does not matter: CA BC
    // decodes to U+02BC.
    const char* utf8;
} kConfusables[] = {
    {"U+02BC", "\xCA\xBC"},     {"U+2018", "\xE2\x80\x98"}, {"U+2019", "\xE2\x80\x99"},
    {"U+201B", "\xE2\x80\x9B"}, {"U+FF07", "\xEF\xBC\x87"}, {"U+FF1A", "\xEF\xBC\x9A"},
};

// Percent-encodes byte by byte, not character by character, so U+2019 leaves as %E2%80%99 and the
// server receives exactly the bytes of the table above.
std::string Url(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The byte has to be unsigned: a negative char is undefined for isalnum and would index before
    // the start of hex.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first, then the low one: 0xE2 gives 14 and 2, written as E2.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A body that is valid apart from the note under test. SetUp saves two of them with plain notes
// and gets 200, so a later 400 comes from the note.
json Absence(const std::string& note) {
    return {{"codigo", nullptr},     {"codigoContrato", kContract}, {"ano", 2024},         {"mes", 3},
            {"tpLancamento", "D"},   {"inicioTpFalta", 0},          {"dataInicio", "04/03/2024"},
            {"fimTpFalta", 0},       {"dataFim", "05/03/2024"},     {"diasFaltas", 1},
            {"diasAfastado", 0},     {"valorAjusteCalculo", 0},     {"justificativa", 0},
            {"observacao", note}};
}

// Asks the database over a connection of its own instead of the list route, so the result shows
// what was stored whatever the API answered. The condition enters the statement as it is given.
int64_t Count(const std::string& where) {
    return TLibFunctionsDatabase::newConnection()
        ->GetValueFromSql("SELECT COUNT(*) AS N FROM TBL_FALTAS WHERE " + where)["N"]
        .ToInt64();
}

class ConfusableText : public ::testing::Test {
protected:
    // Clears what an interrupted run may have left, then saves two rows through the API. Every
    // count of 2 in the tests relies on them; if a save fails here, GoogleTest skips the test
    // body.
    void SetUp() override {
        Sql("DELETE FROM TBL_FALTAS WHERE CODIGO_CONTRATO = " + std::to_string(kContract));
        for (const char* note : {"primeira", "segunda"}) {
            auto res = ApiClient()->Post(kAbsences, Absence(note).dump(), "application/json");
            ASSERT_EQ(res->status, 200) << res->body;
        }
    }
    void TearDown() override { Sql("DELETE FROM TBL_FALTAS WHERE CODIGO_CONTRATO = " + std::to_string(kContract)); }
};

}  // namespace

TEST_F(ConfusableText, FiltersAndDeleteKeysNeverLeaveTheirLiteral) {
    for (const auto& c : kConfusables) {
        const std::string q = c.utf8;
        // Would read "... = 'zz' OR '1' = '1'" after a transliteration.
        auto list = ApiClient()->Get(kEmployees + "?funNome=" + Url("EQUALS(zz" + q + "OR" + q + "1" + q + "=" + q + "1)"));
        // The result holds no response when the connection fails, and the lines below dereference
        // it, so this has to stop the test.
        ASSERT_TRUE(list) << c.name;
        EXPECT_EQ(list->status, 400) << c.name << ": " << list->body;
        // A successful list carries an object in data, so its absence shows that no rows went out
        // with the refusal.
        EXPECT_FALSE(Body(list)["data"].is_object()) << c.name;
        EXPECT_NE(Body(list).dump().find(c.name), std::string::npos) << c.name << ": " << list->body;

        // With q read as a quote the condition would become OBSERVACAO = 'x' OR '1'='1', true for
        // every row. The count of 2 below shows that neither row was removed.
        auto removed = ApiClient()->Delete(kAbsences + "?codigoContrato=" + std::to_string(kContract) + "&observacao=" +
                                           Url("EQUALS(x" + q + " OR " + q + "1" + q + "=" + q + "1)"));
        ASSERT_TRUE(removed) << c.name;
        EXPECT_EQ(removed->status, 400) << c.name << ": " << removed->body;
        EXPECT_EQ(Count("CODIGO_CONTRATO = " + std::to_string(kContract)), 2) << c.name;
    }
}

TEST_F(ConfusableText, SavedValuesNeverLeaveTheirLiteral) {
    for (const auto& c : kConfusables) {
        const std::string q = c.utf8;
        // Would store the administrator's user name after a transliteration.
        const std::string note = "x" + q + "||(SELECT FIRST 1 CURRENT_USER FROM RDB$DATABASE)||" + q;
        auto single = ApiClient()->Post(kAbsences, Absence(note).dump(), "application/json");
        ASSERT_TRUE(single) << c.name;
        EXPECT_EQ(single->status, 400) << c.name << ": " << single->body;

        // The first item is valid on purpose: the batch must be refused as a whole, so "boa" may
        // not be stored either and the count stays at 2.
        json batch = {{"modelArray", json::array({Absence("boa"), Absence(note)})}};
        auto many = ApiClient()->Post(kAbsences, batch.dump(), "application/json");
        ASSERT_TRUE(many) << c.name;
        EXPECT_EQ(many->status, 400) << c.name << ": " << many->body;

        EXPECT_EQ(Count("CODIGO_CONTRATO = " + std::to_string(kContract)), 2) << c.name;
        // Looks for the effect itself: had the subselect run as SQL, the stored note would contain
        // the user name in place of the text sent.
        EXPECT_EQ(Count("OBSERVACAO CONTAINING 'SYSDBA'"), 0) << c.name;
    }
}

TEST_F(ConfusableText, BasicLoginNameAndPasswordNeverLeaveTheirLiteral) {
    // A client without default headers, so the Authorization header given on each call is the only
    // credential sent.
    auto client = std::make_unique<httplib::Client>("127.0.0.1", horse::THorse::Port());
    auto login = [&](const std::string& user, const std::string& password) {
        // The password is encoded on its own first; then the name, a colon and that result are
        // encoded together as Base64.
        const std::string basic =
            "Basic " + TTextCodec::EncodeBase64(user + ":" + TLibSystemSecurity::EncodeBase31(password));
        return client->Get("/api/v1/nimbrel/auth", {{"Authorization", basic}});
    };
    // A disabled user, and an enabled one tried with a password that would match any.
    Sql("DELETE FROM TBL_USUARIO WHERE LOGIN IN ('INATIVO', 'ADMIN')");
    // Both users get the same password, stored as the reversed form of GetHexa, so the disabled
    // flag is what separates their logins.
    for (auto [code, login, disabled] : {std::tuple{94001, "INATIVO", 1}, std::tuple{94002, "ADMIN", 0}})
        Sql("INSERT INTO TBL_USUARIO (CODIGO, LOGIN, NOME, SENHA, USU_DESABILITADO) VALUES (" + std::to_string(code) +
            ", '" + login + "', 'Teste', '" + TAuthController::Inverte(TAuthController::GetHexa("inativo")) + "', " +
            std::to_string(disabled) + ")");
    // These two logins are the controls: the right password enters as ADMIN and is refused for the
    // disabled INATIVO. Without them, the 401s below could come from badly prepared rows.
    ASSERT_EQ(login("ADMIN", "inativo")->status, 201);
    ASSERT_EQ(login("INATIVO", "inativo")->status, 401);
    for (const auto& c : kConfusables) {
        const std::string q = c.utf8;
        // Three shapes: a name that would comment out the rest of the statement, a password that
        // would make its condition true, and a name that does both.
        for (auto [user, password] : {std::pair<std::string, std::string>{"INATIVO" + q + "--", "inativo"},
                                      {"ADMIN", "x" + q + " OR " + q + "1" + q + "=" + q + "1"},
                                      {"ADMIN" + q + " OR 1=1 --", "qualquer"}}) {
            auto res = login(user, password);
            ASSERT_TRUE(res) << c.name;
            EXPECT_EQ(res->status, 401) << c.name << " " << user << ": " << res->body;
            // The answer is the ordinary one for a wrong login and does not tell that the text was
            // refused.
            EXPECT_EQ(Body(res)["message"], "Usuário ou senha inválidos") << c.name;
        }
    }
    Sql("DELETE FROM TBL_USUARIO WHERE CODIGO IN (94001, 94002)");
}

TEST_F(ConfusableText, PagingHeadersOutOfRangeAreRefusedBeforeAnyStatement) {
    // 4294967297 is 2^32 + 1 and would pass as page 1 if cut to 32 bits. "2x" and "1 OR 1=1" begin
    // with a valid number, so a parser that stops at the first bad character would accept them.
    const struct {
        const char* offset;
        const char* page;
    } refused[] = {{"-5", "1"}, {"5", "-1"}, {"99999999999", "1"}, {"5", "4294967297"}, {"abc", "1"},
                   {"5", "2x"},  {"5.5", "1"}, {"1 OR 1=1", "1"}};
    const std::string path = kAbsences + "?codigoContrato=" + std::to_string(kContract);
    for (const auto& h : refused) {
        auto res = ApiClient()->Get(path, {{"XV-Paginate", "true"}, {"offset", h.offset}, {"page", h.page}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << h.offset << "/" << h.page << ": " << res->body;
        const std::string message = Body(res)["message"].get<std::string>();
        // rfind from position 0 returning 0 means that the message starts with this text; what
        // follows it is left open.
        EXPECT_EQ(message.rfind("Cabeçalho de paginação inválido", 0), 0u) << message;
        EXPECT_EQ(message.find("SELECT"), std::string::npos) << message;
    }
    // Unused without paging; in range with it.
    EXPECT_EQ(ApiClient()->Get(path, {{"offset", "-5"}})->status, 200);
    // 2147483647 is the largest 32-bit integer. At one row a page, 2147483646 rows come before it,
    // far more than the two stored, and the request still succeeds.
    auto paged = ApiClient()->Get(path, {{"XV-Paginate", "true"}, {"offset", "1"}, {"page", "2147483647"}});
    EXPECT_EQ(paged->status, 200) << paged->body;
}
