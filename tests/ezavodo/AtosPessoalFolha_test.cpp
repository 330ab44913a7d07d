// The background families of the personnel acts on the running server, against the fake eZavodo and the
// fake hub: contract and statutory admissions (one post per admission, plain progress) and the monthly
// payroll (eleven payroll types, envelopes of a procedure of their own, the sequence from the control rows,
// titled and grouped progress; the server's stop during a send). Their procedures read the sample tables of db/.
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/interfaces/product.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/FolhaPagamentoServidorEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/ControllerClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/FolhaPagamentoServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/FolhaPagamentoServidorEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/FolhaPagamentoServidorEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/FolhaPagamentoServidorDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"
#include "tests/ezavodo/AtosPessoalSupport.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

using namespace testing_support;
using json = nlohmann::ordered_json;

namespace {

// The environment object is created while static data is initialized, before any test runs, and
// googletest takes ownership of the pointer, so nothing here deletes it. The callback registers
// both the routes and the family table; the tests call those routes over HTTP. StopTimeout=3 is
// not an arbitrary value: the stop test asserts it and derives its time limit from it, so the two
// must change together.
const auto* env = ::testing::AddGlobalTestEnvironment(new TServerEnvironment(
    [] {
        TAtosPessoalFamilies::RegisterHorse();
        TAtosPessoalLib::RegisterFamilies();
    },
    EzavodoSettings() + kApHubSettings + "StopTimeout=3\r\n"));

// The control rows, one text per row: "sigla|ref|entity|the ids that are set", in id order.
std::vector<std::string> ControlRows(const std::string& AWhere = "") {
    // The text leaves NULL ids out, so comparing a row also proves which ids were not set:
    // "FPG.SER|31/01/2025|1|TBL_FLPAGTO_ID=9002" has no contract and no payroll number. A row
    // whose STATUS is not 1, or that has no EZAVODO_REMESSA_ID, gets the suffix "|bad", so a plain
    // comparison checks those two columns as well. Tests that insert control rows of their own
    // without that id have to filter them out.
    std::vector<std::string> out;
    // AWhere goes as it stands between the table name and ORDER BY, so it must bring its own WHERE
    // word; the default empty text reads the whole table. The order by ID is the order in which
    // the rows were inserted, which the tests compare.
    auto ds = TLibFunctionsDatabase::newConnection()->GetDataSet(
        "SELECT REMESSA_ORIGEM_SIGLA, REFERENCIA, ENTIDADE_ID, TBL_CONTRATO_ID, TBL_CONTRATO_CARGO_ID, "
        "TBL_FLPAGTO_ID, FOLHA_SEQUENCIA, FOLHA_TIPO, FOLHA_NUMERO, STATUS, EZAVODO_REMESSA_ID FROM "
        "EZAVODO_REMESSA_CTR " + AWhere + " ORDER BY ID",
        true);
    auto& d = ds->DataSet();
    for (d.First(); !d.Eof(); d.Next()) {
        std::string row = d.FieldByName("REMESSA_ORIGEM_SIGLA").AsString() + "|" +
                          d.FieldByName("REFERENCIA").AsString() + "|" + d.FieldByName("ENTIDADE_ID").AsString();
        // These columns carry their name in the text because only some are filled for each kind of
        // row; without the name, a contract id could not be told from a payroll id of the same
        // value.
        for (const char* c : {"TBL_CONTRATO_ID", "TBL_CONTRATO_CARGO_ID", "TBL_FLPAGTO_ID", "FOLHA_SEQUENCIA",
                              "FOLHA_TIPO", "FOLHA_NUMERO"})
            if (!d.FieldByName(c).IsNull()) row += std::string("|") + c + "=" + d.FieldByName(c).AsString();
        if (d.FieldByName("STATUS").AsInteger() != 1 || d.FieldByName("EZAVODO_REMESSA_ID").IsNull()) row += "|bad";
        out.push_back(row);
    }
    return out;
}

// The hub notices delivered so far of the user's progress (body "data"), in the order the hub got them.
std::vector<json> HubNotices(size_t expected) {
    // The checks run from the outside in. A body that is not JSON parses to a discarded value
    // instead of throwing, and is_object() then rejects it before a key is used on it. A key that
    // is absent gives null, which fails the next is_object(). Only notices with data.message.data
    // pass, so other posts to the hub do not count towards the expected number.
    auto posts = LogService().WaitFor(expected, [](const TRecordedRequest& r) {
        if (r.path != "/") return false;
        json body = json::parse(r.body, nullptr, false);
        return body.is_object() && body["data"].is_object() && body["data"].contains("message") &&
               body["data"]["message"].is_object() && body["data"]["message"].contains("data");
    });
    std::vector<json> out;
    // This second parse may use the throwing form, since the filter above has accepted the same
    // body already. Only the outer "data" is returned: it holds the addressee and the storage flag
    // beside the message, and the tests check both.
    for (auto& p : posts) out.push_back(json::parse(p.body)["data"]);
    return out;
}

// The progress texts a family's log lines reported, in the order of the lines' numbers.
std::vector<json> ReportedProgress(const std::string& AClassName) {
    // The map sorts by the number in the line, so the order in which the lines are read does not
    // matter, and a number that occurs twice keeps the progress read last.
    std::map<int, json> byNumber;
    for (auto& line : LogLinesWith("[" + AClassName + ".ThreadExecuteSend]")) {
        // The number is taken from the first pair of brackets, and the JSON begins at the first
        // brace. For a line starting "[12]", open is 0 and close is 3, so substr(1, 2) gives "12".
        // The number's brackets must therefore come before those of the class name; with text in
        // the first pair std::stoi would throw.
        const size_t open = line.find('['), close = line.find(']');
        const size_t brace = line.find('{');
        if (open == std::string::npos || close == std::string::npos || brace == std::string::npos) continue;
        json progress = json::parse(line.substr(brace), nullptr, false);
        if (progress.is_object()) byNumber[std::stoi(line.substr(open + 1, close - open - 1))] = progress;
    }
    std::vector<json> out;
    for (auto& [n, p] : byNumber) out.push_back(p);
    return out;
}

// Joins three parts with single spaces, so a progress point with empty data ends in a space; that
// is why the expected texts in the tests end with one. Data that is not a string is shown as its
// JSON text. The key "data" has to be present, because operator[] on a const object does not add
// it.
std::string ActionAndMessage(const json& AProgress) {
    return AProgress.value("action", "") + " " + AProgress.value("message", "") + " " +
           (AProgress["data"].is_string() ? AProgress["data"].get<std::string>() : AProgress["data"].dump());
}

// The tables that the row helpers below fill: the two of the admissions, then the payroll's
// envelopes, records and entries. SetUp hands them to ResetFamilyRun before each case. The cases
// use the same ids again and again, so a table that gets a new helper belongs in this list too.
const char* const kSampleTables[] = {"EZAVODO_DTO_ING_CON_AMOSTRA", "EZAVODO_DTO_ING_EST_AMOSTRA",
                                     "EZAVODO_DTO_FPG_SER_ENV_AMOSTRA", "EZAVODO_DTO_FPG_SER_AMOSTRA",
                                     "EZAVODO_DTO_LAN_SER_AMOSTRA"};

// Fixture for everything that runs in the background. Its tests go through several families,
// versions or cases in one body and call SetUp themselves at the start of each pass, so each pass
// has its own rows, posts and log lines to count.
class AtosPessoalFundo : public ::testing::Test {
protected:
    // Has to bear being run twice in a row: googletest calls it before the test, and the loops
    // call it again on their first pass. When a test calls it directly, a failed ASSERT ends only
    // this function and the test body goes on.
    void SetUp() override {
        ResetFamilyRun(kSampleTables);
        // Gives unit 43 to entity 2, while the caller belongs to entity 1. Unit 43 thus exists but
        // is foreign, which is what the refusal by the route's guard and the rows of "another
        // unit" depend on.
        Sql("INSERT INTO PYX_ENTIDADE_SEFIP (ES_CODIGO, CODIGO_UG) VALUES (2, '43')");
        // The previous run's last hub messages are delivered before the record of deliveries is cleared.
        ASSERT_TRUE(horse::TWorkerPools::Pool("socketSendMessage").WaitIdleFor(std::chrono::seconds(30)));
        // The notices are counted from here. Older ones left in the record would satisfy the
        // number HubNotices waits for and be compared with the new run's texts.
        LogService().ClearRequests();
    }
    // A run still going when the test ends would write control rows and send notices while the
    // next test prepares its tables, so the end of the run is awaited even when the test itself
    // started none through Start.
    void TearDown() override { ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000)); }

    // A GET of a background route: answered at once with its text; then waits for the run to end.
    static void Start(const std::string& APath, const std::string& AStarted) {
        // The 200 and the started text say only that the run was accepted. A bad reference or an
        // empty period gives the same answer and shows up later in the progress, which is why the
        // refusal tests use this helper as well. The wait at the end is what lets callers read
        // posts, control rows and log lines without polling.
        auto res = ApiClient()->Get(APath);
        ASSERT_TRUE(res) << APath;
        ASSERT_EQ(res->status, 200) << APath << " " << res->body;
        // Comparing the dumped text fixes the order of the members as well as their values:
        // "status" comes first, then "data", with nothing else beside them.
        EXPECT_EQ(Body(res).dump(), json({{"status", true}, {"data", AStarted}}).dump()) << APath;
        ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000)) << APath;
    }
};

// ---- admissions -------------------------------------------------------------------------------------

using TColumns = std::vector<std::pair<std::string, std::string>>;

// One entry holds all that differs between the two kinds of admission, so the same tests run over
// both. The values in the column lists are pieces of SQL: text and dates carry their own quotes
// and numbers do not, as in "'000777'" and "101". The leading zeros of a registration number
// survive only because of those quotes.
struct TAdmissionFamily {
    // The name in the product's own route. It may differ in case from the path sent to eZavodo:
    // "ingressoestatutario" here, "ingressoEstatutario" in Path.
    const char* Resource;
    const char* Table;
    // The path as the v2 route posts it. For the v3 route the test puts "/v2" in front of it.
    const char* Path;
    // The name the run writes in its log lines, by which ReportedProgress finds them.
    const char* ClassName;
    const char* Started;
    const char* First;
    const char* Last;
    TColumns Full;           // every payload column set
    std::string FullJson;    // its payload, as the record's field table orders and types it
    TColumns Sparse;         // the registration number, one integer 0, the rest NULL
    // Shows how NULL is sent: a NULL text or date is left out, a NULL integer goes out as null,
    // and the integer 0 stays 0. The approved candidate's number makes the difference visible,
    // being text for contracts, and so absent here, but an integer for statutory admissions, and
    // so null.
    std::string SparseJson;
};

// The payloads are written out in full so that a change in order, type or formatting of a single
// field fails the test. Some values are chosen for what must not happen to them: "3500,00" keeps
// its comma, "0001" its zeros, and "Escola A/B" its slash without an escape. The list is a local
// static, built at the first call and shared by the tests, which only read it.
const std::vector<TAdmissionFamily>& AdmissionFamilies() {
    static const std::vector<TAdmissionFamily> families = {
        {"ingressocontrato", "EZAVODO_DTO_ING_CON_AMOSTRA", "/atosdepessoal/ingressocontrato/enviar",
         "TIngressoContratoDTO_Controller", "INGRESSO CONTRATO: Processo iniciado.",
         "Inicio do envio dos ingressos contratuais.", "Termino do envio dos ingressos contratuais.",
         {{"CODIGOCARGOEMPREGOFUNCAO", "101"}, {"CODIGOESFERACARGOACUMULADO", "2"}, {"DATAATO", "'2025-01-05'"},
          {"DATADECISAOJUDICIAL", "'2025-01-02'"}, {"DATADECLARACAOBENS", "'2025-01-03'"},
          {"DATAFIMCONTRATO", "'2025-12-31'"}, {"DATAINICIOVIGENCIAATO", "'2025-01-06'"},
          {"DATAINICIOVIGENCIACARGOEMPREGO", "'2025-01-07'"}, {"DATALAUDOSAUDE", "'2025-01-04'"},
          {"DATAPUBLICACAOATO", "'2025-01-08'"}, {"DESCRICAOFUNDAMENTOLEGAL", "'Lei 1/2025'"},
          {"DESCRICAOHABILITACAO", "'Licenciatura'"}, {"DESCRICAOLOTACAO", "'Escola A/B'"}, {"ESCOLARIDADE", "7"},
          {"INDICATIVOACUMULACAOCARGO", "'N'"}, {"INDICATIVOAPTIDAO", "'S'"},
          {"INDICATIVOPENALIDADEDISCIPLINAR", "'N'"}, {"INDICATIVOQUITACAOELEITORAL", "'S'"},
          {"NOMECARGOACUMULADO", "'Nenhum'"}, {"NUMEROATO", "'10/2025'"}, {"NUMEROCARTEIRATRABALHO", "'1234567'"},
          {"NUMERODECISAOJUDICIAL", "'0001'"}, {"NUMEROEDITAL", "'01/2024'"},
          {"NUMEROINSCRICAOAPROVADO", "'-987654321'"}, {"NUMEROMATRICULA", "'000777'"},
          {"QUANTIDADECARGAHORARIA", "'40'"}, {"SERIECARTEIRATRABALHO", "'0012'"}, {"TIPOATO", "1"},
          {"TIPOCARGAHORARIA", "2"}, {"TIPOQUADRO", "3"}, {"VALORVENCIMENTO", "'3500,00'"}},
         R"({"codigoCargoEmpregoFuncao":101,"codigoEsferaCargoAcumulado":2,"dataAto":"2025-01-05",)"
         R"("dataDecisaoJudicial":"2025-01-02","dataDeclaracaoBens":"2025-01-03","dataFimContrato":"2025-12-31",)"
         R"("dataInicioVigenciaAto":"2025-01-06","dataInicioVigenciaCargoEmprego":"2025-01-07",)"
         R"("dataLaudoSaude":"2025-01-04","dataPublicacaoAto":"2025-01-08","descricaoFundamentoLegal":"Lei 1/2025",)"
         R"("descricaoHabilitacao":"Licenciatura","descricaoLotacao":"Escola A/B","escolaridade":7,)"
         R"("indicativoAcumulacaoCargo":"N","indicativoAptidao":"S",)"
         R"("indicativoPenalidadeDisciplinaresExercicioFuncaoPublica":"N","indicativoQuitacaoEleitoral":"S",)"
         R"("nomeCargoAcumulado":"Nenhum","numeroAto":"10/2025","numeroCarteiraTrabalho":"1234567",)"
         R"("numeroDecisaoJudicial":"0001","numeroEdital":"01/2024","numeroInscricaoAprovado":"-987654321",)"
         R"("numeroMatricula":"000777","quantidadeCargaHoraria":"40","serieCarteiraTrabalho":"0012","tipoAto":1,)"
         R"("tipoCargaHoraria":2,"tipoQuadro":3,"valorVencimento":"3500,00"})",
         {{"NUMEROMATRICULA", "'000888'"}, {"TIPOATO", "0"}},
         R"({"codigoCargoEmpregoFuncao":null,"codigoEsferaCargoAcumulado":null,"escolaridade":null,)"
         R"("numeroMatricula":"000888","tipoAto":0,"tipoCargaHoraria":null,"tipoQuadro":null})"},
        {"ingressoestatutario", "EZAVODO_DTO_ING_EST_AMOSTRA", "/atosdepessoal/ingressoEstatutario/enviar",
         "TIngressoEstatutarioDTO_Controller", "INGRESSO ESTATUTÁRIO: Processo iniciado.",
         "Inicio do envio dos ingressos estatutário.", "Termino do envio dos ingressos estatutário.",
         {{"CODIGOCARGO", "202"}, {"CODIGOESFERACARGOACUMULADO", "1"}, {"DATAATO", "'2025-01-05'"},
          {"DATADECISAOJUDICIAL", "'2025-01-02'"}, {"DATADECLARACAOBENS", "'2025-01-03'"},
          {"DATAEFETIVOEXERCICIO", "'2025-01-10'"}, {"DATAINICIOVIGENCIA", "'2025-01-06'"},
          {"DATAINICIOVIGENCIACARGO", "'2025-01-07'"}, {"DATALAUDOSAUDE", "'2025-01-04'"},
          {"DATAPOSSE", "'2025-01-09'"}, {"DATAPUBLICACAO", "'2025-01-08'"},
          {"DESCRICAOHABILITACAO", "'Bacharelado'"}, {"DESCRICAOLOTACAO", "'Secretaria/Obras'"},
          {"INDICATIVOACUMULACAOCARGO", "'N'"}, {"INDICATIVOAPTIDAO", "'S'"},
          {"INDICATIVOPENALIDADEDISCIPLINAR", "'N'"}, {"INDICATIVOQUITACAOELEITORAL", "'S'"},
          {"NOMECARGOACUMULADO", "'Nenhum'"}, {"NUMERO", "'22/2025'"}, {"NUMERODECISAOJUDICIAL", "'0002'"},
          {"NUMEROEDITAL", "'02/2024'"}, {"NUMEROINSCRICAOAPROVADO", "5501"}, {"NUMEROMATRICULA", "'000999'"},
          {"QTDCARGAHORARIA", "'30'"}, {"TIPOATO", "4"}, {"TIPOCARGAHORARIA", "1"}, {"TIPOESCOLARIDADE", "8"},
          {"TIPOQUADRO", "2"}},
         R"({"codigoCargo":202,"codigoEsferaCargoAcumulado":1,"dataAto":"2025-01-05",)"
         R"("dataDecisaoJudicial":"2025-01-02","dataDeclaracaoBens":"2025-01-03","dataEfetivoExercicio":"2025-01-10",)"
         R"("dataInicioVigencia":"2025-01-06","dataInicioVigenciaCargo":"2025-01-07","dataLaudoSaude":"2025-01-04",)"
         R"("dataPosse":"2025-01-09","dataPublicacao":"2025-01-08","descricaoHabilitacao":"Bacharelado",)"
         R"("descricaoLotacao":"Secretaria/Obras","indicativoAcumulacaoCargo":"N","indicativoAptidao":"S",)"
         R"("indicativoPenalidadeDisciplinar":"N","indicativoQuitacaoEleitoral":"S","nomeCargoAcumulado":"Nenhum",)"
         R"("numero":"22/2025","numeroDecisaoJudicial":"0002","numeroEdital":"02/2024","numeroInscricaoAprovado":5501,)"
         R"("numeroMatricula":"000999","qtdCargaHoraria":"30","tipoAto":4,"tipoCargaHoraria":1,"tipoEscolaridade":8,)"
         R"("tipoQuadro":2})",
         {{"NUMEROMATRICULA", "'000888'"}, {"TIPOATO", "0"}},
         R"({"codigoCargo":null,"codigoEsferaCargoAcumulado":null,"numeroInscricaoAprovado":null,)"
         R"("numeroMatricula":"000888","tipoAto":0,"tipoCargaHoraria":null,"tipoEscolaridade":null,"tipoQuadro":null})"},
    };
    return families;
}

// Rows of a family: ID 1 full (contract 10, position 100), ID 2 sparse (contract 5, no position), ID 3 after
// the window of 15/01/2025, ID 4 of another unit.
void AdmissionRows(const TAdmissionFamily& f) {
    // Builds one insert from the columns common to both tables and the payload given. The
    // arguments are SQL pieces too, so "NULL" really stores a NULL position, while the id is a
    // number because the tests also ask for it by value.
    auto row = [&](int id, const char* unit, const char* ref, const char* contract, const char* position,
                   const TColumns& payload) {
        TColumns values = {{"CODIGO_UG", unit},          {"REMESSA_ORIGEM_SIGLA", "'ING'"},
                           {"ID", std::to_string(id)},   {"REFERENCIA", ref},
                           {"ENTIDADE_ID", "1"},         {"TBL_CONTRATO_ID", contract},
                           {"TBL_CONTRATO_CARGO_ID", position}};
        values.insert(values.end(), payload.begin(), payload.end());
        Sql(InsertSql(f.Table, values));
    };
    // Ids and contracts run in opposite directions: id 1 has contract 10, id 2 has contract 5. The
    // sparse row is therefore expected first, which proves that the order comes from the contract.
    // The reference 15/01 is the very day the tests ask for, so the last day of the window is
    // shown to be included, and row 3, one day later, to be outside it.
    row(1, "'42'", "'2025-01-15'", "10", "100", f.Full);
    row(2, "'42'", "'2025-01-01'", "5", "NULL", f.Sparse);
    row(3, "'42'", "'2025-01-16'", "20", "200", f.Full);
    row(4, "'43'", "'2025-01-10'", "30", "300", f.Full);
}

// Runs each family through both versions and follows one request from the answer to the hub. Of
// the four rows two are posted, and only one of those leaves a control row. That row records the
// last day of the month, 31/01/2025, although the admission's own reference is 15/01/2025.
TEST_F(AtosPessoalFundo, AdmissionsPostEachAdmissionInTheBackgroundWithItsPayloadAndControlRow) {
    for (const auto& f : AdmissionFamilies()) {
        for (const std::string version : {"v2", "v3"}) {
            // Without a fresh start the second pass would insert ids that exist already and count
            // the posts of the first pass with its own.
            SetUp();
            AdmissionRows(f);
            Start(FamilyRoute(version, f.Resource, "?ref=20250115"), f.Started);
            auto sent = EzavodoPosts();
            ASSERT_EQ(sent.size(), 2u) << f.Resource << " " << version;
            // The v3 route posts to "/v2/atosdepessoal/...", the v2 route to the same path without
            // a prefix. The number in the prefix is not that of the product's route, so it must
            // not be built from the variable version.
            const std::string path = (version == "v3" ? "/v2" : "") + std::string(f.Path);
            for (auto& s : sent) {
                EXPECT_EQ(s.method, "POST");
                EXPECT_EQ(s.path, path);
            }
            // In the order of the contracts; the payload of both versions is the same.
            EXPECT_EQ(sent[0].body, f.SparseJson) << f.Resource << " " << version;
            EXPECT_EQ(sent[1].body, f.FullJson) << f.Resource << " " << version;
            // Only the admission with both ids has its control row.
            EXPECT_EQ(ControlRows(), std::vector<std::string>{"ING|31/01/2025|1|TBL_CONTRATO_ID=10|TBL_CONTRATO_CARGO_ID=100"})
                << f.Resource;
            // The progress: the family's first and last points around the run's, all kept by the hub.
            const std::vector<std::string> expected = {
                std::string("start ") + f.First + " ",
                "group_start Inicio de processo de envio. ",
                "group_start Buscando informações. ",
                "list Total de registros para processar: 2 ",
                "send Enviando dados ao TCE. ",
                std::string("end ") + f.Last + " "};
            // The log gives the order of the progress points, so this comparison is made unsorted.
            // It would catch a point reported twice, left out or out of turn.
            std::vector<std::string> reported;
            for (auto& p : ReportedProgress(f.ClassName)) reported.push_back(ActionAndMessage(p));
            EXPECT_EQ(reported, expected) << f.Resource;
            auto notices = HubNotices(expected.size());
            ASSERT_EQ(notices.size(), expected.size()) << f.Resource;
            std::vector<std::string> delivered;
            for (auto& n : notices) {
                EXPECT_EQ(n["armazena"], true) << n.dump();
                // To the caller: the token's user, of its entity.
                EXPECT_EQ(n["username"], "SYSDBA") << n.dump();
                EXPECT_EQ(n["entCodigo"], 1) << n.dump();
                delivered.push_back(ActionAndMessage(n["message"]["data"]));
            }
            // The notices may reach the hub in another order than they were reported in. Both
            // sides are sorted, so this part proves only that each text arrived once; the order
            // has been checked from the log.
            auto sorted = expected;
            std::sort(sorted.begin(), sorted.end());
            std::sort(delivered.begin(), delivered.end());
            EXPECT_EQ(delivered, sorted) << f.Resource;
        }
    }
}

// Rows 1 and 2 are both inside the window, so without the id two posts would go out. With id=1
// only the full admission is left, which shows that the id narrows the window's rows.
TEST_F(AtosPessoalFundo, AdmissionsPassTheRequestIdAsTheFourthArgument) {
    for (const auto& f : AdmissionFamilies()) {
        SetUp();
        AdmissionRows(f);
        Start(FamilyRoute("v2", f.Resource, "?ref=20250115&id=1"), f.Started);
        auto sent = EzavodoPosts();
        ASSERT_EQ(sent.size(), 1u) << f.Resource;
        EXPECT_EQ(sent[0].body, f.FullJson) << f.Resource;
    }
}

// Every refused request here still gets the normal started answer; what went wrong is found only
// in the progress. The last part covers the one refusal that happens before the run exists and is
// therefore answered directly.
TEST_F(AtosPessoalFundo, AdmissionRefusalsReachOnlyTheHubAndNothingIsPosted) {
    // The cases differ in where they fail. 31/12/2024 is the last refused date, as the rule asks
    // for a later one. "2025011" has seven digits instead of eight, and "7a" fails as an integer.
    // 01/03/2025 is a valid date for which no row exists, so it passes the checks and fails on the
    // empty list.
    struct Case {
        const char* name;
        std::string query;
        std::string unit;
        // The end of the list_error text, after the common prefix kApFail.
        std::string reason;
    } cases[] = {
        {"reference on the last day of 2024", "?ref=20241231", "42", "Data de referência deve ser após 31/12/2024"},
        {"reference in 2023", "?ref=20230615", "42", "Data de referência deve ser após 31/12/2024"},
        {"no reference", "", "42", "Parâmetros inválidos"},
        {"seven digits", "?ref=2025011", "42", "Parâmetros inválidos"},
        {"id not a number", "?ref=20250115&id=7a", "42", "'7a' is not a valid integer value"},
        {"an empty window", "?ref=20250301", "42", "Nenhum registro encontrado."},
    };
    for (const auto& f : AdmissionFamilies()) {
        for (auto& c : cases) {
            SetUp();
            AdmissionRows(f);
            Start(FamilyRoute("v2", f.Resource, c.query, c.unit), f.Started);
            EXPECT_TRUE(EzavodoPosts().empty()) << f.Resource << " " << c.name;
            EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR"), 0) << c.name;
            std::vector<std::string> reported;
            for (auto& p : ReportedProgress(f.ClassName)) reported.push_back(ActionAndMessage(p));
            // The family's closing point is expected after the error too: a page that follows the
            // progress gets an end for a refused run just as for a good one. There is no "list" or
            // "send" between them, since the run stops at the listing.
            const std::vector<std::string> expected = {
                std::string("start ") + f.First + " ", "group_start Inicio de processo de envio. ",
                "group_start Buscando informações. ", std::string("list_error ") + kApFail + " " + c.reason,
                std::string("end ") + f.Last + " "};
            EXPECT_EQ(reported, expected) << f.Resource << " " << c.name;
        }
        // A unit of another entity is refused by the route's guard at once: nothing starts, nothing reaches the hub.
        SetUp();
        AdmissionRows(f);
        auto refused = ApiClient()->Get(FamilyRoute("v2", f.Resource, "?ref=20250115", "43"));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << refused->body;
        EXPECT_EQ(Body(refused)["data"], "Unidade gestora não pertence à entidade do usuário.") << f.Resource;
        // Waits before checking that nothing happened. Should the route start a run despite its
        // 400, that run would be over by now and its posts and log lines would be seen.
        ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000));
        EXPECT_TRUE(EzavodoPosts().empty()) << f.Resource;
        EXPECT_TRUE(ReportedProgress(f.ClassName).empty()) << f.Resource;
    }
}

// The paths in the document are the product's own, with "/atospessoal/", and not eZavodo's, which
// have "/atosdepessoal/".
TEST_F(AtosPessoalFundo, BackgroundRoutesAreInTheApiDocument) {
    // A client without a token, unlike ApiClient in the other tests: the document has to be
    // readable before a login.
    httplib::Client anonymous("127.0.0.1", horse::THorse::Port());
    auto res = anonymous.Get("/swagger/doc/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    json doc = json::parse(res->body);
    for (const char* resource : {"ingressocontrato", "ingressoestatutario", "folhapagamento"})
        for (const char* version : {"v2", "v3"}) {
            // Version and resource are looked for separately because other segments may stand
            // between them. The slash after "enviar" requires that a further segment follows, and
            // "get" that the path is listed with this method.
            bool found = false;
            for (auto& [path, item] : doc["paths"].items())
                found = found || (path.find(std::string("/") + version + "/") != std::string::npos &&
                                  path.find(std::string("/atospessoal/") + resource + "/enviar/") != std::string::npos &&
                                  item.contains("get"));
            EXPECT_TRUE(found) << resource << " " << version;
        }
}

// ---- monthly payroll --------------------------------------------------------------------------------

const char* const kFolhaClass = "TFolhaPagamentoServidorEnviarDTO_Controller";
const char* const kFolhaStarted = "FOLHA DE PAGAMENTO: Processo iniciado.";
const char* const kFolhaFirst = "Inicio do envio de todas as folhas de pagamentos.";
// The stop test also searches the hub's posts for this text, to learn that an interrupted run
// still reported its end.
const char* const kFolhaLast = "Termino do envio de todas as folhas de pagamentos.";

// An envelope is tied to its records by type and number, not by id: the record helper below
// repeats those two values. Two envelopes with the same type and number, as one test has them,
// therefore both take the same records.
void Envelope(int id, const char* ref, int type, int number, const char* unit = "'42'") {
    Sql(InsertSql("EZAVODO_DTO_FPG_SER_ENV_AMOSTRA",
               {{"CODIGO_UG", unit}, {"REMESSA_ORIGEM_SIGLA", "'FPG.SER.ENV'"}, {"ID", std::to_string(id)},
                {"REFERENCIA", ref}, {"ENTIDADE_ID", "1"}, {"FOLHA_TIPO", std::to_string(type)},
                {"FOLHA_NUMERO", std::to_string(number)}}));
}
// The payment id serves as the row's ID as well, and is what the entries refer to. The contract
// decides the order within an envelope, so the tests give a lower contract to the record inserted
// later. The default reference is the last day of January, the month nearly all payroll tests ask
// for.
void Record(int type, int number, int contract, int flpagto, const TColumns& payload, const char* ref = "'2025-01-31'") {
    TColumns values = {{"CODIGO_UG", "'42'"},           {"REMESSA_ORIGEM_SIGLA", "'FPG.SER'"},
                       {"ID", std::to_string(flpagto)}, {"REFERENCIA", ref},
                       {"ENTIDADE_ID", "1"},            {"FOLHA_TIPO", std::to_string(type)},
                       {"FOLHA_NUMERO", std::to_string(number)}, {"TBL_CONTRATO_ID", std::to_string(contract)},
                       {"TBL_FLPAGTO_ID", std::to_string(flpagto)}};
    values.insert(values.end(), payload.begin(), payload.end());
    Sql(InsertSql("EZAVODO_DTO_FPG_SER_AMOSTRA", values));
}
// Every entry gets ID 1, so entries are told apart by payment id and component code. All arguments
// but the payment id are SQL pieces with their quotes; the amounts are stored as text, in whatever
// notation the test wants to try.
void Entry(int flpagto, const char* code, const char* mark, const char* value) {
    Sql(InsertSql("EZAVODO_DTO_LAN_SER_AMOSTRA",
               {{"CODIGO_UG", "'42'"}, {"REMESSA_ORIGEM_SIGLA", "'LAN.SER'"}, {"ID", "1"}, {"REFERENCIA", "'2025-01-31'"},
                {"ENTIDADE_ID", "1"}, {"TBL_FLPAGTO_ID", std::to_string(flpagto)}, {"CODIGOCOMPONENTE", code},
                {"INDICATIVOPROVENTODESCONTO", mark}, {"VALORCOMPONENTE", value}}));
}

// "key action message|data|status" of a grouped progress point; the plain first and last ones without key.
std::string Grouped(const json& AProgress) {
    // Payroll points are wrapped in the key of their type, while the first and last of the run are
    // not; a top-level "action" tells them apart. A wrapped point with empty data reads "...
    // envio.  ok": one space closes the message and one precedes the outcome, which accounts for
    // the double spaces in the expected texts.
    if (AProgress.contains("action")) return ActionAndMessage(AProgress);
    const auto& [key, p] = *AProgress.items().begin();
    return key + " " + ActionAndMessage(p) + (p.value("status", false) ? " ok" : " erro");
}

// The progress of a month whose only payroll is the normal one (types 4, 14 and 24 list no number).
std::vector<std::string> NormalOnlyProgress(const std::vector<std::string>& ANormal) {
    // ANormal holds the lines of type 1 without their key, which is put in front here. Each other
    // type that is not run by number still starts, finds nothing and reports three lines; a type
    // run by number reports none, because there is no number to run. With eleven types, three of
    // them by number, and six normal lines, that makes 1 + 6 + 7 * 3 + 1 = 29 points.
    std::vector<std::string> out = {std::string("start ") + kFolhaFirst + " "};
    // The product's own table supplies keys, titles and order, so a type added there is expected
    // here without a change. A wrong title in that table would go unnoticed in these lines, except
    // where a test spells the title out.
    for (const auto& t : TFolhaPagamentoServidorEnviarDTO_Controller::Tipos()) {
        const std::string k = std::string(t.Key) + " ", title = std::string(t.Title) + ": ";
        if (t.Tipo == 1) {
            for (const auto& m : ANormal) out.push_back(k + m);
        } else if (!t.PorNumero) {
            out.push_back(k + "group_start " + title + "Inicio de processo de envio.  ok");
            out.push_back(k + "group_start " + title + "Buscando informações.  ok");
            out.push_back(k + "list_error " + title + kApFail + " Nenhum registro encontrado. erro");
        }
    }
    out.push_back(std::string("end ") + kFolhaLast + " ");
    return out;
}

// Needs neither server nor database, as the totals are worked out on a record in memory; hence it
// is a plain TEST without the fixture.
TEST(AtosPessoalFolha, RecordTotalsCountEveryEntryAndSumOnlyReadableAmounts) {
    TFolhaPagamentoServidorDTO_Model record;
    // All 8 entries count as sent. Four are marked "P", but only 1000.00 and 250,5 enter the sum,
    // giving 1250.50; "-987654321" and "abc" are counted and not added. Two are marked "D":
    // 1.100,10 is read as 1100.10 and 1,234.56 as 1234.56, together 2334.66. So the last separator
    // is the decimal one. The small "d" and the "X" belong to neither side.
    for (auto [mark, value] : std::vector<std::pair<const char*, const char*>>{
             {"P", "1000.00"}, {"P", "250,5"}, {"D", "1.100,10"}, {"d", "5"}, {"X", "7"}, {"P", "-987654321"},
             {"P", "abc"}, {"D", "1,234.56"}}) {
        auto entry = std::make_unique<TLancamentoServidorDTO_Model>();
        entry->FindicativoProventoDesconto = mark;
        entry->FvalorComponente = value;
        record.FLancamentoServidorDTO_Array.push_back(std::move(entry));
    }
    TFolhaPagamentoServidorDTO_DAO::Totalizar(record);
    EXPECT_EQ(record.FqtdeRegistrosEnviados, 8);
    EXPECT_EQ(record.FqtdeRegistrosProventos, 4);
    EXPECT_EQ(record.FqtdeRegistrosDescontos, 2);
    EXPECT_EQ(TAtosPessoalAmounts::Format(record.FtotalProventos), "1250.50");
    EXPECT_EQ(TAtosPessoalAmounts::Format(record.FtotalDescontos), "2334.66");
    // The counts and sums are never sent.
    EXPECT_EQ(record.PayloadJson().dump().find("qtde"), std::string::npos) << record.PayloadJson().dump();
    EXPECT_EQ(record.PayloadJson().dump().find("total"), std::string::npos) << record.PayloadJson().dump();
}

// Covers a whole package: start, one part, finish. The rows are inserted in an order other than
// the expected one, and each group has one that must stay out, by unit, by month or for want of
// records.
TEST_F(AtosPessoalFundo, PayrollMonthGoesOutAsOnePackageWithItsSequenceSumsAndControlRows) {
    for (const std::string version : {"v2", "v3"}) {
        SetUp();
        // Earlier packages of the unit in January (one cancelled), and others that do not count.
        for (auto [seq, status, ref, entity] : std::vector<std::tuple<int, int, const char*, int>>{
                 {1, 1, "'2025-01-31'", 1}, {3, 3, "'2025-01-31'", 1}, {2, 1, "'2025-01-31'", 1},
                 {9, 1, "'2025-02-28'", 1}, {8, 1, "'2025-01-31'", 2}})
            Sql("INSERT INTO EZAVODO_REMESSA_CTR (REMESSA_ORIGEM_SIGLA, FOLHA_SEQUENCIA, STATUS, REFERENCIA, ENTIDADE_ID) "
                "VALUES ('FPG.SER.ENV', " + std::to_string(seq) + ", " + std::to_string(status) + ", " + ref + ", " +
                std::to_string(entity) + ")");
        // The next sequence is one more than the highest of the unit's entity, month and origin.
        // Of the rows above 1, 2 and 3 qualify, which gives 4; the cancelled 3 still uses up its
        // number. February's 9, entity 2's 8 and this 20 of another origin would each give a
        // different result if they were counted.
        Sql("INSERT INTO EZAVODO_REMESSA_CTR (REMESSA_ORIGEM_SIGLA, FOLHA_SEQUENCIA, STATUS, REFERENCIA, ENTIDADE_ID) "
            "VALUES ('OUTRA', 20, 1, '2025-01-31', 1)");
        Envelope(1, "'2025-01-31'", 1, 1);
        Envelope(2, "'2025-01-31'", 1, 3);  // no records: not posted
        Envelope(3, "'2025-01-31'", 1, 1, "'43'");
        Record(1, 1, 2, 9001,
               {{"CODIGOAGENCIA", "'1234'"}, {"CODIGOBANCO", "'001'"}, {"CODIGOCONTA", "'55501-2'"},
                {"CODIGOUNIDADEORCAMENTARIA", "'02/001'"}, {"INDICATIVOCONTABANCARIA", "'S'"},
                {"NUMEROCPF", "'11111111111'"}, {"NUMEROMATRICULA", "'000101'"}});
        // Inserted after 9001 but with contract 1, so it is the first record of the posted array.
        // It has no entries, and the payload then has no "lancamentos" at all instead of an empty
        // array.
        Record(1, 1, 1, 9002, {{"NUMEROMATRICULA", "'000102'"}});
        Record(1, 1, 3, 9003, {{"NUMEROMATRICULA", "'000103'"}}, "'2025-02-28'");
        // Code 500 goes in first and is expected last: entries are sent in the order of their
        // codes. This also decides which entry of the record is the first one.
        Entry(9001, "'500'", "'D'", "'1.100,10'");
        Entry(9001, "'001'", "'P'", "'1000.00'");
        Entry(9001, "'002'", "'P'", "'250,5'");
        // The request names 15/01, yet rows dated 31/01 are sent: the payroll takes the whole
        // month of the reference, unlike the admissions, whose window ends on the day itself.
        Start(FamilyRoute(version, "folhapagamento", "?ref=20250115"), kFolhaStarted);
        auto sent = EzavodoPosts();
        ASSERT_EQ(sent.size(), 3u) << version;
        EXPECT_EQ(sent[0].method, "GET");
        EXPECT_EQ(sent[0].path, "/atosdepessoal/folhapagamento/iniciarEnvio");
        EXPECT_EQ(sent[0].Query("anoMes"), "202501");
        EXPECT_EQ(sent[0].Query("seqFolhaPagamento"), "4");
        EXPECT_EQ(sent[0].Query("tipoFolha"), "1");
        EXPECT_EQ(sent[0].query.count("anoMesCompetenciaFolhaSuplementar"), 0u);
        // The package key is not known beforehand, so it is read from the part and then looked for
        // in the finish; both have to belong to the same package.
        const std::string key = sent[1].Query("chavePacote");
        EXPECT_EQ(key.rfind("PCT-", 0), 0u);
        // Only the part gets the "/v2" prefix in the v3 run. The start and the finish are expected
        // on the same path in both versions.
        EXPECT_EQ(sent[1].path, (version == "v3" ? "/v2" : "") + std::string("/atosdepessoal/folhapagamento/enviarParcial"));
        EXPECT_EQ(sent[1].body,
                  R"([{"numeroMatricula":"000102"},{"codigoAgencia":"1234","codigoBanco":"001","codigoConta":"55501-2",)"
                  R"("codigoUnidadeOrcamentaria":"02/001","indicativoContaBancaria":"S","numeroCPF":"11111111111",)"
                  R"("numeroMatricula":"000101","lancamentos":[{"codigoComponente":"001","indicativoProventoDesconto":"P",)"
                  R"("valorComponente":"1000.00"},{"codigoComponente":"002","indicativoProventoDesconto":"P",)"
                  R"("valorComponente":"250,5"},{"codigoComponente":"500","indicativoProventoDesconto":"D",)"
                  R"("valorComponente":"1.100,10"}]}])");
        EXPECT_EQ(sent[2].path, "/atosdepessoal/folhapagamento/finalizarEnvio/");
        // The counts are those of entries, not of records: three were sent, two earnings and one
        // deduction, though the part held two records. The part repeats the amounts as they were
        // stored, such as "250,5", while the sums have two decimals and a point: 1000.00 + 250.50
        // = 1250.50.
        EXPECT_EQ(sent[2].body, R"({"chavePacote":")" + key +
                                    R"(","quantidadeRegistrosDescontos":1,"quantidadeRegistrosEnviados":3,)"
                                    R"("quantidadeRegistrosProventos":2,"somatorioDescontos":"1100.10",)"
                                    R"("somatorioProventos":"1250.50"})");
        // The envelope, each record and the first entry of each record that has entries.
        EXPECT_EQ(ControlRows("WHERE EZAVODO_REMESSA_ID IS NOT NULL"),
                  (std::vector<std::string>{"FPG.SER.ENV|31/01/2025|1|FOLHA_SEQUENCIA=4|FOLHA_TIPO=1|FOLHA_NUMERO=1",
                                            "FPG.SER|31/01/2025|1|TBL_FLPAGTO_ID=9002",
                                            "FPG.SER|31/01/2025|1|TBL_FLPAGTO_ID=9001",
                                            "LAN.SER|31/01/2025|1|TBL_FLPAGTO_ID=9001"}))
            << version;
        const std::string t = "Folha Normal: ";
        const auto expected = NormalOnlyProgress({
            "group_start " + t + "Inicio de processo de envio.  ok",
            "group_start " + t + "Buscando informações.  ok",
            "list " + t + "Total de registros para processar: 2  ok",
            "send " + t + "Solicitando ao TCE chave para envio.  ok",
            "send " + t + "Enviando dados ao TCE.  ok",
            "group_end " + t + "Término de processo de envio.  ok",
        });
        std::vector<std::string> reported;
        for (auto& p : ReportedProgress(kFolhaClass)) reported.push_back(Grouped(p));
        EXPECT_EQ(reported, expected) << version;
        auto notices = HubNotices(expected.size());
        ASSERT_EQ(notices.size(), expected.size());
        std::vector<std::string> delivered;
        for (auto& n : notices) {
            EXPECT_EQ(n["armazena"], true);
            delivered.push_back(Grouped(n["message"]["data"]));
        }
        auto sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        std::sort(delivered.begin(), delivered.end());
        EXPECT_EQ(delivered, sorted);
    }
}

// Each number is a package of its own with its own start and finish. The first run's control row
// has to be stored before the second asks for its sequence; otherwise both would start with 1.
TEST_F(AtosPessoalFundo, SupplementaryPayrollsRunOncePerNumberEachWithTheNextSequence) {
    for (const std::string version : {"v2", "v3"}) {
        SetUp();
        Envelope(1, "'2025-01-31'", 4, 1);
        Envelope(2, "'2025-01-31'", 4, 2);
        Envelope(3, "'2025-01-31'", 4, 2);  // listed twice: one run
        Record(4, 1, 1, 9101, {{"NUMEROMATRICULA", "'000201'"}});
        Record(4, 2, 1, 9102, {{"NUMEROMATRICULA", "'000202'"}});
        Start(FamilyRoute(version, "folhapagamento", "?ref=20250131"), kFolhaStarted);
        auto starts = Ezv().Calls("/atosdepessoal/folhapagamento/iniciarEnvio");
        ASSERT_EQ(starts.size(), 2u) << version;
        for (size_t i = 0; i < starts.size(); ++i) {
            EXPECT_EQ(starts[i].Query("tipoFolha"), "4");
            EXPECT_EQ(starts[i].Query("seqFolhaPagamento"), std::to_string(i + 1)) << version;
            // The month of the supplementary payroll is a parameter of the v3 run only. The normal
            // payroll above sends it in neither version.
            EXPECT_EQ(starts[i].Query("anoMesCompetenciaFolhaSuplementar"), version == "v3" ? "202501" : "") << version;
        }
        const std::string post = (version == "v3" ? "/v2" : "") + std::string("/atosdepessoal/folhapagamento/enviarParcial");
        auto parts = Ezv().Calls(post);
        ASSERT_EQ(parts.size(), 3u);  // number 1, then the two envelopes of number 2
        EXPECT_EQ(parts[0].body, R"([{"numeroMatricula":"000201"}])");
        EXPECT_EQ(parts[1].body, R"([{"numeroMatricula":"000202"}])");
        EXPECT_EQ(Ezv().Calls("/atosdepessoal/folhapagamento/finalizarEnvio").size(), 2u);
        // The second payroll's messages carry its number in the title.
        std::vector<std::string> supplementary;
        // The points of other types lack this key and are skipped. The suffix begins with the
        // second payroll: number 1 has the bare title, number 2 has ".001".
        for (auto& p : ReportedProgress(kFolhaClass))
            if (p.contains("fp_suplementar") && p["fp_suplementar"]["action"] == "group_start")
                supplementary.push_back(p["fp_suplementar"]["message"]);
        EXPECT_EQ(supplementary, (std::vector<std::string>{
                                     "Folha Complementar: Inicio de processo de envio.",
                                     "Folha Complementar: Buscando informações.",
                                     "Folha Complementar.001: Inicio de processo de envio.",
                                     "Folha Complementar.001: Buscando informações."}));
    }
}

// An envelope and a record are present, so the empty list of posts is due to the refusal and not
// to a month without data.
TEST_F(AtosPessoalFundo, PayrollRefusalsReachEveryTypeOnTheHubAndNothingIsPosted) {
    struct Case {
        const char* name;
        std::string query;
        std::string reason;
    } cases[] = {
        {"reference in 2024", "?ref=20241231", "Data de referência deve ser após 31/12/2024"},
        {"no reference", "", "Parâmetros inválidos"},
    };
    for (auto& c : cases) {
        SetUp();
        Envelope(1, "'2025-01-31'", 1, 1);
        Record(1, 1, 1, 9001, {{"NUMEROMATRICULA", "'000101'"}});
        Start(FamilyRoute("v2", "folhapagamento", c.query), kFolhaStarted);
        EXPECT_TRUE(EzavodoPosts().empty()) << c.name;
        std::vector<std::string> expected = {std::string("start ") + kFolhaFirst + " "};
        for (const auto& t : TFolhaPagamentoServidorEnviarDTO_Controller::Tipos()) {
            const std::string k = std::string(t.Key) + " ", title = std::string(t.Title) + ": ";
            // A type run by number needs the reference already to list its numbers. It fails
            // there, before any group_start, and reports a single send_error; the other types fail
            // inside their run, after its two opening points.
            if (t.PorNumero) {
                expected.push_back(k + "send_error " + title + "Erro no fim do laço de processo de envio. " + c.reason + " erro");
                continue;
            }
            expected.push_back(k + "group_start " + title + "Inicio de processo de envio.  ok");
            expected.push_back(k + "group_start " + title + "Buscando informações.  ok");
            expected.push_back(k + "list_error " + title + kApFail + " " + c.reason + " erro");
        }
        expected.push_back(std::string("end ") + kFolhaLast + " ");
        std::vector<std::string> reported;
        for (auto& p : ReportedProgress(kFolhaClass)) reported.push_back(Grouped(p));
        EXPECT_EQ(reported, expected) << c.name;
    }
}

// With number 0 the envelope lacks a part of its key. The package is still sent and finished, but
// leaves nothing in the control table: not only the envelope's row is left out, but those of its
// record and its entry too, which would make three rows with a full key.
TEST_F(AtosPessoalFundo, PayrollEnvelopeWithoutAFullKeyGetsNoControlRowsAtAll) {
    Envelope(1, "'2025-01-31'", 1, 0);
    Record(1, 0, 1, 9001, {{"NUMEROMATRICULA", "'000101'"}});
    Entry(9001, "'001'", "'P'", "'10'");
    Start(FamilyRoute("v2", "folhapagamento", "?ref=20250110"), kFolhaStarted);
    EXPECT_EQ(Ezv().Calls("/atosdepessoal/folhapagamento/finalizarEnvio").size(), 1u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR"), 0);
}

// Calls the DAO's steps directly, in the order a send uses them, because how much is held in
// memory between two posts cannot be seen from the server's traffic.
TEST_F(AtosPessoalFundo, PayrollRunHoldsOneEnvelopesRecordsAtATime) {
    Envelope(1, "'2025-01-31'", 1, 1);
    Envelope(2, "'2025-01-31'", 1, 2);
    Record(1, 1, 1, 9001, {{"NUMEROMATRICULA", "'000101'"}});
    Record(1, 2, 2, 9002, {{"NUMEROMATRICULA", "'000102'"}});
    Record(1, 2, 3, 9003, {{"NUMEROMATRICULA", "'000103'"}});
    Entry(9002, "'001'", "'P'", "'10,25'");
    Entry(9002, "'002'", "'D'", "'0.25'");
    TRequestContent request;
    request.header.AddOrSetValue("authorization", "Bearer " + AdminToken());
    request.params.AddOrSetValue("codigo_ug", "42");
    request.query.AddOrSetValue("ref", "20250131");
    TFolhaPagamentoServidorEnviarDTO_DAO dao(TFolhaPagamentoServidorEnviarDTO_Controller::Family());
    // The DAO gets a reference to the request. As request is declared before dao, it is destroyed
    // after it and stays valid for as long as the DAO may read it.
    dao.FParams.Request = TRequestRef(request);
    // The context the route's guard would hand the run: the caller, its unit and the query, the copy's login.
    TEzavodoContext caller;
    caller.Entity = 1;
    caller.User = 1;
    caller.Unit = "42";
    caller.Ref = "20250131";
    dao.FParams.Context = std::make_shared<const TEzavodoContext>(TEzavodoUnits::ForCopy(caller, request));
    dao.FParams.Connection = TLibFunctionsDatabase::newConnection();
    dao.FParams.Arrays.ArrInteger = {1, 0};
    // The list is kept to the end of the test, because the envelopes used in the loop belong to
    // it. The total is expected to be 3 at this point, although no envelope holds a record yet: it
    // must be known before the records are read.
    auto list = dao.GetList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(dao.FParams.DAO.TotalRegistros, 3);
    auto* finish = dynamic_cast<TFolhaPagamentoServidorFinalizarEnvioDTO_Model*>(dao.FParams.SetObjects.ModelEnd);
    ASSERT_NE(finish, nullptr);
    struct Expected {
        size_t records;
        size_t control;  // envelope, records, first entries
    } expected[] = {{1, 2}, {2, 4}};
    // The first envelope gives two control rows, its own and that of 9001, which has no entries.
    // The second gives four: its own, those of 9002 and 9003, and one for the first entry of 9002,
    // whose second entry adds none.
    for (int i = 0; i < 2; ++i) {
        auto& envelope = static_cast<TFolhaPagamentoServidorEnviarDTO_Model&>(list->Item(i));
        EXPECT_TRUE(envelope.FFolhaPagamentoServidorDTO_Array.empty()) << "read before its post: " << i;
        // PrepareSend and AfterSend take no argument and work on the envelope set here, so it has
        // to be set anew for each pass.
        dao.FParams.DAO.Model = &envelope;
        dao.PrepareSend();
        EXPECT_EQ(envelope.FFolhaPagamentoServidorDTO_Array.size(), expected[i].records) << i;
        // The records are dropped after the post, but what is needed later has to outlast them:
        // the ids for the control rows stay in Control, and the counts and sums in the finish
        // model.
        dao.AfterSend();
        EXPECT_TRUE(envelope.FFolhaPagamentoServidorDTO_Array.empty()) << "kept after its post: " << i;
        EXPECT_EQ(envelope.Control.size(), expected[i].control) << i;
    }
    // The sums come from records no longer in memory. They cover both envelopes: two entries in
    // all, 10,25 as earnings and 0.25 as deductions. No start request has been made in this test,
    // so there is no package key to show.
    EXPECT_EQ(finish->ToJson().dump(),
              R"({"chavePacote":"","quantidadeRegistrosDescontos":1,"quantidadeRegistrosEnviados":2,)"
              R"("quantidadeRegistrosProventos":1,"somatorioDescontos":"0.25","somatorioProventos":"10.25"})");
}

// ---- the server's stop during a send ----------------------------------------------------------------

// The product in use, with a hook of the test's at its OnDestroy: the stop has begun then.
class TStopHookProduct final : public IServerProduct {
public:
    // Keeps a reference to the product it wraps and does not own it; the wrapped product has to
    // live longer. The other members pass their calls on unchanged, so the server behaves as
    // before apart from OnDestroy.
    TStopHookProduct(IServerProduct& AInner, std::function<void()> AOnStop)
        : FInner(AInner), FOnStop(std::move(AOnStop)) {}
    void setConfigSystem() override { FInner.setConfigSystem(); }
    void Registry() override { FInner.Registry(); }
    void AfterStart() override { FInner.AfterStart(); }
    // The hook runs before the product's own clean-up. Called after it, the release of the held
    // answer could come only when that clean-up was over, and the case of an answer during the
    // stop would not be tested.
    void OnDestroy() override {
        FOnStop();
        FInner.OnDestroy();
    }
    void CheckParams() override { FInner.CheckParams(); }
    void SetRequestData(horse::THorseRequest& Req) override { FInner.SetRequestData(Req); }
    bool ValidateUser(const std::string& AUser, const std::string& APassword, IConnection& AConnection) override {
        return FInner.ValidateUser(AUser, APassword, AConnection);
    }
    IDataSetPtr ValidateDataUser(const std::string& AUser, std::string& AKey, IConnection& AConnection) override {
        return FInner.ValidateDataUser(AUser, AKey, AConnection);
    }
    std::string AuthWithId(const std::string& AId, IConnection& AConnection) override {
        return FInner.AuthWithId(AId, AConnection);
    }
    bool oncreateUser(const TUserParams& AUser) override { return FInner.oncreateUser(AUser); }
    void DoIsUserOrvane(std::string& AUser, std::string& APassword) override { FInner.DoIsUserOrvane(AUser, APassword); }
    bool IsAdministrator(int32_t AId, const std::string& AUser, IConnection& AConnection) override {
        return FInner.IsAdministrator(AId, AUser, AConnection);
    }

private:
    IServerProduct& FInner;
    std::function<void()> FOnStop;
};

// A payroll of three envelopes whose first part eZavodo holds; the server is stopped as on SIGTERM. eZavodo
// either answers once the stop has begun, or answers nothing more at all (the part in flight is then cut by
// the stop and the cancellation gets a bounded wait). Either way the stop ends within StopTimeout, the
// package is finished or cancelled (and then nothing more is posted), the control rows are those of what
// eZavodo acknowledged, and the hub gets the run's end.
TEST_F(AtosPessoalFundo, StopDuringAPayrollSendEndsInTimeWithThePackageFinishedOrCancelled) {
    ASSERT_EQ(TServerSettings::StopTimeoutSeconds, 3);
    // The configured three seconds plus a margin of 1500 ms, so 4.5 seconds for the whole stop.
    const auto limit = std::chrono::milliseconds(3000 + 1500);
    const std::string part = "/atosdepessoal/folhapagamento/enviarParcial";
    const std::string cancel = "/servicosGerais/cancelarEnvioParcial";
    const std::string finish = "/atosdepessoal/folhapagamento/finalizarEnvio";
    for (const bool answers : {true, false}) {
        const char* name = answers ? "eZavodo answers" : "eZavodo silent";
        SetUp();
        // Three envelopes with one record each make three parts. After the first there is thus
        // still something to send, and a run that ignored the stop would show it.
        for (int n = 1; n <= 3; ++n) {
            Envelope(n, "'2025-01-31'", 1, n);
            Record(1, n, n, 9000 + n, {{"NUMEROMATRICULA", "'00010" + std::to_string(n) + "'"}});
        }
        // The hold is set before the request; set later, the first part could pass before it took
        // effect.
        Ezv().Hold(part);
        // Does not use Start, which waits for the run to end: with its first part held, this run
        // cannot end.
        auto res = ApiClient()->Get(FamilyRoute("v2", "folhapagamento", "?ref=20250131"));
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        // The stop has to meet a request already under way. Stopping earlier could end the run
        // before it had a package, and there would be nothing to finish or cancel.
        ASSERT_TRUE(Ezv().WaitHeld()) << name << ": the first part never reached eZavodo";
        // Set only now, so that the start of the package has been answered and a key exists. From
        // here on a finish or a cancellation gets no answer either.
        if (!answers) Ezv().Hold("*");

        IServerProduct& product = TServerProduct::Get();
        TStopHookProduct hooked(product, [answers] {
            if (answers) Ezv().Release();
        });
        // The hooked product is local to this pass, so the original must be put back before the
        // pass ends. For that reason no ASSERT stands between here and the second Use: it would
        // return and leave the server with a destroyed object.
        TServerProduct::Use(hooked);
        const auto stopAt = std::chrono::steady_clock::now();
        Tserver::Stop();
        const auto took = std::chrono::steady_clock::now() - stopAt;
        TServerProduct::Use(product);
        // In the silent case the held requests are still waiting at this point; they are let go
        // before the server starts again and the next pass sends its own. The server itself is
        // restarted because that pass and the later tests need it running.
        Ezv().Release();
        Tserver::StartSever(0);

        EXPECT_LT(took, limit) << name << ": the stop took "
                               << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        // What reached eZavodo, in the order it arrived.
        auto calls = EzavodoPosts();
        // The checks below compare arrival numbers to tell what came before the cancellation, so
        // the calls are put in that order first.
        std::sort(calls.begin(), calls.end(), [](auto& a, auto& b) { return a.arrival < b.arrival; });
        std::string key;
        for (auto& c : calls)
            if (c.path == part && key.empty()) key = c.Query("chavePacote");
        ASSERT_FALSE(key.empty()) << name;
        // Zero stands for no cancellation, which works only as long as arrival numbers are above
        // zero. The first cancellation of this package is kept; a repeated one does not move the
        // mark.
        int cancelledAt = 0;
        bool finished = false;
        for (auto& c : calls) {
            if (c.path == cancel && c.Query("chavePacote") == key && cancelledAt == 0) cancelledAt = c.arrival;
            // The finish carries the key in its body, unlike the part and the cancellation, which
            // have it in the query. The path is compared by its beginning because it is sent with
            // a slash at the end.
            if (c.path.rfind(finish, 0) == 0 && c.body.find(key) != std::string::npos) finished = true;
        }
        // Two truth values that must differ: the check fails for a package both finished and
        // cancelled, and also for one left open.
        EXPECT_NE(finished, cancelledAt > 0) << name << ": the package must be either finished or cancelled";
        for (auto& c : calls) {
            if (cancelledAt > 0 && c.path == part) {
                // The part that was held arrived before the stop, so its number is lower than the
                // cancellation's. A part with a higher number would belong to a package eZavodo
                // has been told to drop.
                EXPECT_LT(c.arrival, cancelledAt) << name << ": a part after the cancellation";
            }
        }
        // The envelopes and their records are marked only for a finish that eZavodo acknowledged.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE EZAVODO_REMESSA_ID IS NOT NULL"),
                  finished && answers ? 6 : 0)
            << name;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE EZAVODO_REMESSA_ID IS NULL"), 0) << name;
        bool ended = false;
        // The progress is sought by its content among all posts, since the number of notices an
        // interrupted run sends depends on where the stop met it. Bodies of another shape are
        // passed over.
        for (auto& r : LogService().Requests()) {
            json body = json::parse(r.body, nullptr, false);
            if (r.path != "/" || !body.is_object() || !body["data"].is_object() || !body["data"]["message"].is_object())
                continue;
            const json& progress = body["data"]["message"]["data"];
            ended = ended || (progress.is_object() && progress.value("action", "") == "end" &&
                              progress.value("message", "") == kFolhaLast);
        }
        EXPECT_TRUE(ended) << name << ": the hub never got the run's end";
    }
}

}  // namespace
