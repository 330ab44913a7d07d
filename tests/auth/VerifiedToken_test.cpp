// The identity a request works as: the Authorization middleware keeps the access token it accepts in the
// request, the connection layer works as that token's user, and a request whose token changes after the
// guard is checked again; the refresh key checks only the renewal's and the logoff's own paths.
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/middlewares/Authorization.h"
#include "Zedirivez/Horse/middlewares/xvDadosCompetencia.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "platform/db/Pool.h"
#include "platform/text/BrFormat.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

namespace {

// Builds the token's "sub" claim as JSON kept in a string, with the login and password encoded in
// base 31. The JSON object sorts its keys, so the same login gives the same text, and a test can
// compare the whole claim with ==.
std::string Subject(const std::string& user, const std::string& password) {
    return nlohmann::json{{"index", 1},
                          {"user", TLibSystemSecurity::EncodeBase31(user)},
                          {"key", TLibSystemSecurity::EncodeBase31(password)}}
        .dump();
}

// An empty authorization leaves the header out instead of sending it blank, which the query-token
// case needs: there the token must come from the URL alone.
horse::THorseRequest Request(const std::string& path, const std::string& authorization) {
    horse::THorseRequest req;
    req.Init(horse::TMethodType::mtGet, "GET", path, "", "127.0.0.1", 0);
    if (!authorization.empty()) req.Headers().AddOrSetValue("Authorization", authorization);
    return req;
}

class VerifiedToken : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(testing_support::UseTestDatabase()) << "the test script starts Firebird (scripts/test.sh)";
        // The two keys must differ. The tests tell the paths apart by a token signed with one key
        // failing where the other key is used.
        TAuthSettings::AccessKey = "chave-de-acesso-dos-testes";
        TAuthSettings::RefreshKey = "chave-de-renovacao-dos-testes";
    }
    static void TearDownTestSuite() { platform::db::TFbPool::Finalize(); }

    // Times here are counted in days, so 1.0 / 24 makes the token expire one hour from now.
    static std::string Token(bool refresh, const std::string& subject) {
        return THorseAuth::MakeToken(TBrFormat::Now() + 1.0 / 24, refresh, "", subject);
    }
};

}  // namespace

TEST_F(VerifiedToken, TheGuardKeepsTheAccessTokensItAcceptsAndNoOther) {
    const std::string subject = Subject("NBTVERIFIED", "segredo");
    const std::string access = Token(false, subject), refresh = Token(true, subject);
    const struct {
        const char* name;
        std::string path;
        std::string authorization;
        bool kept;
    } cases[] = {
        {"an access token on a guarded path", "/api/test", "Bearer " + access, true},
        {"the same given as the query key token", "/api/test?token=" + access, "", true},
        {"a refresh token on the refresh path", "/api/v1/nimbrel/authrefresh", "Bearer " + refresh, false},
        {"a token on a public path", "/checkStatus", "Bearer " + access, false},
    };
    for (const auto& c : cases) {
        const size_t q = c.path.find('?');
        auto req = Request(c.path.substr(0, q), c.authorization);
        // Skips the seven characters of "?token=". For "/api/test?token=abc" the mark is at 9, so
        // the token starts at 16.
        if (q != std::string::npos) req.Query().AddOrSetValue("token", c.path.substr(q + 7));
        horse::THorseResponse res;
        bool next = false;
        TServerHorseAuthorization::Authorization(req, res, [&next] { next = true; });
        // Asserted before the kept token is looked at: each case must pass the guard, so a missing
        // token means it was not kept, not that the request was refused.
        ASSERT_TRUE(next) << c.name;
        const TVerifiedToken* kept = TVerifiedToken::Of(req);
        ASSERT_EQ(kept != nullptr, c.kept) << c.name;
        if (!kept) continue;
        EXPECT_EQ(kept->token, access) << c.name;
        EXPECT_EQ(kept->claims["sub"], subject) << c.name;
        // Holds for the query case too: a token given in the URL must end up in the header, for
        // code that reads only that. The lower-case name relies on header names ignoring case.
        EXPECT_EQ(req.Headers().Get("authorization"), "Bearer " + access) << c.name;
    }
}

TEST_F(VerifiedToken, AGuardedRequestWorksAsTheTokenTheGuardKept) {
    const std::string password = std::getenv("NIMBREL_TEST_FB_PASSWORD");
    // A real login is needed here, because the connection opened below works as this user.
    const std::string admin = Token(false, Subject("SYSDBA", password));
    auto req = Request("/api/test", "Bearer " + admin);
    horse::THorseResponse res;
    TServerHorseAuthorization::Authorization(req, res, [] {});
    ASSERT_NE(TVerifiedToken::Of(req), nullptr);
    // What the code after the guard writes into the header is not the identity: the kept token is.
    req.Headers().AddOrSetValue("Authorization", "Bearer nao.e.token");
    // Were the header read again, this call would throw, as it does at the end of the test.
    // Working as SYSDBA therefore shows that the kept token decided the user.
    auto db = TLibFunctionsDatabase::newConnection(req);
    EXPECT_EQ(db->GetValueFromSql("SELECT CURRENT_USER AS U FROM RDB$DATABASE")["U"].RawText(), "SYSDBA");
    db.reset();

    // A token that replaces the request's own after the guard is checked as any unguarded one.
    req.Headers().AddOrSetValue("Xvauthorization", "Bearer nao.e.token");
    XvAuthorizationMiddleware(req, res, [] {});
    // The middleware must drop the kept token along with the header it replaces; otherwise the
    // request would go on as the earlier user.
    EXPECT_EQ(TVerifiedToken::Of(req), nullptr);
    // With nothing kept, the connection layer has to check the header's token itself, and this one
    // does not verify.
    EXPECT_THROW(TLibFunctionsDatabase::newConnection(req), std::runtime_error);
}

TEST_F(VerifiedToken, TheRefreshKeyChecksTheRenewalAndLogoffPathsAndNoOther) {
    const std::string subject = Subject("NBTVERIFIED", "segredo");
    const std::string access = Token(false, subject), refresh = Token(true, subject);
    const struct {
        const char* name;
        const char* path;
        bool refreshPasses, accessPasses;
    } cases[] = {
        {"the renewal path", "/api/v1/nimbrel/authrefresh", true, false},
        {"the renewal path written otherwise", "/API/v1//nimbrel/AuthRefresh/", true, false},
        {"a query by a code named like the renewal",
         "/api/v2/nimbrel/ezavodo/servicos-gerais/consultarPorCodigoRegistroInformacao/authrefresh", false, true},
        {"a subject named like the logoff", "/api/v2/nimbrel/ezavodo/servicos-gerais/assunto/logoff/campos", false, true},
        {"the renewal path below another", "/x/api/v1/nimbrel/authrefresh", false, true},
    };
    // Tells whether the guard let the request through. Each call uses a new request, so nothing
    // kept from one token helps the next. Only the guard's own interruption is caught, and it must
    // carry status 401; another exception fails the test.
    auto passes = [](const std::string& path, const std::string& token) {
        auto req = Request(path, "Bearer " + token);
        horse::THorseResponse res;
        bool next = false;
        try {
            TServerHorseAuthorization::Authorization(req, res, [&next] { next = true; });
        } catch (const horse::EHorseCallbackInterrupted&) {
            EXPECT_EQ(res.Status(), 401) << path;
        }
        return next;
    };
    for (const auto& c : cases) {
        // Both tokens are tried on each path, since a path that took either key would pass a
        // single check. The last three cases hold the renewal's or logoff's words elsewhere in the
        // path and must still want the access key.
        EXPECT_EQ(passes(c.path, refresh), c.refreshPasses) << c.name << ", refresh token";
        EXPECT_EQ(passes(c.path, access), c.accessPasses) << c.name << ", access token";
    }
}
