// TLibCallHorse::makeParams against ENTIDADE_NIMBREL rows on the Firebird test server: the gateway or the
// row's own address, the legacy server's address of "path.ini" when there is none, the routing headers, the
// defaults and the refusals; and the DAO of the table. Rows of these tests are of systems 1, 4, 8, 9 and 41
// to 49.
#include "Zedirivez/lib/LibCallHorse.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/XvServer.h"
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using testing_support::Sql;

namespace {

const char* const kPathIni = "product/Orvane/Utilitarios/path.ini";

class CallHorse : public ::testing::Test {
protected:
    void SetUp() override {
        Sql(kClear);
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, 7, 41, '10.0.0.5', 20411)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, NULL, 42, '10.0.0.6', 20421)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, NULL, 8, '10.0.0.8;10.0.0.9', NULL)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, NULL, 43, '10.0.0.8;10.0.0.9', NULL)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (2, 9, 4, '10.0.0.10', 1)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, NULL, 45, ' ', 1)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, NULL, 9, NULL, NULL)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, NULL, 46, '127.0.0.1', 5)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, NULL, 47, '[fd00::5]', 20471)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, 1, 48, 'https://a.example', 1)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, 2, 48, '10.0.0.7@evil.example', 1)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, 3, 48, 'evil.example/x', 1)");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, 4, 48, '10.0.0.7', 99999)");
        saved = TServerSettings::GatewayUrl;
        TServerSettings::GatewayUrl = "https://gateway.example/api";
        // The legacy application server, as the operator's "path.ini" names it.
        const std::string file = testing_support::ServerDir().File(kPathIni);
        if (std::filesystem::exists(file)) savedPathIni = testing_support::ServerDir().Read(kPathIni);
        LegacyAddress("10.0.0.99");
    }
    void TearDown() override {
        TServerSettings::GatewayUrl = saved;
        if (savedPathIni) testing_support::ServerDir().Write(kPathIni, *savedPathIni);
        else std::filesystem::remove(testing_support::ServerDir().File(kPathIni));
        Sql(kClear);
    }

    static void LegacyAddress(const std::string& ip) {
        testing_support::ServerDir().Write(kPathIni, "[SISTEMA]\r\nIP=" + ip + "\r\nPORTA=211\r\n");
    }

    // "<base URL> <end point> sistema=<..> server=<..>"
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
    static constexpr const char* kClear =
        "DELETE FROM ENTIDADE_NIMBREL WHERE ID_SISTEMA IN (1, 4, 8, 9) OR ID_SISTEMA BETWEEN 41 AND 49";
    std::string saved;
    std::optional<std::string> savedPathIni;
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
        {"two addresses, no port", 0, 8, web, "http://10.0.0.8:20080 /api/v1/x sistema=8 server="},
        {"the entity's own rows", 2, 4, web, "https://gateway.example/api /api/v1/x sistema=4 server=9"},
        {"this machine over http", 0, 46, web, "http://127.0.0.1:5 /api/v1/x sistema=46 server="},
        {"an IPv6 row", 0, 47, web, "http://[fd00::5]:20471 /api/v1/x sistema=47 server="},
        // The legacy application server of "path.ini", without the routing headers when there is no row.
        {"no row at all", 0, 1, web, "http://10.0.0.99:20010 /api/v1/x"},
        {"a row of another entity only", 1, 4, web, "http://10.0.0.99:20040 /api/v1/x"},
        {"a blank address and a port", 0, 45, web, "http://10.0.0.99:1 /api/v1/x sistema=45 server="},
        {"no address and no port", 0, 9, web, "http://10.0.0.99:20090 /api/v1/x sistema=9 server="},
    };
    for (auto& c : cases) EXPECT_EQ(Route(c.entity, c.system, c.access), c.expected) << c.name;

    // Without a gateway a row with a server code is called directly.
    TServerSettings::GatewayUrl.clear();
    EXPECT_EQ(Route(0, 41, web), "http://10.0.0.5:20411 /api/v1/x sistema=41 server=7");
    // A chosen server code.
    EXPECT_EQ(Route(0, 4, intranet, "9"), "http://10.0.0.10:1 /api/v1/x sistema=4 server=9");
}

TEST_F(CallHorse, UnknownTargetsAreRefusedBeforeAnythingIsSent) {
    const auto web = TAccessConnection::acWeb;
    EXPECT_THROW(Route(0, 4, web, "8"), ETargetServer);      // a server code of no row
    EXPECT_THROW(Route(0, 4, web, "9' OR '1'='1"), ETargetServer);
    // A row's address that is no plain host (a scheme, credentials, a path) or a port that is none; the
    // default port of a two-digit system is none either.
    for (const char* code : {"1", "2", "3", "4"}) EXPECT_THROW(Route(0, 48, TAccessConnection::acIntranet, code), ETargetServer) << code;
    EXPECT_THROW(Route(0, 43, web), ETargetServer);
    EXPECT_THROW(Route(0, 49, web), ETargetServer);
    TServerSettings::GatewayUrl = "http://gateway.example";  // a token never goes over plain http elsewhere
    EXPECT_THROW(Route(0, 41, web), std::runtime_error);

    // The legacy server's address stands in only as a plain host, and only when "path.ini" names one.
    for (const char* address : {"http://10.0.0.99", "10.0.0.99/x", "u@10.0.0.99", ""}) {
        LegacyAddress(address);
        EXPECT_THROW(Route(0, 1, web), ETargetServer) << address;
        EXPECT_THROW(Route(0, 9, web), ETargetServer) << address;
    }
    std::filesystem::remove(testing_support::ServerDir().File(kPathIni));
    EXPECT_THROW(Route(0, 1, web), ETargetServer);
}

TEST_F(CallHorse, TheRequestsContextGivesTheToken) {
    auto db = TLibFunctionsDatabase::newConnection();
    TRequestContent request;
    request.header["authorization"] = "Bearer do-pedido";
    TRecSendRequest r = TLibCallHorse::makeParams(TTipoRequisicao::trGet, "/a", "", *db, 0, 41, TRequestRef(request));
    EXPECT_EQ(r.BaseURL, "https://gateway.example/api");
    EXPECT_EQ(r.Token, "Bearer do-pedido");
}

// The DAO of ENTIDADE_NIMBREL: the save matched on (entity, server code, system), the paged and filtered
// list with its count (from the window column, or counted apart where the generation has none), the lookup
// and the delete. Its rows are of system 49.
TEST_F(CallHorse, TheTablesDaoSavesListsLooksUpAndDeletes) {
    auto db = TLibFunctionsDatabase::newConnection();
    TEntidadeNimbrelDAO dao(*db);
    auto save = [&](int entity, int code, const std::string& ip, int port) {
        TEntidadeNimbrel m;
        m.Fent_codigo = entity;
        m.Fsrv_codigo = code;
        m.Fid_sistema = 49;
        m.Fip = ip;
        m.Fporta = port;
        m.Fid = 0;
        EXPECT_EQ(&dao.AppendEditRecord(m, TTipoAcaoGravar::tpPost), &m);
        return m.Fid;
    };
    auto rows = [&](const std::string& where) {
        auto ds = db->GetDataSet("SELECT ID, ENT_CODIGO, SRV_CODIGO, IP, PORTA FROM ENTIDADE_NIMBREL WHERE ID_SISTEMA = 49 " +
                                     where + " ORDER BY ID",
                                 true);
        std::string out;
        auto& r = ds->DataSet();
        for (r.First(); !r.Eof(); r.Next()) {
            for (int f = 1; f < r.FieldCount(); ++f)
                out += (f > 1 ? "," : "") + (r.Fields(f).IsNull() ? std::string("null") : r.Fields(f).AsString());
            out += ";";
        }
        return out;
    };

    const int first = save(3, kNoValue, "10.1.1.1", kNoValue);
    ASSERT_GT(first, 0) << "numbered by the database";
    EXPECT_EQ(rows(""), "3,null,10.1.1.1,null;");
    // The same entity, no server code and system: the same row, its address written as a literal.
    EXPECT_EQ(save(3, kNoValue, " 10.1.1.2'x ", 20490), first);
    EXPECT_EQ(rows(""), "3,null,10.1.1.2'x,20490;");
    const int coded = save(3, 5, "10.1.1.3", 1);
    const int other = save(-1, kNoValue, "", kNoValue);
    EXPECT_NE(coded, first);
    EXPECT_NE(other, coded);
    EXPECT_EQ(rows(""), "3,null,10.1.1.2'x,20490;3,5,10.1.1.3,1;-1,null,null,null;");

    // The lookup: the entity's own rows, or every row of the system for entity 0 (in no particular order).
    auto entities = [&](int entity) {
        auto ds = dao.getInfoServidor(entity, 49);
        std::vector<int> out;
        auto& r = ds->DataSet();
        for (r.First(); !r.Eof(); r.Next()) out.push_back(r.FieldByName("ENT_CODIGO").AsInteger());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(entities(3), (std::vector<int>{3, 3}));
    EXPECT_EQ(entities(7), std::vector<int>{});
    EXPECT_EQ(entities(0), (std::vector<int>{-1, 3, 3}));
    // On one of the makers' development machines only the rows of entity -1 count, whatever the entity asked.
    {
        testing_support::TFakeHttpPeer checkService;
        checkService.Answer("/checkMaquina", 200, "{}");
        const std::string savedCheck = TLegacySettings::CheckServiceUrl;
        TLegacySettings::CheckServiceUrl = checkService.BaseUrl();
        testing_support::ServerDir().Write("product/Windows/XV.INI", "[XV]\r\n");
        TXvServer::ResetMachineCheck();
        const bool developer = TXvServer::IsMaquinaOrvane();
        std::filesystem::remove(testing_support::ServerDir().File("product/Windows/XV.INI"));
        TLegacySettings::CheckServiceUrl = savedCheck;
        ASSERT_TRUE(developer);
        EXPECT_EQ(entities(3), std::vector<int>{-1});
        EXPECT_EQ(entities(0), std::vector<int>{-1});
        TXvServer::ResetMachineCheck();
        EXPECT_EQ(entities(3), (std::vector<int>{3, 3}));
    }

    // The list, filtered by the model's JSON names and paged by the paging headers.
    auto list = [&](std::map<std::string, std::string> query, bool paged) {
        auto req = std::make_unique<horse::THorseRequest>();
        for (auto& [k, v] : query) req->Query().AddOrSetValue(k, v);
        if (paged) {
            req->Headers().AddOrSetValue("XV-Paginate", "true");
            req->Headers().AddOrSetValue("offset", "2");
            req->Headers().AddOrSetValue("page", "2");
        }
        auto got = dao.getConEntidadeNimbrel(*req);
        return std::make_pair(std::move(got), std::move(req));
    };
    auto [one, plain] = list({{"idSistema", "49"}, {"srvCodigo", "5"}}, false);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->Count(), 1);
    EXPECT_EQ(one->TotalPage(), 0);
    EXPECT_EQ(one->GetPaginacao(), nullptr);
    EXPECT_EQ(one->ToJSONObject().dump(),
              "{\"conEntidadeVidazori\":[{\"entCodigo\":3,\"id\":" + std::to_string(coded) +
                  ",\"idSistema\":49,\"ip\":\"10.1.1.3\",\"porta\":1,\"srvCodigo\":5,\"xvIp\":\"\",\"xvPorta\":0}]}");
    EXPECT_EQ(&one->Model(0), one->ConEntidadeVidazori()[0].get());
    EXPECT_THROW(one->Model(1), std::out_of_range);
    EXPECT_EQ(list({{"idSistema", "49"}, {"entCodigo", "7"}}, false).first, nullptr);

    for (int generation : {3, 2}) {
        SCOPED_TRACE(generation);
        TLibFunctionsDatabase::TGenerationScope scope(generation);
        auto [page, req] = list({{"idSistema", "49"}, {"orderBy", "id"}}, true);
        ASSERT_TRUE(page);
        ASSERT_EQ(page->Count(), 1);
        EXPECT_EQ(static_cast<TEntidadeNimbrel&>(page->Model(0)).Fid, other);
        EXPECT_EQ(static_cast<TEntidadeNimbrel&>(page->Model(0)).Fsrv_codigo, kNoValue);
        EXPECT_EQ(req->Headers().Get("totalReg"), "3");
        EXPECT_EQ(req->Headers().Get("total"), "2");
    }

    EXPECT_TRUE(dao.DeleteRecordById(coded));
    EXPECT_FALSE(dao.DeleteRecordById(coded));
    EXPECT_EQ(rows(""), "3,null,10.1.1.2'x,20490;-1,null,null,null;");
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
