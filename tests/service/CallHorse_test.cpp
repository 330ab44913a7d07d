// TLibCallHorse::makeParams against ENTIDADE_NIMBREL rows on the Firebird test server: the gateway or the
// row's own address, the routing headers, the defaults, and the refusals. Rows of these tests are of
// systems 41 to 49.
#include "Zedirivez/lib/LibCallHorse.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

using testing_support::Sql;

namespace {

class CallHorse : public ::testing::Test {
protected:
    void SetUp() override {
        Sql("DELETE FROM ENTIDADE_NIMBREL WHERE ID_SISTEMA BETWEEN 41 AND 49");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, 7, 41, '10.0.0.5', 20411)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, NULL, 42, '10.0.0.6', 20421)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, NULL, 43, '10.0.0.8;10.0.0.9', NULL)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (2, 9, 44, '10.0.0.10', 1)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, NULL, 45, ' ', 1)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, NULL, 46, '127.0.0.1', 5)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, NULL, 47, '[fd00::5]', 20471)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, 1, 48, 'https://a.example', 1)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, 2, 48, '10.0.0.7@evil.example', 1)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, 3, 48, 'evil.example/x', 1)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, 4, 48, '10.0.0.7', 99999)");
        saved = TServerSettings::GatewayUrl;
        TServerSettings::GatewayUrl = "https://gateway.example/api";
    }
    void TearDown() override {
        TServerSettings::GatewayUrl = saved;
        Sql("DELETE FROM ENTIDADE_NIMBREL WHERE ID_SISTEMA BETWEEN 41 AND 49");
    }

    // "<base URL> <end point> sistema=<..> server=<..> token=<..>"
    std::string Route(int entity, int system, TAccessConnection access, const std::string& code = "") {
        auto db = TLibFunctionsDatabase::newConnection();
        TRecSendRequest r = TLibCallHorse::makeParams(TTipoRequisicao::trPost, "/api/v1/x", "{}", *db, entity, system,
                                                      "Bearer t", access, code);
        std::string headers;
        for (auto& [name, value] : r.GetHeader().Items()) headers += " " + name + "=" + value;
        EXPECT_EQ(r.TipoRequisicao, TTipoRequisicao::trPost);
        EXPECT_EQ(r.Body, "{}");
        EXPECT_EQ(r.Token, "Bearer t");
        return r.BaseURL + " " + r.EndPoint + headers;
    }
    std::string saved;
};

}  // namespace

TEST_F(CallHorse, TheGatewayOrTheRowsOwnAddress) {
    const auto web = TAccessConnection::acWeb, intranet = TAccessConnection::acIntranet;
    const struct {
        const char* name;
        int entity, system;
        TAccessConnection access;
        std::string expected;
    } cases[] = {
        {"server code, from the web", 0, 41, web, "https://gateway.example/api /api/v1/x sistema=41 server=7"},
        {"server code, from the intranet", 0, 41, intranet, "http://10.0.0.5:20411 /api/v1/x sistema=41 server=7"},
        {"no server code", 0, 42, web, "http://10.0.0.6:20421 /api/v1/x sistema=42 server="},
        {"the entity's own rows", 2, 44, web, "https://gateway.example/api /api/v1/x sistema=44 server=9"},
        {"this machine over http", 0, 46, web, "http://127.0.0.1:5 /api/v1/x sistema=46 server="},
        {"an IPv6 row", 0, 47, web, "http://[fd00::5]:20471 /api/v1/x sistema=47 server="},
    };
    for (auto& c : cases) EXPECT_EQ(Route(c.entity, c.system, c.access), c.expected) << c.name;

    // Without a gateway a row with a server code is called directly.
    TServerSettings::GatewayUrl.clear();
    EXPECT_EQ(Route(0, 41, web), "http://10.0.0.5:20411 /api/v1/x sistema=41 server=7");
    // A chosen server code.
    EXPECT_EQ(Route(0, 44, intranet, "9"), "http://10.0.0.10:1 /api/v1/x sistema=44 server=9");
}

TEST_F(CallHorse, UnknownTargetsAreRefusedBeforeAnythingIsSent) {
    const auto web = TAccessConnection::acWeb;
    EXPECT_THROW(Route(0, 49, web), ETargetServer);           // no row: no default address
    EXPECT_THROW(Route(1, 44, web), ETargetServer);           // a row of another entity only
    EXPECT_THROW(Route(0, 45, web), ETargetServer);           // a row without an address
    EXPECT_THROW(Route(0, 44, web, "8"), ETargetServer);      // a server code of no row
    EXPECT_THROW(Route(0, 44, web, "9' OR '1'='1"), ETargetServer);
    // A row's address that is no plain host (a scheme, credentials, a path) or a port that is none.
    for (const char* code : {"1", "2", "3", "4"}) EXPECT_THROW(Route(0, 48, TAccessConnection::acIntranet, code), ETargetServer) << code;
    TServerSettings::GatewayUrl = "http://gateway.example";  // a token never goes over plain http elsewhere
    EXPECT_THROW(Route(0, 41, web), std::runtime_error);
}

TEST_F(CallHorse, TheRequestsContextGivesTheToken) {
    auto db = TLibFunctionsDatabase::newConnection();
    TRequestContent request;
    request.header["authorization"] = "Bearer do-pedido";
    TRecSendRequest r = TLibCallHorse::makeParams(TTipoRequisicao::trGet, "/a", "", *db, 0, 41, TRequestRef(request));
    EXPECT_EQ(r.BaseURL, "https://gateway.example/api");
    EXPECT_EQ(r.Token, "Bearer do-pedido");
}

TEST(CallHorseAddress, PlainHttpGoesOnlyToALoopbackAddressOfThisMachine) {
    const struct {
        const char* address;
        const char* expected;  // "refused": raises
    } cases[] = {
        {"127.0.0.1:5", "http://127.0.0.1:5"},
        {"127.9.8.7:5", "http://127.9.8.7:5"},
        {"localhost:5", "http://localhost:5"},
        {"[::1]:5", "http://[::1]:5"},
        {"http://[::ffff:127.0.0.1]:5/", "http://[::ffff:127.0.0.1]:5"},
        {"10.0.0.5:20411", "https://10.0.0.5:20411"},
        {"127.example.org:5", "https://127.example.org:5"},
        {"127.0.0.1.example.org:5", "https://127.0.0.1.example.org:5"},
        {"http://127.example.org", "refused"},
        {"http://127.0.0.1.example.org", "refused"},
        {"http://localhost.example.org", "refused"},
        {"http://127.0.0.1@evil.example.org", "refused"},
        {"http://127.0.0.1:80@evil.example.org", "refused"},
        {"http://0177.0.0.1", "refused"},
        {"http://2130706433", "refused"},
        {"http://127.0.0.256", "refused"},
    };
    for (auto& c : cases) {
        std::string got;
        try {
            got = TLibCallHorse::WithScheme(c.address);
        } catch (const std::runtime_error&) {
            got = "refused";
        }
        EXPECT_EQ(got, c.expected) << c.address;
    }
}
