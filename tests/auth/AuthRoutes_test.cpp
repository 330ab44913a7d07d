// Login, refresh, log-off and the Authorization middleware over real HTTP against the server running in
// this process on the Firebird test server; the exchange of external RS256 tokens against a key set served
// by a fake peer on 127.0.0.1.
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/Horse/middlewares/Authorization.h"
#include "Zedirivez/Horse/middlewares/LoginThrottle.h"
#include "Zedirivez/Horse/service/JwksValidator.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/PeerWorkers.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "src/Auth/AuthController.h"
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/RunCommand.h"
#include "tests/fakes/TestPlaces.h"
#include "tests/fakes/Temporarily.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

using json = nlohmann::ordered_json;
using testing_support::UnusedPort;
using testing_support::TFakeHttpPeer;
using testing_support::TTempDir;

namespace {

// An unset variable comes back as an empty string, because building a std::string from the null
// that getenv returns is undefined.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Both objects live from SetUp to TearDown of the environment below, so they may be used inside
// tests but not while globals are being initialised.
TTempDir* gDir = nullptr;
TFakeHttpPeer* gPeer = nullptr;  // log service and key-set host
// Kept in upper case, while the requests below send "nbtauth" in lower case and still expect the
// database user S3NBTAUTH. A change here must be carried over to those literals.
const std::string kLogin = "NBTAUTH";
const std::string kPassword = "segredo";
// Chosen in SetUp. The tests expect it as "index" in the token's subject and send it as
// "sub_legacy" in external tokens.
int gUserCode = 0;

// Brings up one server, one fake peer and one user row for the whole run. The order in SetUp
// matters: the ini files and the administrator password are in place before the server
// initialises, the test route is registered before it starts, and the user row is written last.
class AuthEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // A fatal failure here leaves SetUp before anything is created, and googletest then runs
        // none of the tests.
        ASSERT_FALSE(Env("NIMBREL_TEST_FB_DATABASE").empty()) << "the test script starts Firebird (scripts/test.sh)";
        gDir = new TTempDir();
        gPeer = new TFakeHttpPeer();
        testing_support::UsePlaces(*gDir);
        // Host, port and database are joined in one string: "h", "3050" and "/d/x.fdb" give
        // "h/3050:/d/x.fdb|3".
        const std::string cs = Env("NIMBREL_TEST_FB_HOST") + "/" + Env("NIMBREL_TEST_FB_PORT") + ":" +
                               Env("NIMBREL_TEST_FB_DATABASE") + "|3";
        gDir->Write("product/Orvane/ServidorApl/XVSCliente.ini",
                    "ENT_CODIGO=1\r\nCODIGO_ENT_ESTRUTURANTES=1,7\r\n3=" + cs + "\r\n");
        gDir->Write("Vidazori.ini", "[NIMBREL_PYX]\r\nAutoStartGuardian=0\r\nusePool=0\r\nLogServicePort=" + std::to_string(gPeer->Port()) +
                                        "\r\nHubPort=" + std::to_string(gPeer->Port()) +
                                        "\r\nTokenAccessKey=chave-de-acesso-teste1\r\nTokenRefreshKey=chave-de-renovacao-teste-29c"
                                        "\r\nJwksTrustedHosts=127.0.0.1\r\n");
        setenv("NIMBREL_DB_ADMIN_PASSWORD", Env("NIMBREL_TEST_FB_PASSWORD").c_str(), 1);
        Tserver::RunMode = 2;
        Tserver::initialize();
        // A protected route that answers the database user the request works as.
        horse::THorse::Get("/test/whoami", [](horse::THorseRequest& req, horse::THorseResponse& res) {
            // The connection is made from the request, unlike the argument-less newConnection()
            // used for set-up, so CURRENT_USER shows whom the middleware made of the token.
            auto db = TLibFunctionsDatabase::newConnection(req);
            res.Send(json{{"user", db->GetValueFromSql("SELECT CURRENT_USER AS U FROM RDB$DATABASE")["U"].RawText()}});
        });
        // The tests do not assume a port number; they ask horse::THorse::Port() once the server is
        // up.
        Tserver::StartSever(0);

        auto db = TLibFunctionsDatabase::newConnection();
        // Removes a row left by a run that ended before its TearDown, so that the insert below
        // starts from a clean login.
        db->ExecuteSql("DELETE FROM TBL_USUARIO WHERE LOGIN = '" + kLogin + "'");
        // One past the highest code under 9000: a highest code of 41 gives 42, and COALESCE makes
        // it 1 when there is no such row. Codes from 9000 upwards are left out of the search.
        gUserCode = static_cast<int>(
            db->GetValueFromSql("SELECT COALESCE(MAX(CODIGO), 0) + 1 AS C FROM TBL_USUARIO WHERE CODIGO < 9000")["C"].ToInt64());
        // The stored password is the inverted hexadecimal form, not the base-31 form the client
        // sends, so a login passes only if the server brings the two together.
        db->ExecuteSql("INSERT INTO TBL_USUARIO (CODIGO, LOGIN, NOME, SENHA, USU_DESABILITADO) VALUES (" +
                       std::to_string(gUserCode) + ", '" + kLogin + "', 'Teste', '" +
                       TAuthController::Inverte(TAuthController::GetHexa(kPassword)) + "', 0)");
    }
    void TearDown() override {
        // The server stops first, so that no request is still working as the user about to be
        // dropped.
        Tserver::Stop();
        try {
            auto db = TLibFunctionsDatabase::newConnection();
            db->ExecuteSql("DELETE FROM TBL_USUARIO WHERE LOGIN = '" + kLogin + "'");
            // Throws when the database user does not exist, as in a filtered run where no token
            // was used on the database. The catch keeps that from failing the run, and the
            // clean-up after it still takes place.
            db->ExecuteSql("DROP USER S3" + kLogin);
        } catch (...) {
        }
        // Work in the log pool sends to gPeer, so the pools must have stopped before the peer is
        // deleted.
        horse::TWorkerPools::StopAll();
        delete gPeer;
        delete gDir;
    }
};

// The initialiser registers the environment before main runs the tests. Googletest owns the object
// and deletes it, so kEnv must not be deleted.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new AuthEnvironment);

// Gives each call a new connection and reads the port at that moment, since it is known only after
// SetUp. The 20 second read limit leaves room for answers that wait on a database timeout.
std::unique_ptr<httplib::Client> Client() {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", horse::THorse::Port());
    c->set_read_timeout(20, 0);
    return c;
}

// Expects the password already in base 31; the Base64 of the Basic scheme then goes over the whole
// "user:password" pair.
std::string Basic(const std::string& user, const std::string& encodedPassword) {
    return "Basic " + TTextCodec::EncodeBase64(user + ":" + encodedPassword);
}

// Logs in with the right password plus any extra headers and expects 201. Without an answer it
// returns a null value, and a body that is not JSON gives a discarded one instead of an exception,
// so callers can test is_object().
json Login(httplib::Headers extra = {}) {
    extra.emplace("Authorization", Basic("nbtauth", TLibSystemSecurity::EncodeBase31(kPassword)));
    auto res = Client()->Get("/api/v1/nimbrel/auth", extra);
    EXPECT_TRUE(res);
    if (!res) return json();
    EXPECT_EQ(res->status, 201) << res->body;
    return json::parse(res->body, nullptr, false);
}

// Decodes the part between the two dots without checking the signature. For "aaa.bbbb.cc" a is 3
// and b is 8, so substr(4, 4) takes "bbbb".
json Claims(const std::string& token) {
    size_t a = token.find('.'), b = token.find('.', a + 1);
    return json::parse(TTextCodec::DecodeBase64Url(token.substr(a + 1, b - a - 1)));
}

// A token with the server's own layout, signed with the key given, expiring at `exp` (Unix seconds).
std::string Signed(const std::string& key, long long exp, const json& subject) {
    std::string header = TTextCodec::EncodeBase64Url(R"({"alg":"HS256","typ":"JWT"})");
    // "sub" holds JSON as text, not a nested object, which is why the subject is dumped once on
    // its own and again as part of the payload.
    std::string payload = TTextCodec::EncodeBase64Url(json{{"sub", subject.dump()}, {"exp", exp}}.dump());
    std::string input = header + "." + payload;
    unsigned char mac[EVP_MAX_MD_SIZE];
    size_t len = sizeof mac;
    // HMAC with SHA-256 fills 32 bytes of the larger buffer and reports that in len; only those
    // bytes go into the token.
    EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), key.size(),
              reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, sizeof mac, &len);
    return input + "." + TTextCodec::EncodeBase64Url(std::string(reinterpret_cast<char*>(mac), len));
}

// Taken from the system clock because "exp" counts from the Unix epoch, which a steady clock knows
// nothing of.
long long Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

TEST(AuthRoutes, LoginGivesAnAccessTokenThatOpensRoutesAsTheUsersDatabaseLogin) {
    json body = Login();
    ASSERT_TRUE(body.is_object());
    EXPECT_EQ(body["status"], true);
    const json& data = body["data"];
    // Without the "keepconnection" header no refresh token is issued. The field is still there,
    // but empty.
    EXPECT_EQ(data["tokenRefresh"], "");
    // "requerente" is a string that itself contains JSON, so it needs a second parse. Inside it
    // "index" is text while "entCodigo" is a number.
    json subject = json::parse(data["requerente"].get<std::string>());
    EXPECT_EQ(subject["index"], std::to_string(gUserCode));
    EXPECT_EQ(TLibSystemSecurity::DecodeBase31(subject["user"].get<std::string>()), "S3" + kLogin);
    EXPECT_EQ(subject["entCodigo"], 1);
    EXPECT_EQ(subject["accessRouterUser"], "orvanePYX");
    json claims = Claims(data["token"]);
    EXPECT_FALSE(claims.contains("iss"));
    // An access token lasts 12000 seconds, that is 3 hours and 20 minutes. The tolerance of 5
    // covers the time between issuing the token and this line.
    EXPECT_NEAR(claims["exp"].get<double>(), static_cast<double>(Now() + 12000), 5);

    // The request works on the database as the token's user, created on first use.
    auto who = Client()->Get("/test/whoami", {{"Authorization", "Bearer " + data["token"].get<std::string>()}});
    ASSERT_TRUE(who);
    ASSERT_EQ(who->status, 200) << who->body;
    EXPECT_EQ(json::parse(who->body)["user"], "S3" + kLogin);
    // The same token in the query key "token".
    auto viaQuery = Client()->Get("/testeLocalStorage?token=" + data["token"].get<std::string>());
    ASSERT_TRUE(viaQuery);
    EXPECT_EQ(viaQuery->status, 200);
}

// scripts/token.sh logs in as a client does (the password on standard input, in the server's base-31 form on
// the wire) and prints a token that opens the protected routes as the user.
TEST(AuthRoutes, TheTokenScriptPrintsATokenThatOpensRoutes) {
    using testing_support::RunCommand;
    const std::string script = std::string(NIMBREL_SOURCE_DIR) + "/scripts/token.sh";
    const std::string url = "http://127.0.0.1:" + std::to_string(horse::THorse::Port());
    // Covers both ways of calling the script: a URL with a trailing slash and the password on
    // standard input, then a URL without the slash and the password as an argument. Both runs have
    // finished before the loop body starts.
    for (const auto& run : {RunCommand({"bash", script, url + "/", "nbtauth"}, kPassword + "\n"),
                            RunCommand({"bash", script, url, "nbtauth", kPassword})}) {
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ASSERT_FALSE(run.out.empty());
        ASSERT_EQ(run.out.back(), '\n');
        const std::string token = run.out.substr(0, run.out.size() - 1);
        // The output must be the bare token and one newline. A quote or a space here would mean
        // that a piece of the JSON answer was printed along with it.
        EXPECT_EQ(token.find_first_of(" \n\""), std::string::npos) << token;
        auto who = Client()->Get("/test/whoami", {{"Authorization", "Bearer " + token}});
        ASSERT_TRUE(who);
        ASSERT_EQ(who->status, 200) << who->body;
        EXPECT_EQ(json::parse(who->body)["user"], "S3" + kLogin);
    }
    // A refused login and a server that does not answer: exit code 1, the reason on standard error and
    // nothing on standard output.
    auto refused = RunCommand({"bash", script, url, "nbtauth", "errada"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.empty()) << refused.out;
    EXPECT_NE(refused.err.find("login refused (HTTP 401)"), std::string::npos) << refused.err;
    auto down = RunCommand({"bash", script, "http://127.0.0.1:1", "nbtauth", kPassword});
    EXPECT_EQ(down.exitCode, 1);
    EXPECT_TRUE(down.out.empty()) << down.out;
    EXPECT_NE(down.err.find("no answer from http://127.0.0.1:1"), std::string::npos) << down.err;
}

// Wherever the middleware takes the token from, the request works on the database as that token's user,
// never as the administrator.
TEST(AuthRoutes, EveryTokenSourceWorksAsTheTokensUser) {
    const std::string token = Login()["data"]["token"];
    // The space after the bearer word has to be escaped in a URL. The token itself can go in as it
    // is, because Base64url text and dots need no escaping.
    const std::string encoded = "Bearer%20" + token;
    const struct {
        const char* name;
        std::string target;
        httplib::Headers headers;
    } sources[] = {
        {"header", "/test/whoami", {{"Authorization", "Bearer " + token}}},
        {"query token", "/test/whoami?token=" + token, {}},
        {"query token with the bearer word", "/test/whoami?token=" + encoded, {}},
        {"query authorization", "/test/whoami?authorization=" + encoded, {}},
        {"query Authorization", "/test/whoami?Authorization=" + encoded, {}},
    };
    for (const auto& source : sources) {
        auto who = Client()->Get(source.target, source.headers);
        ASSERT_TRUE(who) << source.name;
        ASSERT_EQ(who->status, 200) << source.name << ": " << who->body;
        EXPECT_EQ(json::parse(who->body)["user"], "S3" + kLogin) << source.name;
    }
}

TEST(AuthRoutes, RefusedLogins) {
    // A wrong password, an unknown login, another scheme, broken Base64 and a missing header must
    // give the same body, so the answer does not tell them apart. Ordered JSON also compares the
    // order of the keys, so "message" has to come before "error".
    const json refused = {{"message", "Usuário ou senha inválidos"}, {"error", "Usuário ou senha inválidos"}};
    for (const auto& auth : {Basic("nbtauth", TLibSystemSecurity::EncodeBase31("errada")), Basic("ninguem", "x"),
                             std::string("Bearer abc"), std::string("Basic @@@"), std::string()}) {
        httplib::Headers h;
        // The empty entry stands for a request with no Authorization header at all, which differs
        // from one with an empty value.
        if (!auth.empty()) h.emplace("Authorization", auth);
        auto res = Client()->Get("/api/v1/nimbrel/auth", h);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 401) << auth;
        EXPECT_EQ(json::parse(res->body, nullptr, false), refused) << auth;
    }
}

namespace {

// The throttle of failed logins on a clock the test moves, forgotten again when the test ends.
class TThrottleClock {
public:
    // The throttle keeps a function that reads now_ through this object, so the object must stay
    // where it is until the destructor resets the throttle. Each new instance also starts the
    // tests from a throttle without failures.
    TThrottleClock() {
        TLoginThrottle::Reset([this] { return now_; });
    }
    ~TThrottleClock() { TLoginThrottle::Reset(); }
    // now_ is a plain variable that the server's threads read during a login, so move the clock
    // only while no request is running.
    void Advance(int ASeconds) { now_ += std::chrono::seconds(ASeconds); }

private:
    std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::now();
};

// A status of 0 means that no answer came, which matches none of the codes the tests expect.
struct TAttempt {
    int status = 0;
    std::string retryAfter;
    json body;
};

TAttempt Attempt(const std::string& user, const std::string& password) {
    auto res = Client()->Get("/api/v1/nimbrel/auth", {{"Authorization", Basic(user, TLibSystemSecurity::EncodeBase31(password))}});
    if (!res) return {};
    return {res->status, res->get_header_value("Retry-After"), json::parse(res->body, nullptr, false)};
}

}  // namespace

// Failed logins slow down per login and per address: past the free failures a login closes for 1, 2, 4 ...
// seconds (at most the bound), answered 429 with Retry-After and its password left unchecked; a login that
// does not exist is answered alike; the login's own user gets in once the bound has passed.
TEST(AuthRoutes, RepeatedFailuresCloseTheLoginAndTheAddressForAtMostTheBound) {
    using testing_support::TTemporarily;
    // The numbers below rest on these three settings: failures 1 to 3 are free, the fourth closes
    // the login for 1 second, and later ones for 2, then 4, where the bound holds.
    const TTemporarily<int> free(TLoginThrottleSettings::FreeFailures, 3);
    const TTemporarily<int> perAddress(TLoginThrottleSettings::FreeFailuresPerAddress, 10);
    const TTemporarily<int> bound(TLoginThrottleSettings::BlockMaxSeconds, 4);
    const json wrong = {{"message", "Usuário ou senha inválidos"}, {"error", "Usuário ou senha inválidos"}};
    for (const std::string& user : {std::string("nbtauth"), std::string("ninguem-aqui")}) {
        SCOPED_TRACE(user);
        // A new clock for each login also clears the count for the address. The unknown login
        // reaches 4 + 4 + 1 = 9 checked failures, within the 10 that are free per address, so what
        // closes here is the login.
        TThrottleClock clock;
        // Three free failures and a fourth that closes the login for a second: each the route's own 401.
        for (int n = 1; n <= 4; ++n) {
            const TAttempt a = Attempt(user, "errada");
            EXPECT_EQ(a.status, 401) << n;
            EXPECT_EQ(a.body, wrong) << n;
        }
        // Closed: even the right password is not checked.
        TAttempt closed = Attempt(user, kPassword);
        EXPECT_EQ(closed.status, 429);
        EXPECT_EQ(closed.retryAfter, "1");
        EXPECT_EQ(closed.body["message"], "Muitas tentativas de login sem sucesso: tente de novo em 1 segundo.");
        // Each further failure doubles the time, never past the bound.
        std::vector<std::string> waits;
        for (int n = 0; n < 4; ++n) {
            // Four seconds is the bound, so the login is open again whatever the last wait was.
            // The first attempt is then checked and fails, closing it anew; the second meets the
            // closed login and reports the wait. Failures 5 to 8 give 2, 4, 8 cut to 4, and 4
            // again.
            clock.Advance(4);
            EXPECT_EQ(Attempt(user, "errada").status, 401);
            waits.push_back(Attempt(user, "errada").retryAfter);
        }
        EXPECT_EQ(waits, (std::vector<std::string>{"2", "4", "4", "4"}));
        // The last failure closed the login for 4 seconds: after 3 the right password still meets
        // 429, and one second later it is checked.
        clock.Advance(3);
        EXPECT_EQ(Attempt(user, kPassword).status, 429);
        clock.Advance(1);
        const TAttempt in = Attempt(user, kPassword);
        // The unknown login passes the throttle at the same moment, but its password check ends in
        // the ordinary 401.
        EXPECT_EQ(in.status, user == "nbtauth" ? 201 : 401) << in.body.dump();
    }

    // One address failing over many logins closes the address for every login, the bound the same.
    {
        TThrottleClock clock;
        // Eleven different logins fail once each, so none uses up its own three free failures. Ten
        // are free for the address and the eleventh closes it for a second, which is why a login
        // without a failure of its own is refused next.
        for (int n = 0; n < 11; ++n) EXPECT_EQ(Attempt("outro" + std::to_string(n), "errada").status, 401) << n;
        const TAttempt closed = Attempt("nbtauth", kPassword);
        EXPECT_EQ(closed.status, 429);
        EXPECT_EQ(closed.retryAfter, "1");
        clock.Advance(1);
        EXPECT_EQ(Attempt("nbtauth", kPassword).status, 201);
    }

    // Eight at once: only the first failures are checked, the rest answered 429 at once.
    {
        // The clock stands still in this block, so a login that has closed stays closed until all
        // the threads are done.
        TThrottleClock clock;
        std::atomic<int> refused{0}, closed{0}, other{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                for (int n = 0; n < 6; ++n) {
                    // Anything other than 401 or 429 lands in "other", including the 0 of a
                    // request without an answer.
                    const int status = Attempt("nbtauth", "errada").status;
                    (status == 401 ? refused : status == 429 ? closed : other)++;
                }
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(other, 0);
        // Three failures are free, and each of the eight threads can have one more attempt already
        // past the throttle when the login closes, so up to 11 may be checked. The 8 threads make
        // 6 attempts each, 48 in all.
        EXPECT_LE(refused, 3 + 8);
        EXPECT_EQ(refused + closed, 48);
    }
}

namespace {

// A TCP port that accepts connections (the kernel completes them) and never answers: a stalled server.
class TSilentListener {
public:
    TSilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, so the kernel picks a free one; getsockname
        // reads it back for Port(). There is no accept() call, and connections simply wait in the
        // listen queue.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~TSilentListener() { ::close(fd_); }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace

TEST(AuthRoutes, ADatabaseThatCannotBeReachedOrRefusesTheServersLoginIsTheDatabaseFailureAtStartAndAtLogin) {
    TSilentListener stalled;
    const std::string host = Env("NIMBREL_TEST_FB_HOST"), port = Env("NIMBREL_TEST_FB_PORT");
    // The cases below overwrite these process-wide settings, which the running server uses too, so
    // the configured values are kept to be put back at the end.
    const std::string configured = TDatabaseSettings::ConnectionString;
    const std::string adminPassword = TDatabaseSettings::AdminPasswordFB3;
    // The server's own login refused names the setting, the file the administrator edits (the link to it
    // resolved) and the environment variable that wins over it, never a user's name.
    gDir->Write("etc/Vidazori.ini", gDir->Read("Vidazori.ini"));
    // The path is resolved in full because the expected message names the real file, and the
    // temporary directory may itself lie behind a link.
    const std::string edited = std::filesystem::canonical(gDir->Path() + "etc/Vidazori.ini").string();
    std::filesystem::rename(gDir->Path() + "Vidazori.ini", gDir->Path() + "Vidazori.ini.kept");
    std::filesystem::create_symlink(edited, gDir->Path() + "Vidazori.ini");
    const std::string refused = "O login do servidor no banco de dados (SYSDBA) foi recusado pelo Firebird: defina "
                                "DatabaseAdminPassword em " + edited;
    // The first three cases change the connection and keep the right password; the last three keep
    // the configured database and change the password, so the failure is the server's own login.
    // "said" must turn up both in the log line and in the answer to a login.
    struct Case {
        const char* name;
        std::string connection;
        std::string said;  // a piece of the database's message
        std::string adminPassword;
    } cases[] = {
        {"no such file", host + "/" + port + ":/nonexistent/nimbrel.fdb", "/nonexistent/nimbrel.fdb", adminPassword},
        {"server down", "127.0.0.1/" + std::to_string(UnusedPort()) + ":/dados/nimbrel.fdb", "127.0.0.1", adminPassword},
        {"server stalled", "127.0.0.1/" + std::to_string(stalled.Port()) + ":/dados/nimbrel.fdb", "connection rejected",
         adminPassword},
        {"wrong admin password", configured, refused, "senha-errada"},
        {"no admin password", configured, refused, ""},
        {"environment's admin password", configured, "NIMBREL_DB_ADMIN_PASSWORD, definida, prevalece", "senha-errada"},
    };
    const int connectTimeout = TDatabaseSettings::ConnectTimeoutSeconds;
    const int statementTimeout = TDatabaseSettings::StatementTimeoutSeconds;
    // Two seconds instead of the configured limits, so that the stalled server gives up well
    // within the 15 seconds allowed below.
    TDatabaseSettings::ConnectTimeoutSeconds = 2;
    TDatabaseSettings::StatementTimeoutSeconds = 2;
    // The server's own check at its start has run and its line has gone out before the cases count lines.
    horse::TWorkerPools::Pool("default").WaitIdle();
    horse::TWorkerPools::Pool("log").WaitIdle();
    for (auto& c : cases) {
        TDatabaseSettings::ConnectionString = c.connection;
        TDatabaseSettings::AdminPasswordFB3 = c.adminPassword;
        // At start: one line that names the database and the failure.
        gPeer->ClearRequests();
        const auto started = std::chrono::steady_clock::now();
        Tserver::CheckDatabase();
        // The line reaches the peer from the log pool, so the requests are complete only once that
        // pool is idle.
        horse::TWorkerPools::Pool("log").WaitIdle();
        std::vector<std::string> lines;
        for (auto& r : gPeer->Requests()) {
            auto line = json::parse(r.body, nullptr, false);
            // Other log lines may arrive in between, so only those of the start check are counted.
            // is_object() must come first, because value() throws on anything that is not an
            // object.
            if (r.path == "/nimbrel/logs" && line.is_object() && line.value("CONTENT", "").find("[Tserver.CheckDatabase]") != std::string::npos)
                lines.push_back(line.value("CONTENT", ""));
        }
        std::string all;
        for (const auto& l : lines) all += "\n  " + l;
        ASSERT_EQ(lines.size(), 1u) << c.name << all;
        EXPECT_NE(lines[0].find("Banco de dados " + c.connection + " não pôde ser aberto: "), std::string::npos)
            << c.name << ": " << lines[0];
        EXPECT_NE(lines[0].find(c.said), std::string::npos) << c.name << ": " << lines[0];
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15)) << c.name;

        // At login: the envelope's database failure with the database's message, never a wrong password.
        httplib::Headers h{{"Authorization", Basic("nbtauth", TLibSystemSecurity::EncodeBase31(kPassword))}};
        auto res = Client()->Get("/api/v1/nimbrel/auth", h);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 400) << c.name << ": " << res->body;
        const json body = json::parse(res->body, nullptr, false);
        // The defaults are chosen to fail: a missing "status" reads as true and a missing text as
        // empty, so an incomplete envelope cannot pass.
        EXPECT_EQ(body.value("status", true), false) << res->body;
        EXPECT_EQ(body.value("data", ""), "Falha ao requisitar o Banco") << res->body;
        EXPECT_NE(body.value("error", "").find(c.said), std::string::npos) << c.name << ": " << res->body;
        // Neither the route's text for a wrong password nor the database's text for a bad user
        // name may appear, since the user did nothing wrong here.
        EXPECT_EQ(res->body.find("inválidos"), std::string::npos) << res->body;
        EXPECT_EQ(res->body.find("Nome de usuário inválido"), std::string::npos) << res->body;
    }
    TDatabaseSettings::AdminPasswordFB3 = adminPassword;
    // Removes the link and not the file under etc; the original then gets its name back for the
    // tests that follow.
    std::filesystem::remove(gDir->Path() + "Vidazori.ini");
    std::filesystem::rename(gDir->Path() + "Vidazori.ini.kept", gDir->Path() + "Vidazori.ini");
    // No database configured at all.
    TDatabaseSettings::ConnectionString = "";
    auto res = Client()->Get("/api/v1/nimbrel/auth",
                             {{"Authorization", Basic("nbtauth", TLibSystemSecurity::EncodeBase31(kPassword))}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << res->body;
    EXPECT_NE(res->body.find("não está configurada"), std::string::npos) << res->body;

    TDatabaseSettings::ConnectionString = configured;
    TDatabaseSettings::ConnectTimeoutSeconds = connectTimeout;
    TDatabaseSettings::StatementTimeoutSeconds = statementTimeout;
    // The database answers again: the line says so, and the login works.
    gPeer->ClearRequests();
    // Runs after the configured values are back, so the same check that reported each failure now
    // has to report the connection.
    Tserver::CheckDatabase();
    horse::TWorkerPools::Pool("log").WaitIdle();
    bool connected = false;
    for (auto& r : gPeer->Requests())
        connected = connected || r.body.find("Banco de dados " + configured + ": conectado.") != std::string::npos;
    EXPECT_TRUE(connected);
    EXPECT_EQ(Login()["status"], true);
}

TEST(AuthRoutes, ADataHeaderThatIsNoJsonIsLoggedAndTheLoginGoesOn) {
    gPeer->ClearRequests();
    // Login() itself expects the 201, so what remains to be checked is that the bad header leaves
    // exactly one log line.
    json body = Login({{"data", "nao-e-json"}});
    EXPECT_EQ(body["status"], true);
    horse::TWorkerPools::Pool("log").WaitIdle();
    size_t lines = 0;
    for (auto& r : gPeer->Requests())
        if (r.path == "/nimbrel/logs" && r.body.find("[THorseAuth.Login]") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1u);
}

TEST(AuthRoutes, IssuerFromTheDataHeaderAndRefreshTokensKeptAsDigests) {
    // The issuer in the "data" header ends up as "iss" in both tokens, and "keepconnection" is
    // what brings a refresh token. The value is sent in capitals and still counts.
    json body = Login({{"data", R"({"emitente":"portal-rh"})"}, {"keepconnection", "TRUE"}});
    const std::string access = body["data"]["token"], refresh = body["data"]["tokenRefresh"];
    ASSERT_FALSE(refresh.empty());
    EXPECT_EQ(Claims(access)["iss"], "portal-rh");
    EXPECT_EQ(Claims(refresh)["iss"], "portal-rh");
    std::string list = gDir->Read("dataRefresh.xvh");
    // The stored list must not contain the token itself. Its first line must have a length that is
    // a multiple of 64, so 64 or 128 characters pass and 65 do not.
    EXPECT_EQ(list.find(refresh), std::string::npos);
    EXPECT_NE(list.find("\r\n"), std::string::npos);
    EXPECT_EQ(list.substr(0, list.find("\r\n")).size() % 64, 0u);

    // Refresh: a new access token; the access token itself is refused on the refresh route.
    auto renewed = Client()->Get("/api/v1/nimbrel/authrefresh", {{"Authorization", "Bearer " + refresh}});
    ASSERT_TRUE(renewed);
    ASSERT_EQ(renewed->status, 201) << renewed->body;
    std::string fresh = json::parse(renewed->body)["data"]["token"];
    EXPECT_EQ(Client()->Get("/testeLocalStorage", {{"Authorization", "Bearer " + fresh}})->status, 200);
    EXPECT_EQ(Client()->Get("/api/v1/nimbrel/authrefresh", {{"Authorization", "Bearer " + access}})->status, 401);
    // A refresh token on an ordinary route fails its signature check.
    auto wrongKey = Client()->Get("/testeLocalStorage", {{"Authorization", "Bearer " + refresh}});
    EXPECT_EQ(wrongKey->status, 401);

    // Log-off: 202 always; the refresh token no longer renews.
    auto off = Client()->Get("/api/v1/nimbrel/logoff", {{"Authorization", "Bearer " + refresh}});
    ASSERT_TRUE(off);
    EXPECT_EQ(off->status, 202);
    EXPECT_EQ(json::parse(off->body)["data"], "Token Inválido, faça o login novamente.");
    auto after = Client()->Get("/api/v1/nimbrel/authrefresh", {{"Authorization", "Bearer " + refresh}});
    EXPECT_EQ(after->status, 401);
    EXPECT_EQ(json::parse(after->body)["data"], "Token Inválido, faça o login novamente.");
    // A token that was not on the list gets the same 202.
    EXPECT_EQ(Client()->Get("/api/v1/nimbrel/logoff", {{"Authorization", "Bearer nunca-listado"}})->status, 202);
}

TEST(AuthRoutes, EveryRefusalOfTheMiddleware) {
    // Follows the layout of the server's own tokens, with the database user in base 31. The cases
    // differ from it in one point each: the key, the expiry, the entity or the subject as a whole.
    const json subject = {{"index", "1"}, {"user", TLibSystemSecurity::EncodeBase31("S3" + kLogin)}, {"key", ""},
                          {"entCodigo", 1}};
    json otherEntity = subject;
    // The configuration names entities 1 and 7, so a correctly signed token for 999 still has to
    // be refused.
    otherEntity["entCodigo"] = 999;
    // An empty "body" or "data" skips that comparison and leaves the status to be checked. The
    // expired case uses Now() as its expiry, so a token is already over in the very second that
    // "exp" names.
    struct Case {
        std::string name;
        std::string authorization;
        int status;
        std::string body;  // exact body, or empty to skip
        std::string data;  // the envelope's data, or empty
    } cases[] = {
        {"no token", "", 401, "Token not found", ""},
        {"basic on a bearer route", Basic("nbtauth", "x"), 401,
         R"({"message":"Usuário ou senha inválidos","error":"Usuário ou senha inválidos"})", ""},
        {"not a token", "Bearer abc", 401, "", "Token Inválido."},
        {"bad signature", "Bearer " + Signed("outra-chave", Now() + 600, subject), 401, "", "Assinatura do token inválida"},
        {"expired", "Bearer " + Signed("chave-de-acesso-teste1", Now(), subject), 401,
         R"({"status":false,"message":"Token expirado","expired":true})", ""},
        {"other entity", "Bearer " + Signed("chave-de-acesso-teste1", Now() + 600, otherEntity), 401, "",
         "Token inválido para a entidade"},
        {"portal token on another route", "Bearer " + Signed("chave-de-acesso-teste1", Now() + 600, json{{"status", true}}),
         401, "", ""},
        {"good", "Bearer " + Signed("chave-de-acesso-teste1", Now() + 600, subject), 200, "", ""},
    };
    for (auto& c : cases) {
        httplib::Headers h;
        if (!c.authorization.empty()) h.emplace("Authorization", c.authorization);
        auto res = Client()->Get("/testeLocalStorage", h);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name << ": " << res->body;
        if (!c.body.empty()) {
            EXPECT_EQ(res->body, c.body) << c.name;
        }
        if (!c.data.empty()) {
            EXPECT_EQ(json::parse(res->body)["data"], c.data) << c.name;
        }
    }
    // Public paths pass without a token, in any spelling.
    EXPECT_EQ(Client()->Get("/Diag/Memory/")->status, 200);
    // Capitals and a trailing slash make no difference to a public path, but one more segment
    // makes it another path, which needs a token.
    EXPECT_EQ(Client()->Get("/diag/memory/x")->status, 401);
    // Two public paths name no route: not found, where any other path without a route is refused first.
    for (const char* path : {"/api/v1/nimbrel/getFile", "/api/v1/nimbrel/info"})
        EXPECT_EQ(Client()->Get(path)->status, 404) << path;
    EXPECT_EQ(Client()->Get("/api/v1/nimbrel/semRota")->status, 401);
}

TEST(AuthRoutes, ShortLivedTokensAreCutFromAValidOne) {
    json body = Login();
    const std::string token = body["data"]["token"];
    // 1000 seconds are asked for and 480 are granted, so the route caps the lifetime. With 0
    // seconds the new token has already expired when it is first used.
    auto temp = Client()->Get("/api/v1/nimbrel/authTemp?seconds=1000", {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(temp);
    ASSERT_EQ(temp->status, 201) << temp->body;
    std::string cut = json::parse(temp->body)["data"]["token"];
    EXPECT_NEAR(Claims(cut)["exp"].get<double>(), static_cast<double>(Now() + 480), 3);
    auto expired = Client()->Get("/api/v1/nimbrel/authTemp?seconds=0", {{"Authorization", "Bearer " + token}});
    std::string dead = json::parse(expired->body)["data"]["token"];
    EXPECT_EQ(Client()->Get("/testeLocalStorage", {{"Authorization", "Bearer " + dead}})->status, 401);
}

// ---- external tokens ----

namespace {

// Holds a fresh 2048-bit key and frees it at the end. Do not copy it: both copies would free the
// same key.
struct TRsaKey {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    ~TRsaKey() { EVP_PKEY_free(key); }

    // The number must start as null so that OpenSSL allocates it, and it is then ours to free.
    // BN_bn2bin writes big-endian bytes without leading zeros, as a key set needs: the usual
    // exponent 65537 becomes 01 00 01, or "AQAB".
    static std::string Bn(EVP_PKEY* k, const char* name) {
        BIGNUM* bn = nullptr;
        EVP_PKEY_get_bn_param(k, name, &bn);
        std::string bytes(static_cast<size_t>(BN_num_bytes(bn)), '\0');
        BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
        BN_free(bn);
        return TTextCodec::EncodeBase64Url(bytes);
    }
    // The "kid" here must equal the one in the header written by Sign(), since it is what ties a
    // token to its key.
    std::string Jwks() const {
        return json{{"keys", json::array({{{"kty", "RSA"}, {"kid", "k1"}, {"n", Bn(key, OSSL_PKEY_PARAM_RSA_N)},
                                            {"e", Bn(key, OSSL_PKEY_PARAM_RSA_E)}}})}}
            .dump();
    }
    std::string Sign(const json& payload) const {
        std::string input = TTextCodec::EncodeBase64Url(R"({"alg":"RS256","kid":"k1"})") + "." +
                            TTextCodec::EncodeBase64Url(payload.dump());
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key);
        size_t len = 0;
        // The first call, without a buffer, only asks for the largest possible size; the second
        // signs and sets len to the real one. For this key that is 256 bytes.
        EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(input.data()), input.size());
        std::string sig(len, '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(input.data()), input.size());
        EVP_MD_CTX_free(ctx);
        sig.resize(len);
        return input + "." + TTextCodec::EncodeBase64Url(sig);
    }
};

}  // namespace

TEST(AuthRoutes, ExternalTokensAreExchangedForAnAccessToken) {
    TRsaKey rsa;
    gPeer->Answer("/jwks", 200, rsa.Jwks());
    // Drops key sets fetched earlier, so that the key generated for this test is the one used.
    TJwksValidator::ClearCache();
    const std::string jku = gPeer->BaseUrl() + "/jwks";
    auto exchange = [](const std::string& token) {
        return Client()->Post("/api/v1/nimbrel/refresh-token-with-token", {{"Authorization", "Bearer " + token}}, "",
                              "text/plain");
    };
    // The token says where its key set lies ("jku") and names the user by the code of the row made
    // in SetUp.
    json good = {{"jku", jku}, {"sub_legacy", std::to_string(gUserCode)}, {"exp", Now() + 300}};
    auto ok = exchange(rsa.Sign(good));
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->status, 200) << ok->body;
    std::string issued = json::parse(ok->body)["token"];
    EXPECT_EQ(Client()->Get("/testeLocalStorage", {{"Authorization", "Bearer " + issued}})->status, 200);

    std::string tampered = rsa.Sign(good);
    // Changes a character near the end but not the last one, which carries just 2 bits of a
    // 256-byte signature, so a change there could decode to the same bytes. Choosing between 'A'
    // and 'B' makes sure the character really differs.
    tampered[tampered.size() - 5] = tampered[tampered.size() - 5] == 'A' ? 'B' : 'A';
    json unknownUser = good;
    unknownUser["sub_legacy"] = "nao-numero";
    json expired = good;
    expired["exp"] = Now() - 10;
    json noExp = good;
    noExp.erase("exp");
    json otherHost = good;
    // Leads to the same peer and the same key set, but by a host name that is not in
    // JwksTrustedHosts. The refusal therefore depends on the name as written, not on the address
    // behind it.
    otherHost["jku"] = "http://localhost:" + std::to_string(gPeer->Port()) + "/jwks";
    struct Case {
        std::string name, token, data;
    } cases[] = {
        {"tampered", tampered, "Assinatura do token inválida"},
        {"unknown user", rsa.Sign(unknownUser), "Usuário não encontrado."},
        {"expired", rsa.Sign(expired), "Token expirado"},
        {"without exp", rsa.Sign(noExp), "Token sem data de expiração (exp)"},
        {"host not configured", rsa.Sign(otherHost), "Domínio do JWKS não autorizado: " + otherHost["jku"].get<std::string>()},
    };
    for (auto& c : cases) {
        auto res = exchange(c.token);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 401) << c.name;
        EXPECT_EQ(json::parse(res->body)["data"], c.data) << c.name;
    }
    auto none = Client()->Post("/api/v1/nimbrel/refresh-token-with-token", "", "text/plain");
    EXPECT_EQ(json::parse(none->body)["data"], "Token não informado.");

    // The exchange may wait on the issuer's key set: with every slot of that peer taken it is answered 503 at
    // once, and the key set is not fetched.
    const testing_support::TTemporarily<int> share(TServerSettings::PeerWorkers, 1);
    // With a key set still in the cache the exchange would not need the peer, and the taken slot
    // would go unnoticed.
    TJwksValidator::ClearCache();
    auto keySetFetches = [] {
        const auto requests = gPeer->Requests();
        return std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/jwks"; });
    };
    // Earlier exchanges have already fetched the key set, so the count is compared with this
    // starting value and not with zero.
    const auto fetched = keySetFetches();
    {
        // Takes the single slot for this block. It is free again after the closing brace, and the
        // same kind of exchange then succeeds.
        TPeerWorkers::TSlot held(kKeySetPeer);
        ASSERT_TRUE(held.Taken());
        auto busy = exchange(rsa.Sign(good));
        ASSERT_TRUE(busy);
        EXPECT_EQ(busy->status, 503) << busy->body;
        EXPECT_FALSE(busy->get_header_value("Retry-After").empty());
        EXPECT_EQ(keySetFetches(), fetched);
    }
    EXPECT_EQ(exchange(rsa.Sign(good))->status, 200);
}
