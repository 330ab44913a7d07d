// Every GET route of the route table called with the token of a regular application user (not the database
// administrator): the user's database login, which works as the application role, is never refused an
// object ("no permission for ... access"), and no route fails as an unhandled error.
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/web/Horse.h"
#include "src/Auth/AuthController.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <string>

using json = nlohmann::ordered_json;
using testing_support::Sql;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment);

const std::string kLogin = "NBTROTAS";
const std::string kPassword = "rotas-123";

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// A value for a route parameter, by its name.
std::string ValueFor(const std::string& name) {
    const std::string n = Lower(name);
    if (n == "year" || n == "ano") return "2024";
    if (n == "month" || n == "mes") return "1";
    if (n == "paymenttype") return "FR";
    if (n.rfind("data", 0) == 0) return "01-01-2024";
    return "1";
}

// The path of a route pattern with each ":name" replaced by a value.
std::string PathOf(const std::string& pattern) {
    std::string out;
    size_t start = 0;
    while (start < pattern.size()) {
        size_t end = pattern.find('/', start);
        if (end == std::string::npos) end = pattern.size();
        const std::string segment = pattern.substr(start, end - start);
        if (!segment.empty()) out += "/" + (segment[0] == ':' ? ValueFor(segment.substr(1)) : segment);
        start = end + 1;
    }
    return out;
}

}  // namespace

TEST(UserRoutes, ARegularUsersTokenIsRefusedNoObjectOnAnyGetRoute) {
    Sql("DELETE FROM TBL_USUARIO WHERE LOGIN = '" + kLogin + "'");
    Sql("INSERT INTO TBL_USUARIO (CODIGO, LOGIN, NOME, SENHA, USU_DESABILITADO, ADM) VALUES (8801, '" + kLogin +
        "', 'Rotas', '" + TAuthController::Inverte(TAuthController::GetHexa(kPassword)) + "', 0, 0)");
    httplib::Client client("127.0.0.1", horse::THorse::Port());
    client.set_read_timeout(60, 0);
    auto login = client.Get("/api/v1/nimbrel/auth",
                            {{"Authorization", "Basic " + TTextCodec::EncodeBase64(kLogin + ":" + TLibSystemSecurity::EncodeBase31(kPassword))}});
    ASSERT_TRUE(login);
    ASSERT_EQ(login->status, 201) << login->body;
    const std::string token = json::parse(login->body)["data"]["token"];
    const httplib::Headers headers = {{"Authorization", "Bearer " + token}, {"exercicio", "2024"},
                                      {"competencia", "1"}, {"entidade", "1"}, {"idusuario", "8801"}};

    size_t called = 0;
    for (const auto& [method, pattern] : horse::THorse::Routes().List()) {
        if (method != horse::TMethodType::mtGet) continue;
        const std::string path = PathOf(pattern);
        auto res = client.Get(path, headers);
        ASSERT_TRUE(res) << path;
        ++called;
        EXPECT_NE(res->status, 500) << path << ": " << res->body;
        const std::string body = Lower(res->body);
        EXPECT_EQ(body.find("no permission"), std::string::npos) << path << ": " << res->body;
        EXPECT_EQ(body.find("permissão"), std::string::npos) << path << ": " << res->body;
    }
    EXPECT_GT(called, 40u);

    Sql("DELETE FROM TBL_USUARIO WHERE LOGIN = '" + kLogin + "'");
    try {
        Sql("DROP USER S3" + kLogin);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the test's database user was not dropped: " << e.what();
    }
}
