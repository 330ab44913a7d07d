// The three-step personnel-acts families of the product (servants, functional data of active agents, bond
// data of retired agents and of pensioners) on the running server, against the fake eZavodo: one test shape
// over the table of families (the exact items of every partial send under both versions, built from the
// field tables below; envelopes of 50; the finish body; the procedures' bound arguments seen through the
// rows they return; the control rows of the items and the answer under the family's key), then what only
// the functional data does (a run per movement type, the "id" rule) and the refusals.
#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "platform/web/WorkerPool.h"
#include "src/v2/eZavodo/AtosPessoal/ControllerClass.h"
#include "tests/ezavodo/AtosPessoalSupport.h"
#include "tests/fakes/FakeEzavodo.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

using namespace testing_support;
using json = nlohmann::ordered_json;

namespace {

const auto* env = ::testing::AddGlobalTestEnvironment(new TServerEnvironment(
    nullptr, EzavodoSettings()));

std::string Quote(const std::string& AText) { return "'" + AText + "'"; }

// A payload column as its record lists it: JSON key, procedure column, integer or text, and the eZavodo
// version (1 or 2) that does not receive it (0: both do).
struct TCol {
    const char* key;
    const char* column;
    bool integer;
    int omitIn = 0;
};

const std::vector<TCol> kServidor = {
    {"codigoNacionalidade", "CODIGONACIONALIDADE", true},
    {"codigoSexo", "CODIGOSEXO", true},
    {"dataNascimento", "DATANASCIMENTO", false},
    {"nomeMae", "NOMEMAE", false},
    {"nomePai", "NOMEPAI", false},
    {"nomeServidor", "NOMESERVIDOR", false},
    {"numeroCPF", "NUMEROCPF", false},
    {"numeroCertificadoReservista", "NUMEROCERTIFICADORESERVISTA", false},
    {"numeroMatricula", "NUMEROMATRICULA", false},
    {"numeroPisPasep", "NUMEROPISPASEP", false},
    {"numeroRegistroGeral", "NUMEROREGISTROGERAL", false},
    {"numeroTituloEleitoral", "NUMEROTITULOELEITORAL", false},
};

const std::vector<TCol> kInativo = {
    {"numeroCpf", "NUMEROCPF", false},
    {"numeroMatricula", "NUMEROMATRICULA", false},
    {"dataInicioVigenciaSituacaoVinculo", "DATAINICIOVIGENCIAVINCULO", false},
    {"especificacaoVinculo", "ESPECIFICACAOVINCULO", true},
    {"nomeCargoOrigem", "NOMECARGOORIGEM", false},
    {"codigoUgOrigem", "CODIGOUGORIGEM", true, 1},
};

const std::vector<TCol> kPensionista = {
    {"cpfInstituidorPensao", "CPFINSTITUIDORPENSAO", false},
    {"dataInicioVigenciaVinculo", "DATAINICIOVIGENCIAVINCULO", false},
    {"especificacaoVinculo", "ESPECIFICACAOVINCULO", true},
    {"nomeInstituidorPensao", "NOMEINSTITUIDORPENSAO", false},
    {"numeroCpf", "NUMEROCPF", false},
    {"numeroMatricula", "NUMEROMATRICULA", false},
};

const std::vector<TCol> kFuncionais = {
    {"codigoCargo", "CODIGOCARGO", true},
    {"codigoEnteDestinoOrigem", "CODIGOENTEDESTINOORIGEM", true},
    {"codigoTipoMovimentacao", "CODIGOTIPOMOVIMENTACAO", true},
    {"codigoTipoOnus", "CODIGOTIPOONUS", true},
    {"codigoTipoQuadroPessoal", "CODIGOTIPOQUADROPESSOAL", true},
    {"codigoTipoVinculo", "CODIGOTIPOVINCULO", true},
    {"dataInicioVigenciaCargo", "DATAINICIOVIGENCIACARGO", false},
    {"dataInicioVigenciaVinculo", "DATAINICIOVIGENCIAVINCULO", false},
    {"descricaoLotacao", "DESCRICAOLOTACAO", false},
    {"jornadaTrabalhoSemanal", "JORNADATRABALHOSEMANAL", false},
    {"numeroCPF", "NUMEROCPF", false},
    {"numerodaMatricula", "NUMERODAMATRICULA", false},
    {"tipoUnidadeGestoraDestinoOrigem", "TIPOUNIDADEGESTORADESTINOORIGEM", true},
};

// A three-step family of the product: its route, eZavodo path, sample table, control-row ids, the run that
// carries the sample rows (movement type, answer key) and its other runs' keys, in answer order.
struct TFamilyCase {
    const char* name;
    const char* resource;
    const char* path;
    const char* table;
    const std::vector<TCol>* cols;
    std::pair<const char*, const char*> ids;  // both > 0 for a control row; the first orders the items
    const char* movement;                     // TIPO_MOVIMENTO of the sample rows (nullptr: no such column)
    std::vector<std::string> keys;            // the answer's keys
    const char* sentKey;                      // the key of the run that sends the rows
};

const TFamilyCase kFamilies[] = {
    {"servants", "servidor", "/atosdepessoal/servidor", "EZAVODO_DTO_SER_AMOSTRA", &kServidor,
     {"TBL_CONTRATO_ID", "TBL_FUNCIONARIO_ID"}, nullptr, {"servidores"}, "servidores"},
    {"active agents' functional data", "dadosfuncionaisagentepublicoativo",
     "/atosdepessoal/dadosfuncionaisagentepublicoativo", "EZAVODO_DTO_MOV_EX_AMOSTRA", &kFuncionais,
     {"TBL_CONTRATO_ID", "TBL_CONTRATO_CARGO_ID"}, "INI", {"admissoes", "iniciais", "finais", "outros"}, "iniciais"},
    {"retired agents' bonds", "dadosvinculoinativo", "/atosdepessoal/dadosvinculoinativo", "EZAVODO_DTO_VIN_APO_AMOSTRA",
     &kInativo, {"TBL_CONTRATO_ID", "TBL_CONTRATO_CARGO_ID"}, nullptr, {"aposentados"}, "aposentados"},
    {"pensioners' bonds", "dadosvinculopensionista", "/atosdepessoal/dadosvinculopensionista",
     "EZAVODO_DTO_VIN_PEN_AMOSTRA", &kPensionista, {"TBL_CONTRATO_ID", "TBL_CONTRATO_CARGO_ID"}, nullptr,
     {"pensionistas"}, "pensionistas"},
};

const char* const kSampleTables[] = {"EZAVODO_DTO_SER_AMOSTRA", "EZAVODO_DTO_VIN_APO_AMOSTRA",
                                     "EZAVODO_DTO_VIN_PEN_AMOSTRA", "EZAVODO_DTO_MOV_EX_AMOSTRA"};

// A sample row of unit 42: base columns, the family's two ids, every payload column from its seed (integers
// seed * 100 + position, texts "t<seed>_<position>"), and the item each version expects of it.
struct TRow {
    std::vector<std::pair<std::string, std::string>> values;
    json v1 = json::object();
    json v2 = json::object();
};

TRow Fill(const TFamilyCase& AFamily, int ASeed, const std::string& ADate, const std::string& ASecondId,
          const std::string& AFirstId = std::string()) {
    TRow row;
    row.values = {{"CODIGO_UG", "'42'"},       {"REMESSA_ORIGEM_SIGLA", "'VIN'"}, {"ID", std::to_string(ASeed)},
                  {"REFERENCIA", Quote(ADate)}, {"ENTIDADE_ID", "1"},
                  {AFamily.ids.first, AFirstId.empty() ? std::to_string(ASeed) : AFirstId},
                  {AFamily.ids.second, ASecondId}};
    if (AFamily.movement) row.values.push_back({"TIPO_MOVIMENTO", Quote(AFamily.movement)});
    for (size_t i = 0; i < AFamily.cols->size(); ++i) {
        const TCol& c = (*AFamily.cols)[i];
        json value;
        if (c.integer) {
            value = ASeed * 100 + static_cast<int>(i);
            row.values.push_back({c.column, value.dump()});
        } else {
            value = "t" + std::to_string(ASeed) + "_" + std::to_string(i);
            row.values.push_back({c.column, Quote(value.get<std::string>())});
        }
        if (c.omitIn != 1) row.v1[c.key] = value;
        if (c.omitIn != 2) row.v2[c.key] = value;
    }
    return row;
}

class ThreeStepFamilies : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFamilyRun(kSampleTables);
        ClearLogRequests();
    }
};

// Per family and version: items 1..51 of January 2025 inserted against their order (item 1 without its
// first id, which orders it first, item 2 with a NULL second id, item 3 with 0, item 4 with a NULL integer
// and an empty text), plus one of December 2024
// and one of another unit that the window and the unit leave out. Two partial sends of 50 and 1, a finish
// with 51, the items as the field table gives them, a control row per item with both ids.
TEST_F(ThreeStepFamilies, EnvelopesOfFiftyTheirItemsTheFinishAndTheControlRowsUnderV2AndV3) {
    for (const TFamilyCase& family : kFamilies) {
        for (const std::string version : {"v2", "v3"}) {
            SCOPED_TRACE(std::string(family.name) + " " + version);
            SetUp();
            Ezv().Answer(std::string(family.path) + "/finalizarEnvio", 200,
                         R"({"codigoRegistroInformacao":"PK","idRemessaOnline":900,"restricoesCONs":[]})");
            std::vector<json> items(52);
            for (int seed = 51; seed >= 1; --seed) {
                TRow row = Fill(family, seed, "2025-01-" + std::string(seed % 2 ? "05" : "14"),
                                seed == 2 ? "NULL" : seed == 3 ? "0" : std::to_string(1000 + seed),
                                seed == 1 ? "NULL" : "");
                json& expected = version == "v2" ? row.v1 : row.v2;
                if (seed == 4) {  // a NULL integer is sent as null, an empty text is left out
                    const TCol* integer = nullptr;
                    const TCol* text = nullptr;
                    for (const TCol& c : *family.cols) {
                        if (c.integer && !integer) integer = &c;
                        if (!c.integer && !text) text = &c;
                    }
                    for (auto& [column, value] : row.values) {
                        if (column == integer->column) value = "NULL";
                        if (column == text->column) value = "''";
                    }
                    if (expected.contains(integer->key)) expected[integer->key] = nullptr;
                    expected.erase(text->key);
                }
                InsertRow(family.table, row.values);
                items[seed] = expected;
            }
            TRow old = Fill(family, 60, "2024-12-31", "1060");
            InsertRow(family.table, old.values);
            TRow foreign = Fill(family, 61, "2025-01-05", "1061");
            foreign.values[0].second = "'43'";
            InsertRow(family.table, foreign.values);

            auto res = ApiClient()->Get(FamilyRoute(version, family.resource, "?ref=20250115"));
            ASSERT_TRUE(res);
            ASSERT_EQ(res->status, 200) << res->body;
            const json body = Body(res);
            std::vector<std::string> keys;
            for (auto& [key, value] : body["data"].items()) keys.push_back(key);
            EXPECT_EQ(keys, family.keys);
            const json& sentRun = body["data"][family.sentKey];
            EXPECT_EQ(sentRun["status"], true) << res->body;
            EXPECT_EQ(sentRun["data"]["modelArray"][0]["codigoRegistroInformacao"], "PK") << res->body;

            const auto posts = EzavodoPosts();
            ASSERT_EQ(posts.size(), 4u);
            const std::string prefix = version == "v3" ? "/v2" : "";
            EXPECT_EQ(posts[0].path, std::string(family.path) + "/iniciarEnvio");
            const std::string key = posts[1].Query("chavePacote");
            EXPECT_FALSE(key.empty());
            json first = json::array(), second = json::array();
            for (int seed = 1; seed <= 50; ++seed) first.push_back(items[seed]);
            second.push_back(items[51]);
            for (int i : {1, 2}) {
                EXPECT_EQ(posts[i].path, prefix + family.path + "/enviarParcial");
                EXPECT_EQ(posts[i].Query("chavePacote"), key);
            }
            EXPECT_EQ(posts[1].body, first.dump());
            EXPECT_EQ(posts[2].body, second.dump());
            std::string finish = posts[3].path;
            if (!finish.empty() && finish.back() == '/') finish.pop_back();
            EXPECT_EQ(finish, std::string(family.path) + "/finalizarEnvio");
            EXPECT_EQ(posts[3].body, json({{"chavePacote", key}, {"quantidadeRegistros", 51}}).dump());

            // The items are logged with their CPF numbers masked.
            for (size_t i = 0; i < family.cols->size(); ++i) {
                const std::string k = (*family.cols)[i].key;
                if (k.find("cpf") == std::string::npos && k.find("Cpf") == std::string::npos &&
                    k.find("CPF") == std::string::npos)
                    continue;
                EXPECT_FALSE(LogLinesWith("\"" + k + "\":\"***\"").empty()) << k;
                EXPECT_TRUE(LogLinesWith("t51_" + std::to_string(i)).empty()) << k;
            }

            // Item 1 lacks its first id, items 2 and 3 their second: 48 rows, each with both ids, at the end of
            // its month.
            const std::string a = family.ids.first, b = family.ids.second;
            EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR"), 48);
            EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR C JOIN EZAVODO_REMESSA R ON R.ID = "
                            "C.EZAVODO_REMESSA_ID WHERE R.WS_PROTOCOLO = 'PK' AND C." + b + " = 1000 + C." + a +
                            " AND C.REFERENCIA = '2025-01-31' AND C.STATUS = 1 AND C.ENTIDADE_ID = 1 AND "
                            "C.REMESSA_ORIGEM_SIGLA = 'VIN'"),
                      48);
            EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE " + a + " IN (2, 3) OR " + b + " = 1001"), 0);
            EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE CONCURSO_ID IS NOT NULL OR "
                            "EZAVODO_APOSENTADORIA_ID IS NOT NULL"),
                      0);

            // With "id" the procedure gets it: one item (of the other movements, the one run that takes place).
            if (family.movement) Sql(std::string("UPDATE ") + family.table + " SET TIPO_MOVIMENTO = 'OUT' WHERE ID = 7");
            Ezv().Clear();
            Ezv().Credentials(kApCodigoAcesso, kApSenha);
            Ezv().Unit("42", "tok-prod-42");
            res = ApiClient()->Get(FamilyRoute(version, family.resource, "?ref=20250115&id=7"));
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 200) << res->body;
            ASSERT_EQ(EzavodoPosts().size(), 3u);
            EXPECT_EQ(EzavodoPosts()[1].body, json::array({items[7]}).dump());
        }
    }
}

// A reference up to 31/12/2024 selects everything up to that day.
TEST_F(ThreeStepFamilies, ReferenceWindowUpToTheEndOf2024) {
    const TFamilyCase& family = kFamilies[0];
    InsertRow(family.table, Fill(family, 1, "2001-05-01", "11").values);
    InsertRow(family.table, Fill(family, 2, "2024-12-31", "12").values);
    InsertRow(family.table, Fill(family, 3, "2025-01-01", "13").values);
    auto res = ApiClient()->Get(FamilyRoute("v2", family.resource, "?ref=20240615"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    ASSERT_EQ(EzavodoPosts().size(), 3u);
    json sent = json::parse(EzavodoPosts()[1].body);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["numeroMatricula"], "t1_8");
    EXPECT_EQ(sent[1]["numeroMatricula"], "t2_8");
}

// Refusals and failures: the answer holds each run's failure envelope under its key, and nothing is posted.
TEST_F(ThreeStepFamilies, FailuresAnswerTheRunsEnvelopesUnderTheirKeys) {
    const auto cases = RefusedRequests("1x", "?ref=20230115");
    for (const TFamilyCase& family : kFamilies) {
        for (auto& c : cases) {
            SCOPED_TRACE(std::string(family.name) + ": " + c.name);
            SetUp();
            InsertRow(family.table, Fill(family, 1, "2025-01-10", "11").values);
            if (c.foreignUnit) Sql("UPDATE PYX_ENTIDADE_SEFIP SET ES_CODIGO = 2");
            auto res = ApiClient()->Get(FamilyRoute("v3", family.resource, c.query));
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 400) << res->body;
            const json body = Body(res);
            EXPECT_EQ(body["status"], false);
            EXPECT_EQ(body["error"], kApFail);
            // Without "id" every run of the family ran and failed alike.
            const bool withId = c.query.find("id=") != std::string::npos;
            for (const std::string& key : family.keys) {
                if (withId && key != family.keys.back()) {
                    EXPECT_FALSE(body["data"].contains(key)) << key;
                    continue;
                }
                EXPECT_EQ(body["data"][key]["status"], false) << key << " " << res->body;
                EXPECT_EQ(body["data"][key]["data"], c.data) << key;
            }
            EXPECT_TRUE(EzavodoPosts().empty());
        }
    }
}

// The functional data run once per movement type, each run a package of its own with the movement type as
// the procedure's fourth argument; with "id" (0 too) only the other movements run, with the id as the fifth.
class FunctionalData : public ThreeStepFamilies {
protected:
    const TFamilyCase& family_ = kFamilies[1];
    static constexpr const char* kPath = "/atosdepessoal/dadosfuncionaisagentepublicoativo";

    // Initial movements 11 and 12 of contract 5 (bond starts against their order), a final one 13 and the
    // other movement 15.
    void SetUp() override {
        ThreeStepFamilies::SetUp();
        ASSERT_EQ(std::string(family_.resource), "dadosfuncionaisagentepublicoativo");
        for (auto [seed, type, start] : std::vector<std::tuple<int, const char*, const char*>>{
                 {11, "INI", "2025-01-09"}, {12, "INI", "2025-01-02"}, {13, "FIM", "2025-01-03"}, {15, "OUT", "2025-01-04"}}) {
            TRow row = Fill(family_, seed, "2025-01-10", std::to_string(1000 + seed), "5");
            for (auto& [column, value] : row.values) {
                if (column == "TIPO_MOVIMENTO") value = Quote(type);
                if (column == "DATAINICIOVIGENCIAVINCULO") value = Quote(start);
            }
            row.v1["dataInicioVigenciaVinculo"] = start;
            InsertRow(family_.table, row.values);
            items_[seed] = row.v1;
        }
    }
    // The items of each package the request sent, in order.
    static std::vector<json> Packages() {
        std::vector<json> out;
        for (auto& c : EzavodoPosts())
            if (c.path.find("/enviarParcial") != std::string::npos) out.push_back(json::parse(c.body));
        return out;
    }
    std::map<int, json> items_;
};

TEST_F(FunctionalData, ARunPerMovementTypeAndTheIdRule) {
    struct Case {
        const char* query;
        std::vector<std::string> keys;
        std::vector<json> packages;
    } cases[] = {
        {"", {"admissoes", "iniciais", "finais", "outros"},
         {json::array({items_[12], items_[11]}), json::array({items_[13]}), json::array({items_[15]})}},
        {"&id=", {"admissoes", "iniciais", "finais", "outros"},
         {json::array({items_[12], items_[11]}), json::array({items_[13]}), json::array({items_[15]})}},
        {"&id=15", {"outros"}, {json::array({items_[15]})}},
        {"&id=0", {"outros"}, {json::array({items_[15]})}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.query);
        Ezv().Clear();
        Ezv().Credentials(kApCodigoAcesso, kApSenha);
        Ezv().Unit("42", "tok-prod-42");
        auto res = ApiClient()->Get(FamilyRoute("v2", family_.resource, std::string("?ref=20250115") + c.query));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
        const json body = Body(res);
        std::vector<std::string> keys;
        for (auto& [key, value] : body["data"].items()) keys.push_back(key);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(Packages(), c.packages);
        if (c.keys.size() == 4) {
            // No admission: that run's failure, the others' successes, each finish with its own count.
            EXPECT_EQ(body["data"]["admissoes"]["status"], false);
            EXPECT_EQ(body["data"]["admissoes"]["data"], "Nenhum registro encontrado.");
            for (const char* key : {"iniciais", "finais", "outros"}) EXPECT_EQ(body["data"][key]["status"], true) << key;
            std::vector<int> counts;
            for (auto& call : Ezv().Calls())
                if (call.path.find("/finalizarEnvio") != std::string::npos)
                    counts.push_back(json::parse(call.body)["quantidadeRegistros"]);
            EXPECT_EQ(counts, (std::vector<int>{2, 1, 1}));
            EXPECT_EQ(Ezv().Calls(std::string(kPath) + "/iniciarEnvio").size(), 3u);
        }
    }
}

// A run that eZavodo refuses leaves the runs after it to their own packages; the answer tells the failure.
TEST_F(FunctionalData, ARefusedRunDoesNotStopTheNextOnes) {
    Ezv().Answer(std::string(kPath) + "/finalizarEnvio", 400, R"({"mensagem":"pacote recusado"})", true);
    auto res = ApiClient()->Get(FamilyRoute("v3", family_.resource, "?ref=20250115"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << res->body;
    const json body = Body(res);
    EXPECT_EQ(body["status"], false);
    EXPECT_EQ(body["error"], kApFail);
    EXPECT_EQ(body["data"]["iniciais"]["status"], false) << res->body;
    EXPECT_EQ(body["data"]["finais"]["status"], true) << res->body;
    EXPECT_EQ(body["data"]["outros"]["status"], true) << res->body;
    EXPECT_EQ(Packages().size(), 3u);
    // The refused package is cancelled; the two others are marked.
    EXPECT_EQ(Ezv().Calls("/servicosGerais/cancelarEnvioParcial").size(), 1u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE TBL_CONTRATO_CARGO_ID IN (1013, 1015)"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE TBL_CONTRATO_CARGO_ID IN (1011, 1012)"), 0);
}

// The API document names every family route with its query keys and its answer under the family's keys.
TEST(ThreeStepFamilyDocument, RoutesWithQueryKeysAndWrappedAnswers) {
    const json doc = TSwaggerDoc::Document();
    for (const TFamilyCase& family : kFamilies) {
        for (const std::string version : {"v2", "v3"}) {
            const std::string path = "/api/" + version + "/nimbrel/ezavodo/pyx/atospessoal/" + family.resource +
                                     "/enviar/{codigo_ug}";
            ASSERT_TRUE(doc["paths"].contains(path)) << path;
            const json& get = doc["paths"][path]["get"];
            std::vector<std::string> names;
            for (const auto& p : get["parameters"]) names.push_back(p["name"]);
            EXPECT_EQ(names, (std::vector<std::string>{"codigo_ug", "ref", "id"})) << path;
            const json& example = get["responses"]["200"]["examples"]["application/json"];
            for (const std::string& key : family.keys) EXPECT_TRUE(example["data"].contains(key)) << path << " " << key;
        }
    }
}

}  // namespace
