// The time-entry lookups over HTTP: each answers its fixture rows, filtered by its JSON names, paged, and
// ordered on request; and the daily allowances, read from a fake accounting server on 127.0.0.1 and from
// the payroll tables.
#include "tests/tna/Support.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "src/v2/Lancamentos/Apontamento/DAO/DiariasClass.h"

#include <gtest/gtest.h>

using namespace tna_test;
using testing_support::ApiClient;
using testing_support::Body;
using testing_support::GetWithPieceRows;
using testing_support::Sql;

namespace {

const std::string kBase = "/api/v2/nimbrel/pyx/lancamentos/apontamentos";

// Paths are given from the leading slash on and carry their own query string, already
// percent-encoded where a value needs it.
httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) {
    return ApiClient()->Get(kBase + path, headers);
}

class Lookups : public ::testing::Test {
protected:
    // Runs once, before the first Lookups test, and the tests after it only read. No teardown
    // removes the rows, so each run first deletes its own ranges, which keeps the exact row counts
    // below true on a second run.
    static void SetUpTestSuite() {
        // Goes first: it clears the absences and contract movements of the test contracts, which
        // have no delete of their own here, and creates the employee and contracts that the later
        // inserts refer to.
        ResetPeople();
        Sql("DELETE FROM TBL_HORARIO WHERE HOR_CODIGO BETWEEN 9171 AND 9179");
        Sql("DELETE FROM TBL_SECRETARIA WHERE SEC_COD_SEC BETWEEN 9171 AND 9179");
        Sql("DELETE FROM TBL_CARGOS WHERE CAR_CODIGO BETWEEN 9171 AND 9179");
        Sql("DELETE FROM TBL_DEPARTAMENTO WHERE DEP_COD_SEC BETWEEN 9171 AND 9179");
        Sql("DELETE FROM TBL_LOTACAO WHERE LOT_COD_SEC BETWEEN 9171 AND 9179");
        // Emptied whole, not by range, because one case asks for the reasons without a filter and
        // expects exactly two.
        Sql("DELETE FROM TBL_CAUSA_AFASTAMENTO");
        Sql("DELETE FROM TBL_AFASTAMENTO WHERE CODIGO_CONTRATO BETWEEN 917001 AND 917999");
        Sql("DELETE FROM TBL_ATESTADO WHERE CODIGO_CONTRATO BETWEEN 917001 AND 917999");
        Sql("DELETE FROM TBL_FERIAS WHERE COD_CONTR_FER BETWEEN 917001 AND 917999");
        // One stored row for each schedule, but the lookup is expected to answer five, one for
        // each weekday: numero=9171 gives 5 rows, and two schedules limited to diaSemana=1 give 2.
        for (int h : {9171, 9172})
            Sql("INSERT INTO TBL_HORARIO (HOR_CODIGO, HOR_DESCRICAO, HOR_ENTMAT, DATACADASTRO) VALUES (" + std::to_string(h) +
                ", 'Horário " + std::to_string(h) + "', '2024-01-01 08:00:00', '2024-01-01 00:00:00')");
        Sql("INSERT INTO TBL_SECRETARIA (SEC_COD_SEC, SEC_DESCRICAO, DATACADASTRO) VALUES (9171, 'Sec. Apontamento', '2024-01-02')");
        // The registration day rises with the code, 9171 on 2024-01-01 up to 9175 on 2024-01-05,
        // so newest first means highest code first. The single digit after the zero holds only
        // while c - 9170 stays below 10.
        for (int c = 9171; c <= 9175; ++c)
            Sql("INSERT INTO TBL_CARGOS (CAR_CODIGO, CAR_DESCRICAO, DATACADASTRO) VALUES (" + std::to_string(c) +
                ", 'Cargo " + std::to_string(c) + "', '2024-01-0" + std::to_string(c - 9170) + "')");
        Sql("INSERT INTO TBL_DEPARTAMENTO (DEP_COD_SEC, DEP_COD_DEP, DEP_DESCRICAO, DEP_ABREVIACAO, DATACADASTRO) VALUES "
            "(9171, 1, 'Depto', 'DP', '2024-01-03')");
        // Closed since 2020, and the lookup must still list it, with the closing date.
        Sql("INSERT INTO TBL_LOTACAO (LOT_COD_SEC, LOT_COD_DEP, LOT_COD_LOT, LOT_DESCRICAO, DT_EXTINCAO) VALUES "
            "(9171, 1, 1, 'Lotação extinta', '2020-01-01')");
        // Only contract 917101 gets a movement. Its date is later than the admission of
        // 2020-01-02, so it wins as the change date, while 917102, without a movement, answers a
        // null funcaoId.
        Sql("INSERT INTO TBL_CONTRATO_CARGO (CONT_CODIGO, TRA_CODIGO, TRA_DATA, CONT_COD_SECRETARIA, CONT_COD_DEPARTAMENTO, "
            "CONT_COD_LOTACAO, CAR_CODIGO) VALUES (917101, 1, '2021-01-01', 9171, 1, 1, 9171)");
        // Reasons: last year's, and this year's January and February; only February's are listed.
        Sql("INSERT INTO TBL_CAUSA_AFASTAMENTO (CODIGO, MES, ANO, DESCRICAO_CAUSA) VALUES (1, 12, EXTRACT(YEAR FROM "
            "CURRENT_DATE) - 1, 'Antiga')");
        Sql("INSERT INTO TBL_CAUSA_AFASTAMENTO (CODIGO, MES, ANO, DESCRICAO_CAUSA) VALUES (1, 1, EXTRACT(YEAR FROM "
            "CURRENT_DATE), 'Janeiro')");
        // Code 1 now exists in three periods. A lookup that ignored the period would answer four
        // rows instead of two.
        for (int c : {1, 2})
            Sql("INSERT INTO TBL_CAUSA_AFASTAMENTO (CODIGO, MES, ANO, DESCRICAO_CAUSA) VALUES (" + std::to_string(c) +
                ", 2, EXTRACT(YEAR FROM CURRENT_DATE), 'Motivo " + std::to_string(c) + "')");
        // The leave points to reason 2, so the same contract filtered by reason 1 must find
        // nothing.
        Sql("INSERT INTO TBL_AFASTAMENTO (ANO, MES, CODIGO_CONTRATO, CODIGO_CAUSA_AFASTAMENTO, DATA_AFASTAMENTO, "
            "AFA_DT_RETORNO) VALUES (2024, 3, 917101, 2, '2024-03-01', '2024-03-10')");
        // Two absences that differ in both codes, so each filter, by justification code or by its
        // text, can match just one: code 4 reads SEM JUSTIFICATIVA, and the row with code 3 also
        // shows its start type 4 as HORAS.
        Sql("INSERT INTO TBL_FALTAS (CODIGO_CONTRATO, CODIGO, ANO, MES, JUSTIFICATIVA, INICIO_TP_FALTA, DATA_INICIO) "
            "VALUES (917101, 917001, 2024, 3, 4, NULL, '2024-03-05')");
        Sql("INSERT INTO TBL_FALTAS (CODIGO_CONTRATO, CODIGO, ANO, MES, JUSTIFICATIVA, INICIO_TP_FALTA, DATA_INICIO) "
            "VALUES (917101, 917002, 2024, 3, 3, 4, '2024-03-06')");
        Sql("INSERT INTO TBL_ATESTADO (ID, CODIGO_CONTRATO, CODIGO_CID10, ATE_QTDE_DIAS) VALUES (917001, 917101, 'J11', 3)");
        Sql("INSERT INTO TBL_FERIAS (ID, COD_CONTR_FER, INIC_FERIAS, FIM_FERIAS) VALUES (917001, 917101, '2024-07-01', "
            "'2024-07-30')");
        // A vacation without dates. The lookup is expected to leave it out: one row comes back for
        // the contract, with the start of the dated one as its dataCadastro.
        Sql("INSERT INTO TBL_FERIAS (ID, COD_CONTR_FER) VALUES (917002, 917101)");
    }
};

// Runs a table of queries and checks the row count and one field of the first row. The queries
// also cover the filter syntax: a list split by an encoded semicolon, a range such as 9171-9175,
// and a parameter name in capitals.
TEST_F(Lookups, EveryLookupAnswersItsRowsFilteredByItsOwnNames) {
    struct TCase {
        std::string query;
        size_t rows;
        std::string key;
        // Compared as JSON, so the type counts too: a number is not equal to its text, and nullptr
        // demands a null.
        json value;
    };
    const std::vector<TCase> cases = {
        {"/horarios?numero=9171", 5, "nome", "Horário 9171"},
        {"/horarios?numero=9171%3B9172&diaSemana=1", 2, "diaSemana", 1},
        {"/funcionarios?codContrato=917101", 1, "secretariaId", 9171},
        // The movement's transfer date is newer than the contract's admission (the contract has no change date).
        {"/funcionarios?codContrato=917101", 1, "dataAlteracaoContrato", "01/01/2021"},
        {"/funcionarios?codContrato=917102", 1, "funcaoId", nullptr},
        {"/funcionarios?CODCONTRATO=917101&codigoFuncionario=1", 1, "numero", nullptr},
        {"/funcionarios?id=917001", 3, "nome", "Ana Apontada"},
        {"/motivo-afastamento", 2, "mes", 2},
        {"/motivo-afastamento?codigo=2", 1, "descricaoCausa", "Motivo 2"},
        {"/cargos?carCodigo=9171-9175", 5, "carCodigo", 9175},
        {"/secretarias?secId=9171", 1, "secretaria", "Sec. Apontamento"},
        {"/departamentos?secId=9171", 1, "departamento", "Depto"},
        {"/lotacoes?lotCodSec=9171", 1, "dtExtincao", "01/01/2020"},
        {"/ferias?codContrato=917101", 1, "dataCadastro", "01/07/2024"},
        {"/faltas?pis=12345678901&justifCod=4", 1, "justificativa", "SEM JUSTIFICATIVA"},
        {"/faltas?pis=12345678901&justificativa=AFASTAMENTO%20ABONADO", 1, "inicioTpFalta", "HORAS"},
        {"/atestados?codContrato=917101", 1, "cid10", "J11"},
        {"/contrato-detalhe?contCodigo=917101", 1, "secDescricao", "Sec. Apontamento"},
        {"/afastamentos?codigoContrato=917101&codigoMotivoAfastamento=2", 1, "dataRetorno", "10/03/2024"},
        {"/afastamentos?codigoContrato=917101&codigoMotivoAfastamento=1", 0, "", nullptr},
    };
    for (auto& c : cases) {
        auto res = Get(c.query);
        // A fatal check, because the lines below index into the answer; the first query that fails
        // therefore ends the whole table.
        ASSERT_EQ(res->status, 200) << c.query << ": " << res->body;
        json rows = Rows(res);
        ASSERT_EQ(rows.size(), c.rows) << c.query << ": " << res->body;
        // An empty lookup answers an empty object as its data, without a modelArray. Rows turns
        // that into an empty array, so the real shape is checked here on its own.
        if (c.rows == 0) {
            EXPECT_EQ(Data(res), json::object()) << c.query;
            continue;
        }
        // Only the first row is looked at, so the cargos case also pins the default order: of 9171
        // to 9175, the first is 9175.
        EXPECT_EQ(rows[0][c.key], c.value) << c.query << ": " << rows[0];
    }
}

TEST_F(Lookups, PagingAndARequestedOrderReplaceTheFixedOne) {
    // The offset header is the page size and page counts from 1: size 2 and page 2 skip two rows
    // and answer the third and fourth.
    const httplib::Headers paged = {{"XV-Paginate", "true"}, {"offset", "2"}, {"page", "2"}};
    auto res = Get("/cargos?carCodigo=9171-9175", paged);
    ASSERT_EQ(res->status, 200) << res->body;
    json rows = Rows(res);
    ASSERT_EQ(rows.size(), 2u);
    // Newest registration first: 9175, 9174 | 9173, 9172 | 9171.
    EXPECT_EQ(rows[0]["carCodigo"], 9173);
    EXPECT_EQ(rows[1]["carCodigo"], 9172);
    // The total counts every row that passes the filter, not the two on the page, and is sent as
    // text.
    EXPECT_EQ(Data(res)["paginacao"]["totalReg"], "5") << res->body;

    // The requested order, whole: every row in it, the key rising (or falling for "desc").
    const struct {
        std::string path, key;
        bool descending;
    } orders[] = {{"/cargos?carCodigo=9171-9175&orderBy=carCodigo", "carCodigo", false},
                  {"/funcionarios?id=917001&orderBy=codContrato", "codContrato", false},
                  {"/motivo-afastamento?orderBy=codigo%20desc", "codigo", true}};
    // Each neighbouring pair is compared, so the order is proved through the whole list whatever
    // other rows the table holds.
    for (auto& o : orders) {
        res = Get(o.path);
        ASSERT_EQ(res->status, 200) << o.path << ": " << res->body;
        rows = Rows(res);
        // With fewer than two rows the pair loop would check nothing and pass.
        ASSERT_GE(rows.size(), 2u) << o.path;
        for (size_t i = 1; i < rows.size(); ++i) {
            const auto before = rows[i - 1][o.key].get<long long>(), after = rows[i][o.key].get<long long>();
            EXPECT_TRUE(o.descending ? before >= after : before <= after) << o.path << " row " << i << ": " << res->body;
        }
        // Equal neighbours are allowed above, so a key that is the same in every row would pass as
        // sorted; different ends rule that out.
        EXPECT_NE(rows.front()[o.key], rows.back()[o.key]) << o.path;
    }
    // The exact list also proves that asking for an order neither drops nor repeats a row.
    json cargos = Rows(Get("/cargos?carCodigo=9171-9175&orderBy=carCodigo"));
    std::vector<int> codes;
    for (auto& r : cargos) codes.push_back(r["carCodigo"].get<int>());
    EXPECT_EQ(codes, (std::vector<int>{9171, 9172, 9173, 9174, 9175}));
    EXPECT_EQ(Rows(Get("/motivo-afastamento?orderBy=codigo%20desc"))[0]["codigo"], 2);

    // A filter the database refuses answers 400 with the lookup's own text.
    res = Get("/faltas?AllowCustomField=1&NO_SUCH_COLUMN=1");
    EXPECT_EQ(res->status, 400);
    EXPECT_NE(res->body.find("Falha ao requisitar as faltas"), std::string::npos) << res->body;
    res = Get("/cargos?AllowCustomField=1&NO_SUCH_COLUMN=1");
    EXPECT_NE(res->body.find("Falha ao requisitar o Banco"), std::string::npos) << res->body;
}

// A lookup longer than a piece is written while it is sent (chunked, its rows read from the open cursor),
// byte for byte the answer written whole.
TEST_F(Lookups, ALongLookupIsWrittenWhileSentAsItIsWrittenWhole) {
    // Both queries answer five rows, the second from a single stored schedule, so rows made by the
    // lookup are covered as well as rows read directly.
    for (const char* path : {"/cargos?carCodigo=9171-9175", "/horarios?numero=9171"}) {
        SCOPED_TRACE(path);
        // The number is the rows in a piece: five rows fit within 1000 and are sent whole, but not
        // within 2, which forces the chunked path.
        auto whole = GetWithPieceRows(1000, kBase + path);
        auto pieces = GetWithPieceRows(2, kBase + path);
        ASSERT_EQ(whole.status, 200) << whole.body;
        EXPECT_EQ(whole.transfer, "");
        EXPECT_EQ(pieces.transfer, "chunked");
        EXPECT_EQ(pieces.body, whole.body);
        // Guards the comparison above: two equal error bodies or empty lists would also match.
        EXPECT_EQ(json::parse(pieces.body)["data"]["modelArray"].size(), 5u);
    }
}

// ---- daily allowances -------------------------------------------------------------------------------

class Diarias : public ::testing::Test {
protected:
    // Runs before each test, when peer_ is already built and knows its port. The port goes into
    // the row of server 77, which is how the code under test finds the fake server. The address
    // field holds a list split by semicolons.
    void SetUp() override {
        Sql("DELETE FROM ENTIDADE_NIMBREL");
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, 77, 1, "
            "'127.0.0.1;10.0.0.9', " + std::to_string(peer_.Port()) + ")");
        // Another system's server is never the accounting one.
        Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP, PORTA) VALUES (1, 88, 2, '127.0.0.1', 1)");
    }
    void TearDown() override { Sql("DELETE FROM ENTIDADE_NIMBREL"); }

    // The statement travels as Base64 in the command field of the JSON body; decoding it lets a
    // test check the SQL without running it.
    std::string SentStatement(const testing_support::TRecordedRequest& r) {
        return TLibFunctions::DecodeBase64(json::parse(r.body)["command"].get<std::string>());
    }

    // A new peer for each test, since the framework builds a new fixture each time, so recorded
    // requests never carry over from one test to the next.
    testing_support::TFakeHttpPeer peer_;
};

TEST_F(Diarias, TheAccountingServerRunsTheFilteredPagedStatement) {
    // Set before the request, which needs the answer while it runs. The values test the
    // conversion: the text "12" must become the number 12, the text "x" in a numeric field must
    // become null, and QTD_REGISTROS carries the total.
    peer_.Answer("/api/v1/nimbrel/execute", 200,
                 json{{"status", true},
                      {"data", json::array({{{"QTD_REGISTROS", 7}, {"NOME", "Beneficiário"}, {"CPF", "1"},
                                             {"SAIDA", "01/03/2024"}, {"EMP_N_EMPENHO", "12"}, {"EXE_ANO", 2024},
                                             {"ENT_CODIGO", "x"}}})}}
                     .dump());
    // The nome value decodes to CONTAINING('Bene'), an operator with its argument; outraChave is a
    // name the lookup doesn't know.
    auto res = Get("/diarias?nome=CONTAINING%28%27Bene%27%29&outraChave=1",
                   {{"XV-Paginate", "true"}, {"offset", "1"}, {"page", "3"}, {"server", "77"}});
    ASSERT_EQ(res->status, 200) << res->body;
    json rows = Rows(res);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["nome"], "Beneficiário");
    EXPECT_EQ(rows[0]["empNpenho"], 12);
    EXPECT_EQ(rows[0]["exeAno"], 2024);
    EXPECT_TRUE(rows[0]["entCodigo"].is_null());
    // The total comes from QTD_REGISTROS in the row, not from counting the single row received.
    EXPECT_EQ(Data(res)["paginacao"]["totalReg"], "7") << res->body;

    auto sent = peer_.Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].path, "/api/v1/nimbrel/execute");
    // Gives a readable mark for a missing header, so the check fails with a message instead of
    // reading past the end of the map.
    auto header = [&](const char* name) {
        auto it = sent[0].headers.find(name);
        return it == sent[0].headers.end() ? std::string("<none>") : it->second;
    };
    EXPECT_EQ(header("type"), "edtopen");
    EXPECT_EQ(header("server"), "77");
    EXPECT_EQ(header("Authorization").rfind("Bearer ", 0), 0u);
    const std::string statement = SentStatement(sent[0]);
    // Page 3 with one row a page skips (3 - 1) * 1 = 2 rows.
    EXPECT_NE(statement.find(" first 1 skip 2"), std::string::npos) << statement;
    EXPECT_NE(statement.find("COUNT(*) OVER() QTD_REGISTROS"), std::string::npos) << statement;
    EXPECT_NE(statement.find("WHERE NOME COLLATE PT_BR CONTAINING('Bene')"), std::string::npos) << statement;
    // Unlike a known name, an unknown one is dropped without an error and never reaches the SQL.
    EXPECT_EQ(statement.find("outraChave"), std::string::npos) << statement;
}

// The accounting server's rows are models once read; a long list of them is written while it is sent,
// each model let go once written, byte for byte the answer written whole.
TEST_F(Diarias, ALongListIsWrittenWhileSentAsItIsWrittenWhole) {
    json rows = json::array();
    for (int i = 0; i < 7; ++i)
        rows.push_back({{"NOME", "Beneficiário " + std::to_string(i)}, {"CPF", std::to_string(i)}, {"SAIDA", "01/03/2024"},
                        {"EMP_N_EMPENHO", std::to_string(10 + i)}, {"EXE_ANO", 2024}});
    peer_.Answer("/api/v1/nimbrel/execute", 200, json{{"status", true}, {"data", rows}}.dump());
    // The peer gives the same answer to both requests, so any difference comes from the sending.
    // Seven rows stay within 1000 but not within 3.
    auto whole = GetWithPieceRows(1000, kBase + "/diarias", {{"server", "77"}});
    auto pieces = GetWithPieceRows(3, kBase + "/diarias", {{"server", "77"}});
    ASSERT_EQ(whole.status, 200) << whole.body;
    EXPECT_EQ(whole.transfer, "");
    EXPECT_EQ(pieces.transfer, "chunked");
    EXPECT_EQ(pieces.body, whole.body);
    EXPECT_EQ(json::parse(pieces.body)["data"]["modelArray"].size(), 7u);
}

TEST_F(Diarias, WithoutServerHeaderNoneGoesAndNoPagingIsAsked) {
    peer_.Answer("/api/v1/nimbrel/execute", 200, json{{"data", json::array()}}.dump());
    auto res = Get("/diarias");
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(Data(res), json::object());
    auto sent = peer_.Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].headers.count("server"), 0u);
    const std::string statement = SentStatement(sent[0]);
    EXPECT_EQ(statement.find("first"), std::string::npos) << statement;
    EXPECT_EQ(statement.find("QTD_REGISTROS"), std::string::npos) << statement;
}

// Tells a refusal made before anything is sent from a failure of the peer: all answer 400, and the
// count of recorded requests separates them.
TEST_F(Diarias, RefusalsAndPeerFailuresAnswer400) {
    struct TCase {
        const char* name;
        std::string path;
        httplib::Headers headers;
        int peerStatus;
        const char* error;
        bool reachesPeer;
    };
    const std::vector<TCase> cases = {
        {"unknown server", "/diarias", {{"server", "88"}}, 200, "não é um servidor da contabilidade", false},
        {"custom columns", "/diarias?AllowCustomField=1&CRE_SENHA=1", {}, 200, "Parâmetros inválidos", false},
        {"peer error", "/diarias", {}, 500, "Falha ao requisitar as diarias na contabilidade", true},
    };
    for (auto& c : cases) {
        // One peer serves all the cases, so without clearing, the count would include requests of
        // earlier ones.
        peer_.ClearRequests();
        peer_.Answer("/api/v1/nimbrel/execute", c.peerStatus, "{\"status\": false}");
        auto res = Get(c.path, c.headers);
        EXPECT_EQ(res->status, 400) << c.name;
        // The body holds both texts, the general one and the cause of the case.
        EXPECT_NE(res->body.find("Falha ao requisitar o Banco"), std::string::npos) << c.name << ": " << res->body;
        EXPECT_NE(res->body.find(c.error), std::string::npos) << c.name << ": " << res->body;
        EXPECT_EQ(peer_.Requests().size(), c.reachesPeer ? 1u : 0u) << c.name;
    }
}

// Builds the request without sending it and compares the address and headers, so hosts that don't
// exist can be used.
TEST_F(Diarias, TheTokenGoesOnlyToTheRowsHostOrTheGatewayOverHttpsOffThisMachine) {
    auto db = TLibFunctionsDatabase::newConnection();
    TRequestContent request;
    request.header["authorization"] = "Bearer abc";
    // Puts base address, endpoint and the sistema header into one string, so one comparison covers
    // all three. The last part stays empty when the header is absent.
    auto url = [&](const std::string& server) {
        request.header["server"] = server;
        TRecSendRequest r = TApontamentoDiariasDAOClass::AccountingRequest(request, *db, "SELECT 1 FROM RDB$DATABASE");
        std::string sistema;
        for (auto& [name, value] : r.GetHeader().Items())
            if (name == "sistema") sistema = value;
        return r.BaseURL + r.EndPoint + " sistema=" + sistema;
    };
    // The row's first address, on this machine: plain http.
    EXPECT_EQ(url("77"), "http://127.0.0.1:" + std::to_string(peer_.Port()) + "/api/v1/nimbrel/execute sistema=");
    // Another machine of the intranet: plain http too, and the system's default port when the row has none.
    Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP) VALUES (1, 78, 1, '10.0.0.9')");
    EXPECT_EQ(url("78"), "http://10.0.0.9:20010/api/v1/nimbrel/execute sistema=");
    // The address field takes bare hosts only; one with a scheme and port is refused, not parsed.
    Sql("INSERT INTO ENTIDADE_NIMBREL (ENT_CODIGO, SRV_CODIGO, ID_SISTEMA, IP) VALUES (1, 79, 1, 'http://10.0.0.9:80')");
    EXPECT_THROW(url("79"), std::runtime_error);
    // A gateway: rows with a server code go through it, over https unless it is this machine.
    TServerSettings::GatewayUrl = "gateway.example:8443/";
    EXPECT_EQ(url("77"), "https://gateway.example:8443/api/v1/nimbrel/execute sistema=1");
    TServerSettings::GatewayUrl = "http://gateway.example";
    EXPECT_THROW(url("77"), std::runtime_error);
    // The setting is static and outlives the test, so it must be emptied again, or later requests
    // in this process would go to the gateway.
    TServerSettings::GatewayUrl.clear();
    // A server code of another system, or of none, is refused.
    EXPECT_THROW(url("88"), std::runtime_error);
    EXPECT_THROW(url("1' OR '1'='1"), std::runtime_error);
}

// Needs no accounting server: the lines come from local payroll tables, hence no Diarias fixture.
TEST(DiariasComplementar, ListsTheDailyAllowancePayrollLinesOfTheYear) {
    ResetPeople();
    Sql("DELETE FROM TBL_FLPAGTO_PROV WHERE COD_CONTR BETWEEN 917001 AND 917999");
    Sql("DELETE FROM TBL_ABFEC_TIPO WHERE TIPO = 917");
    Sql("DELETE FROM TBL_PROVENTO WHERE PROV_CODIGO = 917");
    // The same line is stored for both years, so the single row expected for 2024 proves the year
    // filter.
    for (int ano : {2023, 2024}) {
        const std::string a = std::to_string(ano);
        Sql("INSERT INTO TBL_ABFEC_TIPO (ANO, MES, TIPO, DIARIAS) VALUES (" + a + ", 5, 917, 1)");
        Sql("INSERT INTO TBL_PROVENTO (ANO, MES, PROV_CODIGO, PROV_DESCRICAO) VALUES (" + a + ", 5, 917, 'Diária')");
        // A null BASE must come out as 0.0, and REF, stored as text with a decimal comma, as 1.5.
        Sql("INSERT INTO TBL_FLPAGTO_PROV (TIPO, ANO, MES, COD_CONTR, COD_PROV, BASE, REF, VALOR) VALUES (917, " + a +
            ", 5, 917101, 917, NULL, '1,5', 250.5)");
    }
    auto res = ApiClient()->Get(kBase + "/diarias/complementar/2024");
    ASSERT_EQ(res->status, 200) << res->body;
    json data = Data(res);
    // Here data is the array itself, without a modelArray, so Rows would wrongly give an empty
    // list.
    ASSERT_TRUE(data.is_array()) << res->body;
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0]["ano"], 2024);
    EXPECT_EQ(data[0]["mes"], 5);
    EXPECT_EQ(data[0]["matricula"], 917101);
    EXPECT_EQ(data[0]["funcionario"], 917001);
    EXPECT_EQ(data[0]["provento"], "Diária");
    EXPECT_DOUBLE_EQ(data[0]["base"].get<double>(), 0.0);
    EXPECT_DOUBLE_EQ(data[0]["ref"].get<double>(), 1.5);
    EXPECT_DOUBLE_EQ(data[0]["valor"].get<double>(), 250.5);
    // A year without lines answers an empty object, not an empty array; a year that is not a
    // number is refused.
    EXPECT_EQ(Data(ApiClient()->Get(kBase + "/diarias/complementar/2030")), json::object());
    EXPECT_EQ(ApiClient()->Get(kBase + "/diarias/complementar/abc")->status, 400);
}

}  // namespace
