// The employee portal over HTTP: the login by CPF and portal password, the portal token it hands out
// (what its subject carries and what it never carries), the routes that token reaches and the rows it
// reads there (its own employee's only), and the password change (its own employee only).
//
// Rows of these tests use codes from 940001 up (employees, contracts), 9401 up (lookups), 8401 (entity)
// and the payroll month 2031/7, so that other suites working on the same tables are left alone.
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using json = nlohmann::ordered_json;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::Sql;

namespace {

// The callback handed to the environment turns ShowLogs on. Tests below search the log for
// passwords, and finding none would mean little if nothing were logged.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new testing_support::TServerEnvironment([] { TServerSettings::ShowLogs = true; }));

const std::string kAuth = "/api/v2/nimbrel/pyx/tbl_funcionario/auth";
const std::string kUpdate = "/api/v2/nimbrel/pyx/tbl_funcionario/updatesenha";
const std::string kContracts = "/api/v2/nimbrel/pyx/tbl_contratofuncionario/";
const std::string kPayslips = "/api/v2/nimbrel/pyx/funcionariofolha/";

// The contracts of both employees reuse these numbers as their own codes, so 940001 is Ana and
// also Ana's contract. That lets one expected value serve for funCodigo and for codContr.
constexpr int kAna = 940001;    // signs in
constexpr int kBruno = 940002;  // another employee
const std::string kAnaCpf = "94000194001";
// SetUp writes this same password inside a statement as 'segredo''1', where the doubled quote
// stands for one. A change here has to be made there too.
const std::string kAnaSenha = "segredo'1";  // a quote that the statement must keep literal
// Refusals are compared with this whole body, so an extra key that told more about the cause would
// fail the test as well.
const json kRefused = {{"status", false}, {"error", "Usuário ou senha inválida."}, {"data", json::object()}};

// Unlike ApiClient, this client carries only the token it is given. With an empty token no
// Authorization header is sent at all, which is how the login and the "no token" case are tried.
// Each call makes a new client, so no header passes from one test to another.
std::unique_ptr<httplib::Client> Client(const std::string& token = "") {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", horse::THorse::Port());
    c->set_read_timeout(30, 0);
    if (!token.empty()) c->set_default_headers({{"Authorization", "Bearer " + token}});
    return c;
}

httplib::Result Login(const json& body) { return Client()->Post(kAuth, body.dump(), "application/json"); }

// An empty text stands for any failed login. Callers therefore check that the token is not empty
// before using it, or use the call itself to see whether a password signs in.
std::string PortalToken(const std::string& cpf = kAnaCpf, const std::string& senha = kAnaSenha) {
    auto res = Login({{"username", cpf}, {"senha", senha}});
    if (!res || res->status != 200) return "";
    return Body(res)["data"]["token"].get<std::string>();
}

// The claims are the second of the token's three parts, between the dots. With dots at 5 and 12,
// substr(6, 6) takes characters 6 to 11. The signature is not checked here; the server does that
// when the token is used.
json Claims(const std::string& token) {
    size_t d1 = token.find('.'), d2 = token.find('.', d1 + 1);
    return json::parse(TTextCodec::DecodeBase64Url(token.substr(d1 + 1, d2 - d1 - 1)));
}

// A null is returned as "<null>", so a test can tell a password that was cleared to null from one
// stored as an empty text.
std::string StoredPassword(int code) {
    auto row = TLibFunctionsDatabase::newConnection()->GetValueFromSql(
        "SELECT FUN_SENHAONLINE FROM TBL_FUNCIONARIO WHERE FUN_CODIGO = " + std::to_string(code));
    return row["FUN_SENHAONLINE"].IsNull() ? "<null>" : row["FUN_SENHAONLINE"].AsText();
}

// Here, unlike in the employees' tests, a list without rows becomes an empty array, which Values
// turns into an empty set. A refusal looks the same, so the status has to be checked first.
json Rows(const httplib::Result& res) {
    json data = Body(res)["data"];
    return data.is_object() && data.contains("modelArray") ? data["modelArray"] : json::array();
}

// Ana (one contract, one payslip) and Bruno (the same), with what the contracts' and payslips'
// statements join: entity, secretariat, position, class-level, movement, an opened and released month.
class Portal : public ::testing::Test {
protected:
    // Payslips, settings and opening are deleted by month and not by code, so nobody else's rows
    // may use 2031/7. Movements go before contracts, and employees last, so that nothing still
    // refers to a row when it is deleted.
    static void Clean() {
        Sql("DELETE FROM TBL_FLPAGTO WHERE ANO = 2031 AND MES = 7");
        Sql("DELETE FROM PYX_CONFIG_MENSAL WHERE ANO = 2031 AND MES = 7");
        Sql("DELETE FROM TBL_ABFEC WHERE ANO = 2031 AND MES = 7");
        Sql("DELETE FROM TBL_CONTRATO_CARGO WHERE CONT_CODIGO BETWEEN 940001 AND 940999");
        Sql("DELETE FROM TBL_CONTRATO WHERE CONT_CODIGO BETWEEN 940001 AND 940999");
        Sql("DELETE FROM TBL_CLASSENIVELDOCARGO WHERE CLNI_CODIGO BETWEEN 9401 AND 9499");
        Sql("DELETE FROM TBL_CARGOS WHERE CAR_CODIGO BETWEEN 9401 AND 9499");
        Sql("DELETE FROM TBL_SECRETARIA WHERE SEC_COD_SEC BETWEEN 9401 AND 9499");
        Sql("DELETE FROM TBL_ENTIDADE WHERE ENT_CODIGO = 8401");
        Sql("DELETE FROM TBL_FUNCIONARIO WHERE FUN_CODIGO BETWEEN 940001 AND 940999");
    }

    void SetUp() override {
        Clean();
        // Ana also gets a web password, so that its absence from the answers and the token can be
        // checked. Both passwords of these tests are distinctive texts that a plain search can
        // find.
        for (const std::string& s : {
                 "INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N, FUN_SENHAONLINE, FUN_PSSWD_WEB) VALUES "
                 "(940001, 'Teste Portal Ana', '" + kAnaCpf + "', 'segredo''1', 'web-secreta')",
                 std::string("INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N, FUN_SENHAONLINE) VALUES "
                             "(940002, 'Teste Portal Bruno', '94000294002', 'outra')"),
                 // Rows that a blank login would match if it reached the database.
                 std::string("INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N, FUN_SENHAONLINE) VALUES "
                             "(940003, 'Teste Portal Sem CPF', '', '')"),
                 std::string("INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N, FUN_SENHAONLINE) VALUES "
                             "(940004, 'Teste Portal Sem Senha', '94000494004', '')"),
                 std::string("INSERT INTO TBL_ENTIDADE (ENT_CODIGO, ENT_DESCRICAO) VALUES (8401, 'Prefeitura do Portal')"),
                 std::string("INSERT INTO TBL_SECRETARIA (SEC_COD_SEC, SEC_DESCRICAO) VALUES (9401, 'Secretaria do Portal')"),
                 std::string("INSERT INTO TBL_CARGOS (CAR_CODIGO, CAR_DESCRICAO, CD_CBO) VALUES (9401, 'Agente', '411005')"),
                 std::string("INSERT INTO TBL_CLASSENIVELDOCARGO (CLNI_CODIGO, CAR_CODIGO, CLNI_CLASSE, CLNI_NIVEL) "
                             "VALUES (9401, 9401, 'A', 'I')"),
             })
            Sql(s);
        // Both employees get exactly the same set of rows, differing only in the code. When the
        // portal shows one and not the other, the cause can only be whose token it is.
        for (int code : {kAna, kBruno}) {
            const std::string c = std::to_string(code);
            Sql("INSERT INTO TBL_CONTRATO (CONT_CODIGO, CONT_COD_FUNCIONARIO, CONT_DT_ADMISSAO) VALUES (" + c + ", " +
                c + ", '2020-01-01')");
            Sql("INSERT INTO TBL_CONTRATO_CARGO (CONT_CODIGO, TRA_CODIGO, TRA_DATA, CONT_COD_SECRETARIA, CAR_CODIGO, "
                "CLNI_CODIGO) VALUES (" + c + ", 1, '2020-01-01', 9401, 9401, 9401)");
            Sql("INSERT INTO TBL_FLPAGTO (TIPO, ANO, MES, COD_CONTR, COD_SEC, COD_DEP, COD_LOT, COD_PROJAT, COD_CARGO, "
                "MENSAL) VALUES (1, 2031, 7, " + c + ", 9401, 1, 1, 1, 9401, 1)");
        }
        // One opening and one settings row serve the payslips of both employees, so they are
        // inserted once, outside the loop.
        Sql("INSERT INTO TBL_ABFEC (ANO, MES) VALUES (2031, 7)");
        Sql("INSERT INTO PYX_CONFIG_MENSAL (ANO, MES, PORTAL_VISULIZAR_F_MENSAL, PORTAL_VISULIZAR_F_13, "
            "PORTAL_VISULIZAR_F_COMP) VALUES (2031, 7, 1, 1, 1)");
    }
    void TearDown() override { Clean(); }
};

// A set drops repeats and order, so it tells whose rows came back, not how many. A null under the
// key would throw instead of being skipped.
std::set<int> Values(const json& rows, const char* key) {
    std::set<int> out;
    for (auto& r : rows) out.insert(r[key].get<int>());
    return out;
}

}  // namespace

// ---- login --------------------------------------------------------------------------------------

TEST_F(Portal, AnEmployeeSignsInAndGetsAnHourLongPortalTokenWithoutAnyPassword) {
    auto res = Login({{"username", kAnaCpf}, {"senha", kAnaSenha}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    json body = Body(res);
    EXPECT_EQ(body["status"], true);
    const json& data = body["data"];
    std::vector<std::string> keys;
    // The JSON type keeps keys in the order they arrive, so this comparison checks the order of
    // the answer's keys as well as their names.
    for (auto& [k, v] : data.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"index", "nome", "id", "token", "modelArray"}));
    EXPECT_EQ(data["index"], std::to_string(kAna));
    EXPECT_EQ(data["nome"], "Teste Portal Ana");
    EXPECT_EQ(data["id"], "orvanePYX");
    // In the answer modelArray is a text that holds JSON, so it needs a parse of its own. In the
    // token's subject it is a real array, as the checks further down show.
    ASSERT_TRUE(data["modelArray"].is_string());
    json employee = json::parse(data["modelArray"].get<std::string>());
    EXPECT_EQ(employee["funCodigo"], kAna);
    EXPECT_EQ(employee["funCpfN"], kAnaCpf);

    json claims = Claims(data["token"]);
    EXPECT_FALSE(claims.contains("iss"));
    const double now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The expiry counts seconds since 1970. The margin of 5 covers the time between making the
    // token and reading the clock here.
    EXPECT_NEAR(claims["exp"].get<double>(), now + 3600, 5);
    json subject = json::parse(claims["sub"].get<std::string>());
    EXPECT_EQ(subject["status"], true);
    EXPECT_EQ(subject["accessRouterUser"], "orvanePYX");
    EXPECT_FALSE(subject.contains("user"));
    ASSERT_EQ(subject["data"]["modelArray"].size(), 1u);
    EXPECT_EQ(subject["data"]["modelArray"][0]["funCodigo"], kAna);

    // Neither password, under any key, in the answer or the token.
    for (const std::string& text : {res->body, claims["sub"].get<std::string>()}) {
        for (const char* secret : {"segredo", "web-secreta", "funSenhaonline", "funPsswdWeb"})
            EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}

TEST_F(Portal, RefusedLoginsSayNeitherWhichValueWasWrongNorReachBlankRows) {
    // Every case has to give the same 401 and body, so the caller cannot tell a wrong CPF from a
    // wrong password. The doubled quote matters: pasted unescaped into a statement, segredo''1
    // would be read as segredo'1 and would match Ana. The blank cases aim at rows 940003 and
    // 940004, which hold empty values, and the number 0 must not pass for a text.
    struct TCase {
        const char* what;
        json body;
    } cases[] = {
        {"wrong password", {{"username", kAnaCpf}, {"senha", "segredo"}}},
        {"the quote doubled is another password", {{"username", kAnaCpf}, {"senha", "segredo''1"}}},
        {"another employee's password", {{"username", kAnaCpf}, {"senha", "outra"}}},
        {"unknown CPF", {{"username", "00000000000"}, {"senha", kAnaSenha}}},
        {"blank CPF and password (a row holds both empty)", {{"username", ""}, {"senha", ""}}},
        {"blank password (the row's is empty)", {{"username", "94000494004"}, {"senha", ""}}},
        {"password of spaces", {{"username", "94000494004"}, {"senha", "   "}}},
        {"blank CPF with a password", {{"username", " "}, {"senha", kAnaSenha}}},
        {"no keys", json::object()},
        {"password not a text", {{"username", "94000494004"}, {"senha", 0}}},
        // The database cannot hold the character: no stored password has it, and no message names it.
        {"password the database cannot hold", {{"username", kAnaCpf}, {"senha", "senha\xF0\x9F\x98\x80"}}},
    };
    for (auto& c : cases) {
        auto res = Login(c.body);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, 401) << c.what << ": " << res->body;
        EXPECT_EQ(Body(res), kRefused) << c.what;
    }
}

TEST_F(Portal, TwoEmployeesWithTheSameCpfAndPasswordAreBothInTheSubject) {
    // Code 940005 lies within the range Clean deletes, so the extra row needs no removal of its
    // own.
    Sql("INSERT INTO TBL_FUNCIONARIO (FUN_CODIGO, FUN_NOME, FUN_CPF_N, FUN_SENHAONLINE) VALUES "
        "(940005, 'Teste Portal Ana Segunda', '" + kAnaCpf + "', 'segredo''1')");
    auto res = Login({{"username", kAnaCpf}, {"senha", kAnaSenha}});
    ASSERT_EQ(res->status, 200) << res->body;
    const json data = Body(res)["data"];
    json subject = json::parse(Claims(data["token"])["sub"].get<std::string>());
    EXPECT_EQ(Values(subject["data"]["modelArray"], "funCodigo"), (std::set<int>{kAna, 940005}));
    // The answer describes the subject's first employee, the one whose password a portal token may change.
    const json& first = subject["data"]["modelArray"][0];
    EXPECT_EQ(data["index"], std::to_string(first["funCodigo"].get<int>()));
    EXPECT_EQ(json::parse(data["modelArray"].get<std::string>())["funCodigo"], first["funCodigo"]);
}

// ---- what a portal token reaches ------------------------------------------------------------------

TEST_F(Portal, PortalTokenReadsOnlyItsOwnEmployeesContractsAndPayslipLinesWhateverTheFilter) {
    const std::string token = PortalToken();
    ASSERT_FALSE(token.empty());
    auto portal = Client(token);

    // The administrator sees both employees; the portal only its own, and no filter widens that.
    EXPECT_EQ(Values(Rows(ApiClient()->Get(kContracts + "?funCodigo=940001;940002")), "funCodigo"),
              (std::set<int>{kAna, kBruno}));
    // The filter is combined with the restriction to the token's employee and does not replace it.
    // Asking for 940002 gives an empty list with status 200, the list 940001;940002 leaves only
    // 940001, and the range up to 940999 does the same.
    struct TCase {
        std::string path;
        const char* key;
        std::set<int> expected;
    } cases[] = {
        {kContracts, "funCodigo", {kAna}},
        {kContracts + "?funCodigo=940002", "funCodigo", {}},
        {kContracts + "?funCodigo=940001;940002", "funCodigo", {kAna}},
        {kContracts + "?funCodigo=940000-940999", "funCodigo", {kAna}},
        {kPayslips, "codContr", {kAna}},
        {kPayslips + "?codContr=940002", "codContr", {}},
        {kPayslips + "?codContr=940001;940002&ano=2031", "codContr", {kAna}},
    };
    for (auto& c : cases) {
        auto res = portal->Get(c.path);
        ASSERT_TRUE(res) << c.path;
        ASSERT_EQ(res->status, 200) << c.path << ": " << res->body;
        std::set<int> seen;
        // Only codes from 940000 to 940999 enter seen. If a row of another suite came back as
        // well, say {12, 940001}, seen would hold one value and the full set two, and the size
        // check below would fail.
        for (int v : Values(Rows(res), c.key))
            if (v >= 940000 && v < 941000) seen.insert(v);
        EXPECT_EQ(seen, c.expected) << c.path;
        EXPECT_EQ(Values(Rows(res), c.key).size(), seen.size()) << c.path << ": rows of others";
    }

    // Paged, the count is of the portal's own rows too.
    auto paged = portal->Get(kContracts, {{"XV-Paginate", "true"}, {"offset", "10"}, {"page", "1"}});
    ASSERT_EQ(paged->status, 200) << paged->body;
    EXPECT_EQ(Body(paged)["data"]["paginacao"]["totalReg"], "1");
}

TEST_F(Portal, PortalTokenIsRefusedEverywhereElse) {
    const std::string token = PortalToken();
    ASSERT_FALSE(token.empty());
    auto portal = Client(token);
    // The permission depends on the method as well as the path. A portal token may read contracts
    // and payslips but not post or delete there, and updatesenha, which it may post to, refuses a
    // GET.
    struct TCase {
        const char* method;
        std::string path;
    } cases[] = {
        {"GET", "/api/v2/nimbrel/pyx/tbl_funcionario/"},
        {"POST", "/api/v2/nimbrel/pyx/tbl_funcionario/"},
        {"DELETE", "/api/v2/nimbrel/pyx/tbl_funcionario/?funCodigo=940002"},
        {"DELETE", kContracts + "?funCodigo=940001"},
        {"POST", kContracts},
        {"POST", kPayslips},
        {"GET", "/api/v2/nimbrel/pyx/tbl_dependentes/"},
        {"GET", "/api/v2/nimbrel/pyx/tbl_contrato/"},
        {"GET", kUpdate},
        {"GET", "/api/v1/nimbrel/authtemp"},
    };
    for (auto& c : cases) {
        // The method is turned into a std::string because comparing two const char pointers would
        // compare addresses and not the text.
        httplib::Result res = std::string(c.method) == "GET"    ? portal->Get(c.path)
                              : std::string(c.method) == "POST" ? portal->Post(c.path, "{}", "application/json")
                                                                : portal->Delete(c.path);
        ASSERT_TRUE(res) << c.method << " " << c.path;
        EXPECT_EQ(res->status, 401) << c.method << " " << c.path << ": " << res->body;
    }
    // The list of cases tried to delete employee 940002. The regular client confirms that the
    // refusal came before anything was deleted.
    EXPECT_EQ(Rows(ApiClient()->Get("/api/v2/nimbrel/pyx/tbl_funcionario/?funCodigo=940002")).size(), 1u);
}

// ---- password change ------------------------------------------------------------------------------

TEST_F(Portal, PortalTokenChangesItsOwnPasswordOnly) {
    const std::string token = PortalToken();
    ASSERT_FALSE(token.empty());
    auto portal = Client(token);

    // Another employee's password: refused, nothing written.
    auto other = portal->Post(kUpdate, json{{"funCodigo", kBruno}, {"funSenhaonline", "tomada"}}.dump(),
                              "application/json");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 401) << other->body;
    EXPECT_EQ(Body(other), kRefused);
    EXPECT_EQ(StoredPassword(kBruno), "outra");

    // Its own: changed; the old password no longer signs in, the new one does.
    auto own = portal->Post(kUpdate, json{{"funCodigo", kAna}, {"funSenhaonline", "nova'senha"}}.dump(),
                            "application/json");
    ASSERT_TRUE(own);
    ASSERT_EQ(own->status, 200) << own->body;
    EXPECT_EQ(Body(own), (json{{"status", true}, {"data", {{"message", "Alterado com sucesso"}}}}));
    EXPECT_EQ(StoredPassword(kAna), "nova'senha");
    EXPECT_EQ(Login({{"username", kAnaCpf}, {"senha", kAnaSenha}})->status, 401);
    EXPECT_FALSE(PortalToken(kAnaCpf, "nova'senha").empty());

    // No log line carries a password.
    for (auto& r : testing_support::LogService().Requests())
        for (const char* secret : {"nova'senha", "nova''senha", "segredo", "tomada"})
            EXPECT_EQ(r.body.find(secret), std::string::npos) << r.body;
}

TEST_F(Portal, PasswordChangeRefusals) {
    const std::string token = PortalToken();
    ASSERT_FALSE(token.empty());
    // A portal token whose subject lists no employee changes nobody's password.
    const std::string noEmployee = THorseAuth::MakeToken(
        TBrFormat::Now() + 0.01, false, "",
        json{{"status", true}, {"data", json::object()}, {"accessRouterUser", "orvanePYX"}}.dump());
    // The status tells two kinds of refusal apart. A new password that is blank, absent or cannot
    // be stored gives 400, while a request that does not match an employee of the token gives 401.
    // A missing code belongs to the second kind.
    struct TCase {
        const char* what;
        std::string token;
        json body;
        int status;
    } cases[] = {
        {"blank new password", token, {{"funCodigo", kAna}, {"funSenhaonline", ""}}, 400},
        {"new password of spaces", token, {{"funCodigo", kAna}, {"funSenhaonline", "  "}}, 400},
        {"no new password", token, {{"funCodigo", kAna}}, 400},
        {"no code", token, {{"funSenhaonline", "x"}}, 401},
        {"a subject without employee", noEmployee, {{"funCodigo", kAna}, {"funSenhaonline", "x"}}, 401},
        {"no token", "", {{"funCodigo", kAna}, {"funSenhaonline", "x"}}, 401},
        {"a new password the database cannot hold", token,
         {{"funCodigo", kAna}, {"funSenhaonline", "semLatin1\xF0\x9F\x98\x80"}}, 400},
    };
    for (auto& c : cases) {
        auto res = Client(c.token)->Post(kUpdate, c.body.dump(), "application/json");
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        const json body = Body(res);  // without a token the guard answers plain text
        if (body.is_object()) {
            EXPECT_EQ(body["status"], false) << c.what;
        }
    }
    // One check after the loop is enough: had any case been accepted, Ana's password would no
    // longer be the original.
    EXPECT_EQ(StoredPassword(kAna), kAnaSenha);
    // The refused password reaches no log in any form: as it came, as JSON escapes, or as the database
    // names the character it could not hold.
    const char* const forms[] = {"semLatin1", "\xF0\x9F\x98\x80", "U+1F600", "\\ud83d", "\\uD83D"};
    for (auto& r : testing_support::LogService().Requests())
        for (const char* form : forms) EXPECT_EQ(r.body.find(form), std::string::npos) << form << " in " << r.body;
    // The same forms are searched a second time through LogLinesWith, so the check does not rest
    // on the requests to the log service alone.
    for (const char* form : forms) EXPECT_TRUE(testing_support::LogLinesWith(form).empty()) << form;
}

TEST_F(Portal, RegularTokenChangesAnyEmployeesPassword) {
    // ApiClient's token is not a portal token, so it is not tied to one employee and may set
    // Bruno's password.
    auto res = ApiClient()->Post(kUpdate, json{{"funCodigo", kBruno}, {"funSenhaonline", "definida"}}.dump(),
                                 "application/json");
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(StoredPassword(kBruno), "definida");
    // A code of no employee: answered as done, nothing changed.
    res = ApiClient()->Post(kUpdate, json{{"funCodigo", 940999}, {"funSenhaonline", "x"}}.dump(), "application/json");
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(StoredPassword(kAna), kAnaSenha);
}
