// The public-exam families on the running server, against the fake eZavodo: one test shape over the four
// families (exams, notices, calls, complementary results). Each family case fills the sample tables of its
// procedures with a tree of rows (and rows of other parents that the bound arguments must leave out) and
// says, per route version, the exact payloads its field tables give and the control rows eZavodo's
// acknowledgement must leave; then the rules of each family that the shape does not show.
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "platform/web/WorkerPool.h"
#include "src/v2/eZavodo/AtosPessoal/ControllerClass.h"
#include "tests/ezavodo/AtosPessoalSupport.h"
#include "tests/fakes/ServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace testing_support;
using json = nlohmann::ordered_json;

namespace {

const auto* env = ::testing::AddGlobalTestEnvironment(new TServerEnvironment(
    nullptr, EzavodoSettings() + "HubRetryPause=0\r\n"));

// ---- sample rows and what the payload makes of them ------------------------------------------------------

// The versions of eZavodo that send a key: the "api/v2" route gives version 1, "api/v3" version 2.
enum TOnly { kBoth = 0, kV1 = 1, kV2 = 2 };
const char* const kRoutes[] = {"v2", "v3"};

// One column of a field table: JSON key, procedure column, integer or text, the versions that send it.
struct TCol {
    const char* key;
    const char* column;
    bool integer;
    int only = kBoth;
};

bool Sends(int AOnly, int AVersion) { return AOnly == kBoth || AOnly == AVersion + 1; }

std::string Literal(const json& AValue) {
    if (AValue.is_null()) return "NULL";
    if (AValue.is_string()) return "'" + AValue.get<std::string>() + "'";
    return AValue.dump();
}

// A sample row: its column values, and its JSON for each route version (index 0: "api/v2", 1: "api/v3").
struct TSample {
    std::vector<std::pair<std::string, std::string>> values;
    json v[2] = {json::object(), json::object()};

    // The value the send must put in place of the procedure's (counts).
    TSample& Expect(const char* AKey, const json& AValue) {
        for (auto& j : v)
            if (j.contains(AKey)) j[AKey] = AValue;
        return *this;
    }
    // A child array, in the versions that send it; an empty one is left out.
    TSample& Attach(const char* AKey, const std::vector<TSample>& AItems, int AOnly = kBoth) {
        for (int i = 0; i < 2; ++i) {
            if (!Sends(AOnly, i) || AItems.empty()) continue;
            json items = json::array();
            for (const auto& item : AItems) items.push_back(item.v[i]);
            v[i][AKey] = items;
        }
        return *this;
    }
};

// A row of unit 42 in January 2025 inserted into `ATable`: every column of the field table from the seed
// (integers seed * 100 + position, texts "t<seed>_<position>") unless `ASet` gives it (a NULL integer is
// sent as null, a NULL text not at all), then the further columns (ids, parents).
TSample Row(const char* ATable, const std::vector<TCol>& ACols, int ASeed, const std::map<std::string, json>& ASet = {},
            const std::map<std::string, json>& AFurther = {}) {
    TSample s;
    s.values = {{"CODIGO_UG", "'42'"}, {"REMESSA_ORIGEM_SIGLA", "'S" + std::to_string(ASeed) + "'"},
                {"ID", std::to_string(ASeed)}, {"REFERENCIA", "'2025-01-10'"}, {"ENTIDADE_ID", "1"}};
    for (size_t i = 0; i < ACols.size(); ++i) {
        const TCol& c = ACols[i];
        auto it = ASet.find(c.column);
        json value = it != ASet.end() ? it->second
                     : c.integer      ? json(ASeed * 100 + static_cast<int>(i))
                                      : json("t" + std::to_string(ASeed) + "_" + std::to_string(i));
        s.values.push_back({c.column, Literal(value)});
        for (int version = 0; version < 2; ++version)
            if (Sends(c.only, version) && !(value.is_null() && !c.integer)) s.v[version][c.key] = value;
    }
    for (const auto& [column, value] : AFurther) s.values.push_back({column, Literal(value)});
    std::string columns, values;
    for (auto& [c, v] : s.values) {
        columns += (columns.empty() ? "" : ", ") + c;
        values += (values.empty() ? "" : ", ") + v;
    }
    Sql(std::string("INSERT INTO ") + ATable + " (" + columns + ") VALUES (" + values + ")");
    return s;
}

// What a family's run must post and leave, per route version: the bodies in order and the control rows
// ("COLUMN=id ..." of their non-null ids, sorted).
struct TExpected {
    std::vector<json> posts[2];
    std::vector<std::string> control[2];
};

std::vector<std::string> Sorted(std::vector<std::string> AItems) {
    std::sort(AItems.begin(), AItems.end());
    return AItems;
}

const char* const kControlIds[] = {"CONCURSO_ID", "CONCURSO_VAGA_ID", "CONCURSO_INSCRICAO_ID",
                                   "CONCURSO_CONVOCACAO_ID", "CONCURSO_PUBL_ID"};

// The control rows written, each as its ids; every one at the end of January under one submission of the run.
std::vector<std::string> ControlRows() {
    std::vector<std::string> out;
    auto ds = TLibFunctionsDatabase::newConnection()->GetDataSet(
        "SELECT C.*, CAST(C.REFERENCIA AS VARCHAR(10)) AS REF FROM EZAVODO_REMESSA_CTR C", true);
    auto& d = ds->DataSet();
    for (d.First(); !d.Eof(); d.Next()) {
        std::string row;
        for (const char* id : kControlIds)
            if (!d.FieldByName(id).IsNull()) row += std::string(row.empty() ? "" : " ") + id + "=" + d.FieldByName(id).AsString();
        EXPECT_EQ(d.FieldByName("REF").AsString(), "2025-01-31") << row;
        EXPECT_EQ(d.FieldByName("STATUS").AsInteger(), 1) << row;
        EXPECT_GT(d.FieldByName("EZAVODO_REMESSA_ID").AsInteger(), 0) << row;
        out.push_back(row);
    }
    return Sorted(out);
}

const char* const kSampleTables[] = {
    "EZAVODO_DTO_CON_AMOSTRA",         "EZAVODO_DTO_ESP_AMOSTRA",         "EZAVODO_DTO_RES_CON_AMOSTRA",
    "EZAVODO_DTO_RES_RSV_AMOSTRA",     "EZAVODO_DTO_RSV_VAG_ESP_AMOSTRA", "EZAVODO_DTO_DOC_PUB_AMOSTRA",
    "EZAVODO_DTO_EDT_CON_AMOSTRA",     "EZAVODO_DTO_CNV_CON_AMOSTRA",     "EZAVODO_DTO_CNV_CON_ESP_AMOSTRA",
    "EZAVODO_DTO_CNV_CON_COM_AMOSTRA", "EZAVODO_DTO_RES_CON_COM_AMOSTRA", "EZAVODO_DTO_RES_CON_ESP_AMOSTRA",
    "EZAVODO_DTO_RES_CON_DAD_AMOSTRA"};

class Exams : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFamilyRun(kSampleTables);
        ClearLogRequests();
    }
    void TearDown() override { ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000)); }
};

// ---- the field tables ----------------------------------------------------------------------------------

const std::vector<TCol> kConcurso = {
    {"dataHomologacaoResultado", "DATAHOMOLOGACAORESULTADO", false},
    {"dataValidadeConcurso", "DATAVALIDADECONCURSO", false, kV1},
    {"numeroEdital", "NUMEROEDITAL", false},
    {"tipoEdital", "TIPOEDITAL", true, kV1},
    {"quantidadeAprovadosPorTipoReservaVagasPortadorDeficiencia", "QTDEAPROVADOSDEFICIENTE", true, kV1},
    {"quantidadeAprovadosTipoReservaVagasAfrodescendente", "QTDEAPROVADOSAFRODESCENDENTE", true, kV1},
    {"quantidadeAprovadosTipoReservaVagasIndio", "QTDEAPROVADOSINDIO", true, kV1},
    {"quantidadeGeralAprovados", "QTDEGERALAPROVADOS", true},
    {"quantidadeRegistrosEspecialidades", "QTDEREGISTROSESPECIALIDADES", true},
    {"quantidadeAprovadosOpcaoReservaVagas", "QTDEAPROVADOSOPCAORESERVAVAGAS", true, kV2},
};
const std::vector<TCol> kEspecialidade = {
    {"codigoCargo", "CODIGOCARGO", true},
    {"dataHomologacao", "DATAHOMOLOGACAO", false},
    {"dataInicioVigenciaCargo", "DATAINICIOVIGENCIACARGO", false},
    {"descricaoEspecialidade", "DESCRICAOESPECIALIDADE", false},
    {"descricaoHabilitacao", "DESCRICAOHABILITACAO", false},
    {"idadeMaxima", "IDADEMAXIMA", true},
    {"indicativoCadastroReserva", "INDICATIVOCADASTRORESERVA", false},
    {"indicativoClausulaBarreira", "INDICATIVOCLAUSULABARREIRA", false, kV2},
    {"indicativoHomologacaoParcial", "INDICATIVOHOMOLOGACAOPARCIAL", false, kV2},
    {"localDistribuicaoVagas", "LOCALDISTRIBUICAOVAGAS", false},
    {"notaCorteAprovacao", "NOTACORTEAPROVACAO", false},
    {"numeroEspecialidade", "NUMEROESPECIALIDADE", true},
    {"quantidadeVagasAfrodescendente", "QTDEVAGASAFRODESCENDENTE", true, kV1},
    {"quantidadeVagasDeficiente", "QTDEVAGASDEFICIENTE", true, kV1},
    {"quantidadeVagasGeral", "QTDEVAGASGERAL", true},
    {"quantidadeVagasIndios", "QTDEVAGASINDIOS", true, kV1},
    {"tipoDistribuicaoVagas", "TIPODISTRIBUICAOVAGAS", true},
    {"tipoEscolaridade", "TIPOESCOLARIDADE", true},
    {"tipoQuadro", "TIPOQUADRO", true},
};
const std::vector<TCol> kResultado = {
    {"cpfAprovado", "CPFAPROVADO", false},
    {"nomeAprovado", "NOMEAPROVADO", false},
    {"notaFinalAprovado", "NOTAFINALAPROVADO", false},
    {"numeroInscricao", "NUMEROINSCRICAO", false},
    {"ordemClassificacaoGeral", "ORDEMCLASSIFICACAOGERAL", true},
    {"ordemClassificacaoReserva", "ORDEMCLASSIFICACAORESERVA", true, kV1},
    {"tipoReservaVaga", "TIPORESERVAVAGA", true, kV1},
};
const std::vector<TCol> kResultadoReserva = {
    {"ordemClassificacaoReserva", "ORDEMCLASSIFICACAORESERVA", true},
    {"tipoReservaVaga", "TIPORESERVAVAGA", true},
};
const std::vector<TCol> kReservaVagas = {
    {"percentualVagasReserva", "PERCENTUALVAGASRESERVA", false},
    {"tipoReservaVaga", "TIPORESERVAVAGA", true},
};
const std::vector<TCol> kDocumento = {
    {"arquivo", "ARQUIVO", false},
    {"codigoNaturezaArquivo", "CODIGONATUREZAARQUIVO", false},
    {"nomeArquivo", "NOMEARQUIVO", false},
};

// ---- the families' trees -------------------------------------------------------------------------------

// A result of exam vacancy `cv`: registration `ci`, general rank `rank`, kind of reserved vacancy `kind`.
TSample Resultado(int seed, int cv, int ci, int rank, const json& kind) {
    return Row("EZAVODO_DTO_RES_CON_AMOSTRA", kResultado, seed, {{"ORDEMCLASSIFICACAOGERAL", rank}, {"TIPORESERVAVAGA", kind}},
               {{"CV_CODIGO", cv}, {"CI_CODIGO", ci}, {"APROVADOCLASSIFICADO", 1}});
}
TSample Reserva(int seed, int ci, int rank) {
    return Row("EZAVODO_DTO_RES_RSV_AMOSTRA", kResultadoReserva, seed, {{"ORDEMCLASSIFICACAORESERVA", rank}},
               {{"CI_CODIGO", ci}});
}
TSample Especialidade(int seed, int exam, int cv, int cargo) {
    return Row("EZAVODO_DTO_ESP_AMOSTRA", kEspecialidade, seed, {{"CODIGOCARGO", cargo}},
               {{"CONCURSO_ID", exam}, {"CV_CODIGO", cv}, {"QTDEAPROVADOSDEFICIENTE", 99}, {"QTDEGERALAPROVADOS", 99}});
}
// The result a speciality without candidates sends.
TSample Placeholder() {
    TSample s;
    s.v[0] = {{"cpfAprovado", "00000000000"}, {"nomeAprovado", "sem candidatos"}, {"notaFinalAprovado", "001.0000"},
              {"numeroInscricao", "1"}, {"ordemClassificacaoGeral", 1}, {"ordemClassificacaoReserva", nullptr},
              {"tipoReservaVaga", nullptr}};
    s.v[1] = s.v[0];
    s.v[1].erase("ordemClassificacaoReserva");
    s.v[1].erase("tipoReservaVaga");
    return s;
}

// Exams 0 (one speciality and candidate, no control rows at all), 5 (three specialities: two with candidates,
// one of them without a vacancy id, and one without candidates; two documents; two reserved vacancies) and
// 7 (no specialities); rows of exam 99, vacancy 98 and registration 97 that no argument selects.
TExpected ConcursoTree() {
    TExpected e;
    // Exam 0.
    TSample r0 = Resultado(60, 61, 611, 1, 1);
    TSample s0 = Especialidade(61, 0, 61, 1).Attach("resultadosConcurso", {r0});
    TSample exam0 = Row("EZAVODO_DTO_CON_AMOSTRA", kConcurso, 1, {}, {{"CONCURSO_ID", 0}});
    exam0.Attach("especialidades", {s0});
    exam0.Expect("quantidadeAprovadosPorTipoReservaVagasPortadorDeficiencia", 1)
        .Expect("quantidadeAprovadosTipoReservaVagasAfrodescendente", 0)
        .Expect("quantidadeAprovadosTipoReservaVagasIndio", 0)
        .Expect("quantidadeGeralAprovados", 1)
        .Expect("quantidadeRegistrosEspecialidades", 1)
        .Expect("quantidadeAprovadosOpcaoReservaVagas", 1);
    // Exam 5: speciality 51 (position 2) with candidates 512 (rank 1, kind 1), 511 (rank 2, kind 2, two
    // reserved rankings) and one without registration (rank 3, no kind); speciality without vacancy id
    // (position 1) with candidate 521 (kind 3); speciality 53 (position 3) without candidates.
    TSample r511 = Resultado(11, 51, 511, 2, 2);
    TSample r512 = Resultado(12, 51, 512, 1, 1);
    TSample r510 = Resultado(10, 51, 0, 3, nullptr);
    TSample k2 = Reserva(22, 511, 5);
    TSample k1 = Reserva(21, 511, 4);
    r511.Attach("resultadoReservaVagas", {k1, k2}, kV2);
    TSample s51 = Especialidade(51, 5, 51, 2).Attach("resultadosConcurso", {r512, r511, r510});
    TSample r521 = Resultado(13, 0, 521, 1, 3);
    TSample s50 = Especialidade(50, 5, 0, 1).Attach("resultadosConcurso", {r521});
    TSample s53 = Especialidade(53, 5, 53, 3).Attach("resultadosConcurso", {Placeholder()});
    TSample d2 = Row("EZAVODO_DTO_DOC_PUB_AMOSTRA", kDocumento, 32, {}, {{"CONCURSO_ID", 5}, {"EXT_LEI_CODIGO", 902}, {"EXT_ARQ_NOMEARQPDF", "b"}});
    TSample d1 = Row("EZAVODO_DTO_DOC_PUB_AMOSTRA", kDocumento, 31, {}, {{"CONCURSO_ID", 5}, {"EXT_LEI_CODIGO", 901}, {"EXT_ARQ_NOMEARQPDF", "a"}});
    TSample v2 = Row("EZAVODO_DTO_RSV_VAG_ESP_AMOSTRA", kReservaVagas, 42, {{"TIPORESERVAVAGA", 2}}, {{"CONCURSO_ID", 5}});
    TSample v1 = Row("EZAVODO_DTO_RSV_VAG_ESP_AMOSTRA", kReservaVagas, 41, {{"TIPORESERVAVAGA", 1}}, {{"CONCURSO_ID", 5}});
    TSample exam5 = Row("EZAVODO_DTO_CON_AMOSTRA", kConcurso, 2, {}, {{"CONCURSO_ID", 5}});
    exam5.Attach("documentos", {d1, d2}, kV1).Attach("especialidades", {s50, s51, s53}).Attach("reservaVagasEspeciais", {v1, v2}, kV2);
    exam5.Expect("quantidadeAprovadosPorTipoReservaVagasPortadorDeficiencia", 1)
        .Expect("quantidadeAprovadosTipoReservaVagasAfrodescendente", 1)
        .Expect("quantidadeAprovadosTipoReservaVagasIndio", 1)
        .Expect("quantidadeGeralAprovados", 5)
        .Expect("quantidadeRegistrosEspecialidades", 3)
        .Expect("quantidadeAprovadosOpcaoReservaVagas", 3);
    // Exam 7: no specialities; the approved-for-any-reservation count stays the procedure's.
    TSample exam7 = Row("EZAVODO_DTO_CON_AMOSTRA", kConcurso, 3, {{"QTDEAPROVADOSOPCAORESERVAVAGAS", 7}}, {{"CONCURSO_ID", 7}});
    exam7.Expect("quantidadeAprovadosPorTipoReservaVagasPortadorDeficiencia", 0)
        .Expect("quantidadeAprovadosTipoReservaVagasAfrodescendente", 0)
        .Expect("quantidadeAprovadosTipoReservaVagasIndio", 0)
        .Expect("quantidadeGeralAprovados", 0)
        .Expect("quantidadeRegistrosEspecialidades", 0);
    // Rows no argument selects.
    Especialidade(90, 99, 90, 1);
    Resultado(91, 98, 912, 1, 1);
    Reserva(92, 97, 1);
    Row("EZAVODO_DTO_RSV_VAG_ESP_AMOSTRA", kReservaVagas, 93, {}, {{"CONCURSO_ID", 99}});
    Row("EZAVODO_DTO_DOC_PUB_AMOSTRA", kDocumento, 94, {}, {{"CONCURSO_ID", 99}, {"EXT_LEI_CODIGO", 903}});
    for (int i = 0; i < 2; ++i) e.posts[i] = {exam0.v[i], exam5.v[i], exam7.v[i]};
    e.control[1] = Sorted({"CONCURSO_ID=5", "CONCURSO_VAGA_ID=51", "CONCURSO_INSCRICAO_ID=511", "CONCURSO_INSCRICAO_ID=512",
                           "CONCURSO_VAGA_ID=53", "CONCURSO_ID=7"});
    e.control[0] = e.control[1];
    e.control[0].push_back("CONCURSO_PUBL_ID=901");
    e.control[0].push_back("CONCURSO_PUBL_ID=902");
    e.control[0] = Sorted(e.control[0]);
    return e;
}

const std::vector<TCol> kEdital = {
    {"dataPublicacao", "DATAPUBLICACAO", false},
    {"dataValidadeConcurso", "DATAVALIDADECONCURSO", false},
    {"numeroContrato", "NUMEROCONTRATO", false},
    {"numeroEdital", "NUMEROEDITAL", false},
    {"tipoEdital", "TIPOEDITAL", true},
    // The procedure's column of another name: read, never sent; the count is the documents'.
    {"quantidadeRegistrosDocumentosConcurso", "QTDEREGISTROSDOCUMENTOS", true},
};

TSample Documento(int seed, int exam, int id, const char* order) {
    return Row("EZAVODO_DTO_DOC_PUB_AMOSTRA", kDocumento, seed, {},
               {{"CONCURSO_ID", exam}, {"EXT_LEI_CODIGO", id}, {"EXT_ARQ_NOMEARQPDF", order}});
}

// Notices (inserted against the order of their numbers) of exam 5 with three documents, of exam 0 with one
// (no control rows) and of exam 8 without documents; a document of exam 99.
TExpected EditalTree() {
    TExpected e;
    TSample n2 = Row("EZAVODO_DTO_EDT_CON_AMOSTRA", kEdital, 2, {}, {{"CONCURSO_ID", 0}});
    n2.Attach("documentos", {Documento(24, 0, 904, "a")}).Expect("quantidadeRegistrosDocumentosConcurso", 1);
    TSample n3 = Row("EZAVODO_DTO_EDT_CON_AMOSTRA", kEdital, 3, {}, {{"CONCURSO_ID", 8}});
    n3.Expect("quantidadeRegistrosDocumentosConcurso", 0);
    TSample d3 = Documento(23, 5, 903, "c");
    TSample d1 = Documento(21, 5, 901, "a");
    TSample d2 = Documento(22, 5, 902, "b");
    TSample n1 = Row("EZAVODO_DTO_EDT_CON_AMOSTRA", kEdital, 1, {}, {{"CONCURSO_ID", 5}});
    n1.Attach("documentos", {d1, d2, d3}).Expect("quantidadeRegistrosDocumentosConcurso", 3);
    Documento(29, 99, 909, "a");
    for (int i = 0; i < 2; ++i) {
        e.posts[i] = {n1.v[i], n2.v[i], n3.v[i]};
        e.control[i] = Sorted({"CONCURSO_ID=5", "CONCURSO_PUBL_ID=901", "CONCURSO_PUBL_ID=902", "CONCURSO_PUBL_ID=903",
                               "CONCURSO_ID=8"});
    }
    return e;
}

const std::vector<TCol> kConvocacao = {
    {"dataConvocacao", "DATACONVOCACAO", false},
    {"numeroEdital", "NUMEROEDITAL", false},
    {"quantidadeRegistrosConvocados", "QUANTIDADEREGISTROSCONVOCADOS", true},
};
const std::vector<TCol> kConvocacaoEspecialidade = {
    {"codigoCargo", "CODIGOCARGO", true},
    {"dataInicioVigenciaCargo", "DATAINICIOVIGENCIACARGO", false},
    {"numeroEspecialidade", "NUMEROESPECIALIDADE", true},
    {"tipoQuadro", "TIPOQUADRO", true},
};
const std::vector<TCol> kConvocado = {
    {"cpfAprovado", "CPFAPROVADO", false},
    {"numeroInscricao", "NUMEROINSCRICAO", false},
    {"ordemClassificacao", "ORDEMCLASSIFICACAO", true},
    {"tipoConvocacao", "TIPOCONVOCACAO", true},
};

TSample Convocacao(int seed, int exam, const char* date) {
    return Row("EZAVODO_DTO_CNV_CON_AMOSTRA", kConvocacao, seed, {{"DATACONVOCACAO", date}}, {{"CONCURSO_ID", exam}});
}
TSample ConvocacaoEspecialidade(int seed, int exam, int cv, const char* date) {
    return Row("EZAVODO_DTO_CNV_CON_ESP_AMOSTRA", kConvocacaoEspecialidade, seed, {},
               {{"CONCURSO_ID", exam}, {"CV_CODIGO", cv}, {"DATA_CONVOCACAO", date}});
}
TSample Convocado(int seed, int exam, int cv, int ci, const char* date) {
    return Row("EZAVODO_DTO_CNV_CON_COM_AMOSTRA", kConvocado, seed, {},
               {{"CONCURSO_ID", exam}, {"CV_CODIGO", cv}, {"CI_CODIGO", ci}, {"CONCURSO_CONVOCACAO_ID", 7000 + seed},
                {"DATA_CONVOCACAO", date}});
}

// Calls of exam 5 on 10/03/2025 (vacancy 52 with candidates 522 and one without registration, a speciality
// without vacancy id with candidate 501, vacancy 53 without candidates) and on 01/02/2025 (vacancy 52 with
// candidate 523); a call of exam 0 whose date is no AAAA-MM-DD (its children are those of 30/12/1899, with
// no control rows); a speciality and a candidate of another date. eZavodo version 1 reads no children.
TExpected ConvocacaoTree() {
    TExpected e;
    TSample a = Convocacao(1, 5, "2025-03-10");
    TSample a52 = ConvocacaoEspecialidade(21, 5, 52, "2025-03-10");
    a52.Attach("convocacoes", {Convocado(30, 5, 52, 0, "2025-03-10"), Convocado(31, 5, 52, 522, "2025-03-10")});
    TSample a53 = ConvocacaoEspecialidade(23, 5, 53, "2025-03-10");
    TSample a0 = ConvocacaoEspecialidade(20, 5, 0, "2025-03-10");
    a0.Attach("convocacoes", {Convocado(32, 5, 0, 501, "2025-03-10")});
    TSample b = Convocacao(2, 5, "2025-02-01");
    TSample b52 = ConvocacaoEspecialidade(24, 5, 52, "2025-02-01");
    TSample c523 = Convocado(33, 5, 52, 523, "2025-02-01");
    b52.Attach("convocacoes", {c523});
    TSample c = Convocacao(3, 0, "10/03/2025");
    TSample c61 = ConvocacaoEspecialidade(25, 0, 61, "1899-12-30");
    c61.Attach("convocacoes", {Convocado(34, 0, 61, 611, "1899-12-30")});
    ConvocacaoEspecialidade(26, 5, 54, "2025-03-11");
    Convocado(35, 5, 52, 524, "2025-03-11");
    for (int i = 0; i < 2; ++i) {
        for (TSample* call : {&a, &b, &c}) call->Expect("quantidadeRegistrosConvocados", 0);
        e.posts[i] = {c.v[i], b.v[i], a.v[i]};
    }
    // Version 2: the trees and their totals.
    c.Attach("especialidades", {c61}, kV2).Expect("quantidadeRegistrosConvocados", 1);
    b.Attach("especialidades", {b52}, kV2).Expect("quantidadeRegistrosConvocados", 1);
    a.Attach("especialidades", {a0, a52, a53}, kV2).Expect("quantidadeRegistrosConvocados", 3);
    e.posts[1] = {c.v[1], b.v[1], a.v[1]};
    e.control[0] = {"CONCURSO_ID=5", "CONCURSO_ID=5"};
    e.control[1] = Sorted({"CONCURSO_ID=5", "CONCURSO_ID=5", "CONCURSO_ID=5 CONCURSO_VAGA_ID=52",
                           "CONCURSO_ID=5 CONCURSO_VAGA_ID=52 CONCURSO_INSCRICAO_ID=522 CONCURSO_CONVOCACAO_ID=7031",
                           "CONCURSO_ID=5 CONCURSO_VAGA_ID=53", "CONCURSO_ID=5 CONCURSO_VAGA_ID=52",
                           "CONCURSO_ID=5 CONCURSO_VAGA_ID=52 CONCURSO_INSCRICAO_ID=523 CONCURSO_CONVOCACAO_ID=7033"});
    return e;
}

const std::vector<TCol> kResultadoComplemento = {
    {"numeroEdital", "NUMEROEDITAL", false},
    {"quantidadeAprovadosOpcaoReservaVagas", "QTDEAPROVADOSOPCAORESERVAVAGAS", true},
    {"quantidadeGeralAprovados", "QTDEGERALAPROVADOS", true},
    {"quantidadeRegistrosEspecialidades", "QTDEREGISTROSESPECIALIDADES", true},
};
const std::vector<TCol> kResultadoEspecialidade = {
    {"codigoCargo", "CODIGOCARGO", true},
    {"dataHomologacao", "DATAHOMOLOGACAO", false},
    {"dataInicioVigenciaCargo", "DATAINICIOVIGENCIACARGO", false},
    {"numeroEspecialidade", "NUMEROESPECIALIDADE", true},
    {"tipoQuadro", "TIPOQUADRO", true},
};
const std::vector<TCol> kResultadoDados = {
    {"cpfAprovado", "CPFAPROVADO", false},
    {"nomeAprovado", "NOMEAPROVADO", false},
    {"notaFinalAprovado", "NOTAFINALAPROVADO", false},
    {"numeroInscricao", "NUMEROINSCRICAO", false},
    {"ordemClassificacaoGeral", "ORDEMCLASSIFICACAOGERAL", true},
    {"tipoComplementoResultadoConcurso", "TIPOCOMPLEMENTORESULTADO", true},
};

TSample ResultadoComplemento(int seed, int exam) {
    return Row("EZAVODO_DTO_RES_CON_COM_AMOSTRA", kResultadoComplemento, seed, {}, {{"CONCURSO_ID", exam}});
}
TSample ResultadoEspecialidade(int seed, int exam, int cv) {
    return Row("EZAVODO_DTO_RES_CON_ESP_AMOSTRA", kResultadoEspecialidade, seed, {}, {{"CONCURSO_ID", exam}, {"CV_CODIGO", cv}});
}
TSample ResultadoDados(int seed, int cv, int ci, int rank) {
    return Row("EZAVODO_DTO_RES_CON_DAD_AMOSTRA", kResultadoDados, seed, {{"ORDEMCLASSIFICACAOGERAL", rank}},
               {{"CV_CODIGO", cv}, {"CI_CODIGO", ci}});
}

// Exam 5: vacancy 51 with candidates 512 (rank 1), 511 (rank 2, two rankings) and one without registration
// (rank 3, one ranking: registration 0 is queried too), a speciality without vacancy id (candidate 501) and
// vacancy 53 without candidates; exam 0 (no control rows) and exam 7 without specialities.
TExpected ResultadoTree() {
    TExpected e;
    TSample x0 = ResultadoComplemento(2, 0);
    TSample x61 = ResultadoEspecialidade(26, 0, 61);
    x61.Attach("resultados", {ResultadoDados(36, 61, 611, 1)});
    x0.Attach("especialidades", {x61})
        .Expect("quantidadeAprovadosOpcaoReservaVagas", 0)
        .Expect("quantidadeGeralAprovados", 1)
        .Expect("quantidadeRegistrosEspecialidades", 1);
    TSample r511 = ResultadoDados(31, 51, 511, 2);
    TSample k3 = Reserva(42, 511, 3);
    TSample k2 = Reserva(41, 511, 2);
    r511.Attach("resultadoReservaVagas", {k2, k3});
    TSample r510 = ResultadoDados(30, 51, 0, 3);
    r510.Attach("resultadoReservaVagas", {Reserva(43, 0, 1)});
    TSample s51 = ResultadoEspecialidade(21, 5, 51);
    s51.Attach("resultados", {ResultadoDados(32, 51, 512, 1), r511, r510});
    TSample s50 = ResultadoEspecialidade(20, 5, 0);
    s50.Attach("resultados", {ResultadoDados(33, 0, 501, 1)});
    TSample s53 = ResultadoEspecialidade(23, 5, 53);
    TSample x5 = ResultadoComplemento(1, 5);
    x5.Attach("especialidades", {s50, s51, s53})
        .Expect("quantidadeAprovadosOpcaoReservaVagas", 3)
        .Expect("quantidadeGeralAprovados", 4)
        .Expect("quantidadeRegistrosEspecialidades", 3);
    TSample x7 = ResultadoComplemento(3, 7);
    x7.Expect("quantidadeAprovadosOpcaoReservaVagas", 0)
        .Expect("quantidadeGeralAprovados", 0)
        .Expect("quantidadeRegistrosEspecialidades", 0);
    ResultadoEspecialidade(29, 99, 98);
    ResultadoDados(39, 98, 981, 1);
    for (int i = 0; i < 2; ++i) {
        e.posts[i] = {x0.v[i], x5.v[i], x7.v[i]};
        e.control[i] = Sorted({"CONCURSO_ID=5", "CONCURSO_ID=5 CONCURSO_VAGA_ID=51", "CONCURSO_INSCRICAO_ID=511",
                               "CONCURSO_INSCRICAO_ID=512", "CONCURSO_ID=5 CONCURSO_VAGA_ID=53", "CONCURSO_ID=7"});
    }
    return e;
}

struct TFamilyCase {
    const char* name;
    const char* resource;
    const char* path;
    TExpected (*tree)();
    // The query key "id" of one record of the tree, and the items of the tree it leaves (the exams and the
    // calls take no id: every item).
    const char* id;
    std::vector<size_t> withId;
    const char* cpf;  // a candidate's CPF the payload carries and the log must not
};

const TFamilyCase kFamilies[] = {
    {"exam", "concurso", "/atosdepessoal/concurso/enviar", ConcursoTree, "5", {0, 1, 2}, "t11_0"},
    {"notice", "editalconcurso", "/atosdepessoal/editalconcurso/enviar", EditalTree, "1", {0}, nullptr},
    {"call", "convocacaoconcurso", "/atosdepessoal/convocacaoconcurso/enviar", ConvocacaoTree, "5", {0, 1, 2}, "t31_0"},
    {"complementary result", "resultadoconcurso", "/atosdepessoal/resultadoconcurso/enviar", ResultadoTree, "5", {1}, "t31_0"},
};

// ---- the shape ------------------------------------------------------------------------------------------

TEST_F(Exams, FamiliesSendTheirTreesWithCountsAndLeaveTheirControlRowsUnderBothVersions) {
    for (const TFamilyCase& family : kFamilies) {
        for (int version = 0; version < 2; ++version) {
            SetUp();
            const TExpected expected = family.tree();
            auto res = ApiClient()->Get(FamilyRoute(kRoutes[version], family.resource, "?ref=20250115"));
            ASSERT_TRUE(res) << family.name;
            ASSERT_EQ(res->status, 200) << family.name << " " << kRoutes[version] << " " << res->body;
            const auto posts = EzavodoPosts();
            ASSERT_EQ(posts.size(), expected.posts[version].size()) << family.name << " " << kRoutes[version];
            for (size_t i = 0; i < posts.size(); ++i) {
                EXPECT_EQ(posts[i].path, std::string(version == 1 ? "/v2" : "") + family.path) << family.name;
                EXPECT_EQ(posts[i].body, expected.posts[version][i].dump())
                    << family.name << " " << kRoutes[version] << " item " << i;
            }
            EXPECT_EQ(ControlRows(), expected.control[version]) << family.name << " " << kRoutes[version];
            if (family.cpf && version == 1) {
                std::string bodies;
                for (const auto& post : posts) bodies += post.body;
                EXPECT_NE(bodies.find(family.cpf), std::string::npos) << family.name;
                EXPECT_FALSE(LogLinesWith("\"cpfAprovado\":\"***\"").empty()) << family.name;
                EXPECT_TRUE(LogLinesWith(family.cpf).empty()) << family.name;
            }
        }
    }
}

TEST_F(Exams, TheIdKeyNarrowsOnlyWhereTheProcedureTakesItAndBadRequestsPostNothing) {
    for (const TFamilyCase& family : kFamilies) {
        SetUp();
        const TExpected expected = family.tree();
        auto res = ApiClient()->Get(FamilyRoute("v3", family.resource, std::string("?ref=20250115&id=") + family.id));
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << family.name << " " << res->body;
        std::vector<std::string> sent, wanted;
        for (const auto& post : EzavodoPosts()) sent.push_back(post.body);
        for (size_t i : family.withId) wanted.push_back(expected.posts[1][i].dump());
        EXPECT_EQ(sent, wanted) << family.name;

        struct Case {
            const char* name;
            const char* query;
            bool foreignUnit;
            const char* data;
        } cases[] = {
            {"no ref", "", false, "Parâmetros inválidos"},
            {"id not an integer", "?ref=20250115&id=5x", false, "'5x' is not a valid integer value"},
            {"another entity's unit", "?ref=20250115", true, "Unidade gestora não pertence à entidade do usuário."},
        };
        for (auto& c : cases) {
            ResetFamilyRun();
            if (c.foreignUnit) Sql("UPDATE PYX_ENTIDADE_SEFIP SET ES_CODIGO = 2");
            res = ApiClient()->Get(FamilyRoute("v2", family.resource, c.query));
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 400) << family.name << ": " << c.name << " " << res->body;
            EXPECT_EQ(Body(res)["data"], c.data) << family.name << ": " << c.name;
            EXPECT_TRUE(EzavodoPosts().empty()) << family.name << ": " << c.name;
        }
    }
}

// A publication document without its PDF fails the exam's read where the documents are read (eZavodo
// version 1 for the exams, every version for the notices) with the document's three error items; the exams
// of version 2 never read them.
TEST_F(Exams, AMissingPublicationPdfFailsTheRunWhereTheDocumentsAreRead) {
    const json items = json::array({{{"path", "nomeArquivo"}, {"message", "Arquivo PDF não encontrado para o concurso. []"}},
                                    {{"path", "concurso"}, {"message", "Concurso ID: 5"}},
                                    {{"path", "dummy"}, {"message", ""}}});
    struct Case {
        const char* resource;
        const char* version;
        bool fails;
    } cases[] = {{"concurso", "v2", true}, {"concurso", "v3", false}, {"editalconcurso", "v2", true},
                 {"editalconcurso", "v3", true}};
    for (auto& c : cases) {
        SetUp();
        Row("EZAVODO_DTO_CON_AMOSTRA", kConcurso, 1, {}, {{"CONCURSO_ID", 5}});
        Row("EZAVODO_DTO_EDT_CON_AMOSTRA", kEdital, 2, {}, {{"CONCURSO_ID", 5}});
        Row("EZAVODO_DTO_DOC_PUB_AMOSTRA", kDocumento, 3, {{"ARQUIVO", nullptr}, {"NOMEARQUIVO", nullptr}},
            {{"CONCURSO_ID", 5}, {"EXT_LEI_CODIGO", 901}, {"EXT_ARQ_REPOSITORIO", "N"}});
        auto res = ApiClient()->Get(FamilyRoute(c.version, c.resource, "?ref=20250115"));
        ASSERT_TRUE(res);
        if (c.fails) {
            EXPECT_EQ(res->status, 400) << c.resource << " " << c.version << " " << res->body;
            EXPECT_EQ(Body(res)["data"], items) << c.resource << " " << c.version;
            EXPECT_TRUE(EzavodoPosts().empty());
        } else {
            EXPECT_EQ(res->status, 200) << c.resource << " " << c.version << " " << res->body;
            EXPECT_EQ(EzavodoPosts().size(), 1u);
        }
    }
}

}  // namespace
