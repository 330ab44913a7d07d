// The guides followed once: docs/adding-a-table.md and docs/adding-a-family.md. The build writes the guides'
// examples into NIMBREL_GUIDE_DIR (cmake/GuideExamples.cmake) and compiles them into this test, which does
// with them what the guides say: the example table made from its DDL and demo rows, its model checked against
// its columns, its registration line served (the hooks saving a name in capitals) and listed; the example
// family's procedures made from their script, the family added and checked at start-up, its routes served and
// documented, its queries checked against its procedures, and a record with its item sent to the fake eZavodo.
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "platform/web/Horse.h"
#include "src/controller/EntityController.h"
#include "src/v2/Controller/tbl_exemploClass.h"
#include "src/v2/Model/tbl_exemploClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/ExemploDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"
#include "tests/ezavodo/AtosPessoalSchema.h"
#include "tests/ezavodo/AtosPessoalSupport.h"
#include "tests/fakes/CatalogColumns.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using json = nlohmann::ordered_json;

NB_ATOSPESSOAL_DECLARE(ExemploDTO)

namespace guide_examples {

// The HR table of the registration line of the table guide.
const TEntity kTables[] = {
#include "kRegistrations.inc"
};

const TAtosPessoalFamilyDef& Family() { return TAtosPessoalFamilyController<TExemploDTO_Controller>::Family(); }

std::string Example(const std::string& APath) {
    std::ifstream in(std::string(NIMBREL_GUIDE_DIR) + "/" + APath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The statements of a script as isql reads them: ended by the terminator that SET TERM sets; its COMMIT is the
// connection's own.
std::vector<std::string> Statements(const std::string& AScript) {
    std::vector<std::string> out;
    std::string terminator = ";", statement;
    std::istringstream lines(AScript);
    for (std::string line; std::getline(lines, line);) {
        const std::string trimmed = platform::text::Trim(line);
        if (statement.empty() && platform::text::Upper(trimmed).rfind("SET TERM ", 0) == 0) {
            terminator = platform::text::Trim(trimmed.substr(9, trimmed.find(' ', 9) - 9));
            continue;
        }
        if (statement.empty() && trimmed.empty()) continue;
        statement += line + "\n";
        if (trimmed.size() < terminator.size() ||
            trimmed.compare(trimmed.size() - terminator.size(), terminator.size(), terminator) != 0)
            continue;
        statement = platform::text::Trim(statement);
        statement.erase(statement.size() - terminator.size());
        if (platform::text::Upper(statement) != "COMMIT") out.push_back(statement);
        statement.clear();
    }
    return out;
}

// A schema script of a guide, run unless the test database has the last of its objects already (AProbe
// counts it).
void MakeOnce(const std::string& APath, const std::string& AProbe) {
    if (testing_support::Count(AProbe) > 0) return;
    for (const auto& statement : Statements(Example(APath))) testing_support::Sql(statement);
}

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment(
    [] {
        MakeOnce("db/schema/150_tbl_exemplo.sql",
                 "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TBL_EXEMPLO_BI'");
        MakeOnce("db/schema/290_ezavodo_exemplo.sql",
                 "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'SP_EZAVODO_DTO_EXE_ITE'");
        for (const TEntity& table : kTables) TEntityController::Registry(table);
        // As the registry's line does for a family of the product.
        TAtosPessoalFamilies::Add(Family());
        TAtosPessoalFamilies::Route(Family());
        TAtosPessoalLib::RegisterFamilies();
    },
    testing_support::EzavodoSettings() + testing_support::kApHubSettings));

}  // namespace guide_examples

using namespace testing_support;

TEST(TableGuide, TheExampleTableIsMadeServedSavedByItsHooksAndListed) {
    auto db = TLibFunctionsDatabase::newConnection();
    const TModelMeta& model = TTblExemploModelClass::Meta();
    const auto columns = CatalogColumns(*db, model.TableName);
    for (const auto& f : model.Fields) {
        auto it = columns.find(platform::text::Upper(f.Column()));
        ASSERT_NE(it, columns.end()) << f.Column();
        EXPECT_TRUE(Holds(f).count(it->second.Kind)) << f.Column() << " is " << KindName(it->second.Kind);
    }
    Sql("DELETE FROM TBL_EXEMPLO");
    for (const auto& statement : guide_examples::Statements(guide_examples::Example("db/demo/150_tbl_exemplo.sql")))
        Sql(statement);
    const std::string base = "/api/v2/nimbrel/pyx/tbl_exemplo/";
    auto saved = ApiClient()->Post(base, json{{"exeCodFunc", 2}, {"exeNome", "segundo"}, {"exeData", "01/02/2025"}}.dump(),
                                   "application/json");
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->status, 200) << saved->body;
    auto listed = ApiClient()->Get(base + "?orderBy=exeCodFunc");
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->status, 200) << listed->body;
    const json body = Body(listed);
    std::vector<std::string> names;
    for (const auto& row : body["data"]["modelArray"]) names.push_back(row["exeNome"]);
    EXPECT_EQ(names, (std::vector<std::string>{"PRIMEIRO EXEMPLO", "SEGUNDO"})) << listed->body;
}

TEST(FamilyGuide, TheExampleFamilyIsCheckedServedDocumentedAndSent) {
    EXPECT_STREQ(guide_examples::Family().ClassName, "TExemploDTO_Controller");
    std::set<std::pair<horse::TMethodType, std::string>> served;
    for (const auto& route : horse::THorse::Routes().List()) served.insert(route);
    const json doc = TSwaggerDoc::Document();
    for (const std::string version : {"v2", "v3"}) {
        const std::string path = "/api/" + version + "/nimbrel/ezavodo/pyx/atospessoal/exemplo/enviar/";
        EXPECT_TRUE(served.count({horse::TMethodType::mtGet, path + ":codigo_ug"})) << path;
        EXPECT_TRUE(doc["paths"].contains(path + "{codigo_ug}")) << path;
    }
    for (const char* model : {"TExemploDTO_Model", "TExemploItemDTO_Model"})
        EXPECT_TRUE(doc["definitions"].contains(model)) << model;
    auto db = TLibFunctionsDatabase::newConnection();
    std::vector<const TAtosPessoalQuery*> queries;
    atospessoal_schema::Queries(guide_examples::Family().Query(), queries);
    ASSERT_EQ(queries.size(), 2u);
    for (const auto* query : queries) atospessoal_schema::CheckQuery(*db, *query);

    struct Case {
        const char* version;
        const char* path;
        json item;
    } cases[] = {
        {"v2", "/atosdepessoal/exemplo/enviar", {{"descricaoItem", "primeiro"}, {"campoV1", "so na v1"}}},
        {"v3", "/v2/atosdepessoal/exemplo/enviar", {{"descricaoItem", "primeiro"}}},
    };
    for (const auto& c : cases) {
        ResetFamilyRun(std::vector<const char*>{"EZAVODO_DTO_EXE_AMOSTRA", "EZAVODO_DTO_EXE_ITE_AMOSTRA"});
        InsertRow("EZAVODO_DTO_EXE_AMOSTRA", {{"REMESSA_ORIGEM_SIGLA", "'EXE'"}, {"ID", "11"},
                                              {"REFERENCIA", "'2025-01-05'"}, {"ENTIDADE_ID", "1"},
                                              {"EZAVODO_EXEMPLO_ID", "7"}, {"TBL_FUNCIONARIO_ID", "5"},
                                              {"NUMEROCPF", "'12345678909'"}, {"QTDEITENS", "99"}, {"CODIGO_UG", "'42'"}});
        InsertRow("EZAVODO_DTO_EXE_ITE_AMOSTRA", {{"REMESSA_ORIGEM_SIGLA", "'EXE'"}, {"ID", "1"},
                                                  {"REFERENCIA", "'2025-01-05'"}, {"ENTIDADE_ID", "1"},
                                                  {"DESCRICAOITEM", "'primeiro'"}, {"CAMPOV1", "'so na v1'"},
                                                  {"CODIGO_UG", "'42'"}, {"EXEMPLO_ID", "7"}});
        auto res = ApiClient()->Get(FamilyRoute(c.version, "exemplo", "?ref=20250115"));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << c.version << " " << res->body;
        ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000));
        const auto posts = EzavodoPosts();
        ASSERT_EQ(posts.size(), 1u) << c.version;
        EXPECT_EQ(posts[0].path, c.path);
        const json record = {{"numeroCpf", "12345678909"}, {"quantidadeItens", 1}, {"itens", json::array({c.item})}};
        EXPECT_EQ(posts[0].body, record.dump()) << c.version;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE TBL_FUNCIONARIO_ID = 5"), 1) << c.version;
    }
}
