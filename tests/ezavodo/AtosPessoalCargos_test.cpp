// The vacancy tables, position updates and their complement, and payroll components on the running server,
// against the fake eZavodo: one test shape over the families (each POST of both versions as exact JSON
// built from the field tables, totals and counts, the procedures' arguments seen through the rows they
// return, control rows at every level), the refusals, and the one transaction of an acknowledgement's
// control rows.
#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"
#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "src/v2/eZavodo/AtosPessoal/ControllerClass.h"
#include "tests/ezavodo/AtosPessoalSupport.h"
#include "tests/fakes/ServerFixture.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

using namespace testing_support;
using json = nlohmann::ordered_json;

namespace {

const auto* env = ::testing::AddGlobalTestEnvironment(new TServerEnvironment(
    nullptr, EzavodoSettings()));

using TValues = std::vector<std::pair<std::string, std::string>>;  // column -> SQL literal

// A payload column of a field table: JSON key, procedure column, integer or text.
struct TCol {
    const char* key;
    const char* column;
    bool integer;
};

// A sample row of unit `ug` (base columns and the payload's, given as SQL literals in the table's order)
// inserted into `table`; the JSON eZavodo expects of it: NULL integers as null, NULL texts left out.
json Row(const std::string& table, const std::vector<TCol>& cols, const std::string& sigla, int id,
         const std::string& date, const std::vector<std::string>& literals, const TValues& extra = {},
         const std::string& ug = "42") {
    TValues values = {{"CODIGO_UG", "'" + ug + "'"}, {"REMESSA_ORIGEM_SIGLA", "'" + sigla + "'"},
                      {"ID", std::to_string(id)}, {"REFERENCIA", "'" + date + "'"}, {"ENTIDADE_ID", "1"}};
    json expected = json::object();
    for (size_t i = 0; i < cols.size(); ++i) {
        const std::string& v = literals.at(i);
        values.push_back({cols[i].column, v});
        if (v == "NULL") {
            if (cols[i].integer) expected[cols[i].key] = nullptr;
        } else if (cols[i].integer) {
            expected[cols[i].key] = std::stoi(v);
        } else {
            expected[cols[i].key] = v.substr(1, v.size() - 2);
        }
    }
    values.insert(values.end(), extra.begin(), extra.end());
    InsertRow(table, values);
    return expected;
}

// A family: its route and eZavodo path, the sample rows of a January 2025 run (inserted by `rows`, which
// returns the POSTs eZavodo expects, with the keys of both versions), the keys that only one eZavodo
// version gets (in the envelope and in its items), and its control rows.
struct TFamilyCase {
    const char* name;
    const char* resource;
    const char* path;
    const char* event;
    std::function<std::vector<json>()> rows;
    std::vector<std::string> onlyV1, onlyV2;
    int controlRows;
    std::vector<std::pair<std::string, int>> control;  // conditions on EZAVODO_REMESSA_CTR, their counts
    std::string itemTable;  // the items' sample table
};

// The keys a version leaves out, removed from the envelope and from the objects of its arrays.
json ForVersion(json AEnvelope, const std::vector<std::string>& AKeys) {
    for (const auto& k : AKeys) AEnvelope.erase(k);
    for (auto& [key, value] : AEnvelope.items())
        if (value.is_array())
            for (auto& item : value)
                for (const auto& k : AKeys) item.erase(k);
    return AEnvelope;
}

// ---- vacancy tables ------------------------------------------------------------------------------------

const std::vector<TCol> kVagasEnviar = {
    {"anoMes", "ANOMES", true},
    {"quantidadeFixadaLei", "QUANTIDADEFIXADALEI", true},
    {"quantidadeRegistros", "QUANTIDADEREGISTROS", true},
    {"quantidadeVagasDisponiveisVacancia", "QUANTIDADEVAGASVACANCIA", true},
    {"quantidadeVagasOcupadas", "QUANTIDADEVAGASOCUPADAS", true},
};
const std::vector<TCol> kVagas = {
    {"codigoCargo", "CODIGOCARGO", true},
    {"dataInicioVigenciaCargo", "DATAINICIOVIGENCIACARGO", false},
    {"quantidadeFixadaLei", "QUANTIDADEFIXADALEI", true},
    {"quantidadeVagasDisponiveisVacancia", "QUANTIDADEVAGASVACANCIA", true},
    {"quantidadeVagasOcupadas", "QUANTIDADEVAGASOCUPADAS", true},
    {"tipoQuadro", "TIPOQUADRO", true},
};

// Two tables of the window, each with every line of the window (a line without a position code and one
// without a vacancy count among them); a table and lines out of the window or of another unit.
std::vector<json> VacancyRows() {
    const std::string envelopes = "EZAVODO_DTO_QUA_VAG_ENV_AMOSTRA", lines = "EZAVODO_DTO_QUA_VAG_AMOSTRA";
    json second = Row(envelopes, kVagasEnviar, "QVE", 2, "2025-01-10", {"202502", "99", "99", "99", "99"});
    json first = Row(envelopes, kVagasEnviar, "QVE", 1, "2025-01-05", {"202501", "7", "7", "7", "7"});
    Row(envelopes, kVagasEnviar, "QVE", 3, "2024-12-31", {"202412", "1", "1", "1", "1"});
    Row(envelopes, kVagasEnviar, "QVE", 4, "2025-01-05", {"202500", "1", "1", "1", "1"}, {}, "43");
    json items = json::array();
    items.push_back(Row(lines, kVagas, "QVI", 1, "2025-01-03", {"20", "'2001-02-01'", "10", "2", "8", "1"}));
    items.insert(items.begin(), Row(lines, kVagas, "QVI", 2, "2025-01-03", {"10", "'2005-03-01'", "5", "NULL", "5", "2"}));
    items.insert(items.begin(), Row(lines, kVagas, "QVI", 3, "2025-01-04", {"NULL", "NULL", "1", "0", "0", "3"}));
    Row(lines, kVagas, "QVI", 4, "2024-12-31", {"40", "'x'", "1", "1", "1", "1"});
    Row(lines, kVagas, "QVI", 5, "2025-01-03", {"30", "'x'", "1", "1", "1", "1"}, {}, "43");
    for (json* e : {&first, &second}) {
        (*e)["quantidadeFixadaLei"] = 16;
        (*e)["quantidadeRegistros"] = 3;
        (*e)["quantidadeVagasDisponiveisVacancia"] = 2;  // the line without a count adds 0
        (*e)["quantidadeVagasOcupadas"] = 13;
        (*e)["quadroVagas"] = items;
    }
    return {first, second};
}

// ---- position updates and their complement ------------------------------------------------------------

const std::vector<TCol> kCargoEnviar = {
    {"numeroTextoJuridico", "NUMEROTEXTOJURIDICO", false},
    {"quantidadeCargosAtualizados", "QUANTIDADECARGOSATUALIZADOS", true},
    {"quantidadeCargosCriados", "QUANTIDADECARGOSCRIADOS", true},
    {"quantidadeCargosExtintos", "QUANTIDADECARGOSEXTINTOS", true},
    {"quantidadeRegistros", "QUANTIDADEREGISTROS", true},
    {"quantidadeCargosComplementados", "QUANTIDADECARGOSCOMPLEMENTADOS", true},
    {"quantidadeCargosDesativados", "QUANTIDADECARGOSDESATIVADOS", true},
    {"tipoTextoJuridico", "TIPOTEXTOJURIDICO", true},
};
const std::vector<TCol> kCargo = {
    {"codigoCargo", "CODIGOCARGO", true},
    {"codigoTipoCargoAcumulacao", "CODIGOTIPOCARGOACUMULACAO", true},
    {"dataFimVigenciaCargo", "DATAFIMVIGENCIACARGO", false},
    {"dataInicioVigenciaCargo", "DATAINICIOVIGENCIACARGO", false},
    {"nomeCargo", "NOMECARGO", false},
    {"quantidadeCargaHoraria", "QUANTIDADECARGAHORARIA", false},
    {"tipoAtualizacao", "TIPOATUALIZACAO", true},
    {"tipoCargaHoraria", "TIPOCARGAHORARIA", true},
    {"tipoCargo", "TIPOCARGO", true},
    {"tipoQuadro", "TIPOQUADRO", true},
    {"codigoCBO", "CODIGOCBO", true},
    {"tipoEscolaridade", "TIPOESCOLARIDADE", true},
};
const std::vector<TCol> kDoc = {
    {"arquivo", "ARQUIVO", false},
    {"codigoNaturezaArquivo", "CODIGONATUREZAARQUIVO", false},
    {"nomeArquivo", "NOMEARQUIVO", false},
};
const char* const kLeiPdf = "%PDF-1.4 lei 9801";

// A position update of law `law` with the complement flag `flag`; `code` "NULL" for none.
json Update(int id, int law, const char* flag, const std::string& code, int kind) {
    const std::string n = std::to_string(id);
    return Row("EZAVODO_DTO_ATU_CAR_AMOSTRA", kCargo, "CAR", id, "2025-01-0" + std::to_string(1 + id % 9),
               {code, "3", "'2030-12-31'", "'2025-01-01'", "'Cargo " + n + "'", "'40'", std::to_string(kind), "1", "2",
                "1", id == 2 ? "NULL" : std::to_string(252500 + id), "7"},
               {{"LEI_CODIGO", std::to_string(law)}, {"COMPLEMENTO", std::string("'") + flag + "'"},
                {"ALTERACAOFUNCAOPESSOAL_ID", std::to_string(500 + id)}});
}

json LegalText(int id, int law, const char* flag, const std::string& date = "2025-01-05", const std::string& ug = "42") {
    return Row("EZAVODO_DTO_ATU_CAR_ENV_AMOSTRA", kCargoEnviar, "LEI", id, date,
               {"'" + std::to_string(law) + "/2025'", "99", "99", "99", "99", "99", "99", "1"},
               {{"LEI_CODIGO", std::to_string(law)}, {"COMPLEMENTO", std::string("'") + flag + "'"}}, ug);
}

void Counts(json& AEnvelope, int criados, int atualizados, int extintos, int registros, int complementados,
            int desativados) {
    AEnvelope["quantidadeCargosAtualizados"] = atualizados;
    AEnvelope["quantidadeCargosCriados"] = criados;
    AEnvelope["quantidadeCargosExtintos"] = extintos;
    AEnvelope["quantidadeRegistros"] = registros;
    AEnvelope["quantidadeCargosComplementados"] = complementados;
    AEnvelope["quantidadeCargosDesativados"] = desativados;
}

// Law 55 (six updates of the kinds 1, 1, 2, 4, 5 and 9, one without a position code; a document in the row
// and one from the repository) and law 0 (one update and a document, no control rows) of the updates
// ("N"); law 66 of the complement ("S", kinds 5, 5 and 2). Each law also has an update of the other flag;
// a text of another unit and one out of the window.
struct TLegalTexts {
    json law0, law55, law66;
};
TLegalTexts LegalTexts() {
    TLegalTexts out;
    out.law66 = LegalText(3, 66, "S");
    out.law55 = LegalText(1, 55, "N");
    out.law0 = LegalText(2, 0, "N");
    LegalText(4, 77, "N", "2025-01-05", "43");
    LegalText(5, 88, "N", "2024-12-31");
    json updates55 = json::array();
    const std::vector<std::pair<std::string, int>> kinds55 = {{"101", 1}, {"102", 1}, {"103", 2}, {"104", 4}, {"105", 5}, {"NULL", 9}};
    for (int i = static_cast<int>(kinds55.size()); i >= 1; --i)
        updates55.insert(updates55.begin(), Update(i, 55, "N", kinds55[i - 1].first, kinds55[i - 1].second));
    // The update without a position code sorts first.
    std::rotate(updates55.begin(), updates55.end() - 1, updates55.end());
    Update(7, 55, "S", "109", 1);
    json updates66 = json::array();
    updates66.push_back(Update(1, 66, "S", "201", 5));
    updates66.push_back(Update(12, 66, "S", "202", 5));
    updates66.push_back(Update(13, 66, "S", "203", 2));
    Update(14, 66, "N", "209", 1);
    json updates0 = json::array({Update(20, 0, "N", "70", 1)});
    // Documents of law 55, in the order of their PDF names: the repository's, then the row's.
    const std::string docs = "EZAVODO_DTO_DOC_LEI_AMOSTRA";
    json db = Row(docs, kDoc, "DOC", 2, "2025-01-05", {"'UERG'", "'1'", "'db.pdf'"},
                  {{"LEI_CODIGO", "55"}, {"EXT_LEI_CODIGO", "9811"}, {"EXT_ARQ_REPOSITORIO", "'N'"}, {"EXT_ARQ_NOMEARQPDF", "'p2'"}});
    json repo = Row(docs, kDoc, "DOC", 1, "2025-01-05", {"NULL", "'1'", "NULL"},
                    {{"LEI_CODIGO", "55"}, {"EXT_LEI_CODIGO", "9801"}, {"EXT_ARQ_REPOSITORIO", "'S'"}, {"EXT_ARQ_NOMEARQPDF", "'p1'"}});
    repo = {{"arquivo", TLibFunctions::EncodeBase64(kLeiPdf)}, {"codigoNaturezaArquivo", "1"}, {"nomeArquivo", "LEI9801.PDF"}};
    json doc0 = Row(docs, kDoc, "DOC", 3, "2025-01-05", {"'UERG'", "'2'", "'zero.pdf'"},
                    {{"LEI_CODIGO", "0"}, {"EXT_LEI_CODIGO", "9812"}, {"EXT_ARQ_REPOSITORIO", "'N'"}, {"EXT_ARQ_NOMEARQPDF", "'p3'"}});
    Row(docs, kDoc, "DOC", 4, "2025-01-05", {"'UERG'", "'1'", "'outra.pdf'"},
        {{"LEI_CODIGO", "66"}, {"EXT_LEI_CODIGO", "9813"}, {"EXT_ARQ_REPOSITORIO", "'N'"}, {"EXT_ARQ_NOMEARQPDF", "'p4'"}});
    Counts(out.law55, 2, 1, 0, 6, 1, 1);
    out.law55["atualizacaoCargoDTO"] = updates55;
    out.law55["documentos"] = json::array({repo, db});
    Counts(out.law0, 1, 0, 0, 1, 0, 0);
    out.law0["atualizacaoCargoDTO"] = updates0;
    out.law0["documentos"] = json::array({doc0});
    Counts(out.law66, 0, 1, 0, 3, 2, 0);
    out.law66["atualizacoes"] = updates66;
    return out;
}

// ---- payroll components -------------------------------------------------------------------------------

const std::vector<TCol> kComponenteEnviar = {{"quantidadeComponenteFolha", "QUANTIDADECOMPONENTEFOLHA", true}};
const std::vector<TCol> kComponente = {
    {"anoMes", "ANOMES", false},
    {"baseLegal", "BASELEGAL", false},
    {"codigo", "CODIGO", false},
    {"descricao", "DESCRICAO", false},
    {"indicadorPermanenteEventual", "INDICADORPERMANENTEEVENTUAL", false},
    {"natureza", "NATUREZA", true},
    {"especificacaoNaturezaRubricaESocial", "NATUREZARUBRICAESOCIAL", true},
};

// Three envelope rows of the window (the earliest is sent) with the window's components in the order of
// their codes: one without a nature, one whose code holds letters (sent, no control row); components of
// another unit and out of the window.
std::vector<json> ComponentRows() {
    const std::string envelopes = "EZAVODO_DTO_COM_FPG_ENV_AMOSTRA", items = "EZAVODO_DTO_COM_FPG_AMOSTRA";
    Row(envelopes, kComponenteEnviar, "CF1", 1, "2025-01-10", {"99"});
    json first = Row(envelopes, kComponenteEnviar, "CF2", 2, "2025-01-03", {"99"});
    Row(envelopes, kComponenteEnviar, "CF3", 3, "2025-01-07", {"99"});
    Row(envelopes, kComponenteEnviar, "CF4", 4, "2025-01-01", {"99"}, {}, "43");
    auto component = [&](int id, const std::string& code, const std::string& natureza, const std::string& date = "2025-01-02",
                         const std::string& ug = "42") {
        return Row(items, kComponente, "CFI", id, date,
                   {"'202501'", "'Lei 10/2020'", "'" + code + "'", "'Componente " + code + "'", "'P'", natureza,
                    std::to_string(1000 + id)},
                   {}, ug);
    };
    json c102 = component(1, "0102", "1");
    json cA1X = component(2, "A1X", "2");
    json c101 = component(3, "0101", "1");
    json c103 = component(4, "0103", "NULL");
    component(5, "0104", "1", "2025-01-02", "43");
    component(6, "0105", "1", "2024-12-31");
    first["quantidadeComponenteFolha"] = 4;
    first["componentesFolhaPagamento"] = json::array({c101, c102, c103, cA1X});
    return {first};
}

const std::string kNoIds =
    "TBL_CARGOS_ID IS NULL AND PYX_LEI_ID IS NULL AND RUBRICAS_COD IS NULL AND ALTERACAOFUNCAOPESSOAL_ID IS NULL";

const TFamilyCase kFamilies[] = {
    {"vacancy tables", "quadrovagas", "/atosdepessoal/quadrovagas/enviar", "QUADRO DE VAGAS", VacancyRows,
     {"quantidadeVagasDisponiveisVacancia"}, {}, 6,
     {{"REMESSA_ORIGEM_SIGLA = 'QVE' AND " + kNoIds, 2},
      {"REMESSA_ORIGEM_SIGLA = 'QVI' AND TBL_CARGOS_ID = 10", 2},
      {"REMESSA_ORIGEM_SIGLA = 'QVI' AND TBL_CARGOS_ID = 20", 2}},
     "EZAVODO_DTO_QUA_VAG_AMOSTRA"},
    {"position updates", "atualizacaocargo", "/atosdepessoal/atualizacaocargo/enviar", "ATUALIZAÇÃO DE CARGO",
     [] {
         TLegalTexts texts = LegalTexts();
         return std::vector<json>{texts.law0, texts.law55};
     },
     {}, {"quantidadeCargosComplementados", "quantidadeCargosDesativados", "codigoCBO", "tipoEscolaridade"}, 8,
     {{"PYX_LEI_ID = 55 AND TBL_CARGOS_ID IS NULL AND ALTERACAOFUNCAOPESSOAL_ID IS NULL AND REMESSA_ORIGEM_SIGLA = 'LEI'", 1},
      {"TBL_CARGOS_ID BETWEEN 101 AND 105 AND ALTERACAOFUNCAOPESSOAL_ID = TBL_CARGOS_ID + 400 AND PYX_LEI_ID IS NULL", 5},
      {"PYX_LEI_ID IN (9801, 9811) AND TBL_CARGOS_ID IS NULL AND REMESSA_ORIGEM_SIGLA = 'DOC'", 2}},
     "EZAVODO_DTO_ATU_CAR_AMOSTRA"},
    {"position-update complement", "atualizacaocargocomplemento", "/atosdepessoal/atualizacaocargocomplemento/enviar",
     "ATUALIZAÇÃO DE CARGO - COMPLEMENTO",
     [] { return std::vector<json>{LegalTexts().law66}; },
     {}, {"quantidadeCargosComplementados", "quantidadeCargosDesativados", "codigoCBO", "tipoEscolaridade"}, 4,
     {{"PYX_LEI_ID = 66 AND TBL_CARGOS_ID IS NULL", 1},
      {"TBL_CARGOS_ID IN (201, 202, 203) AND PYX_LEI_ID IS NULL", 3}},
     "EZAVODO_DTO_ATU_CAR_AMOSTRA"},
    {"payroll components", "componentefolhapagamento", "/atosdepessoal/componentefolhapagamento/enviar",
     "COMPONENTE FOLHA DE PAGAMENTO", ComponentRows, {}, {"especificacaoNaturezaRubricaESocial"}, 4,
     {{"REMESSA_ORIGEM_SIGLA = 'CF2' AND " + kNoIds, 1},
      {"REMESSA_ORIGEM_SIGLA = 'CFI' AND RUBRICAS_COD IN (101, 102, 103) AND TBL_CARGOS_ID IS NULL", 3}},
     "EZAVODO_DTO_COM_FPG_AMOSTRA"},
};

const char* const kSampleTables[] = {"EZAVODO_DTO_QUA_VAG_ENV_AMOSTRA", "EZAVODO_DTO_QUA_VAG_AMOSTRA",
                                     "EZAVODO_DTO_ATU_CAR_ENV_AMOSTRA", "EZAVODO_DTO_ATU_CAR_AMOSTRA",
                                     "EZAVODO_DTO_DOC_LEI_AMOSTRA", "EZAVODO_DTO_COM_FPG_ENV_AMOSTRA",
                                     "EZAVODO_DTO_COM_FPG_AMOSTRA"};

class Cargos : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFamilyRun(kSampleTables);
        // Law 9801's PDF in the file repository.
        Sql("DELETE FROM PYX_LEI WHERE LEI_CODIGO = 9801");
        Sql("INSERT INTO PYX_LEI (LEI_CODIGO, LEI_DATAPUBLICACAO, ARQ_NOMEARQPDF) VALUES (9801, '2024-03-05', 'LEI9801.PDF')");
        repo_.Write("repo/ARQUIVOS/S3/2024/03/LEI9801.PDF", kLeiPdf);
        TXvServer::SetValue("REPOSITORIO", repo_.Path() + "repo");
        ClearLogRequests();
    }
    void TearDown() override { ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000)); }

    TTempDir repo_;
};

TEST_F(Cargos, FamiliesSendTheirEnvelopesTotalsAndControlRowsUnderV2AndV3) {
    for (const TFamilyCase& family : kFamilies) {
        for (const std::string version : {"v2", "v3"}) {
            SetUp();
            const std::vector<json> expected = family.rows();
            auto res = ApiClient()->Get(FamilyRoute(version, family.resource, "?ref=20250115"));
            ASSERT_TRUE(res) << family.name;
            ASSERT_EQ(res->status, 200) << family.name << " " << version << " " << res->body;
            auto posts = EzavodoPosts();
            ASSERT_EQ(posts.size(), expected.size()) << family.name << " " << version;
            for (size_t i = 0; i < posts.size(); ++i) {
                EXPECT_EQ(posts[i].path, (version == "v3" ? "/v2" : "") + std::string(family.path));
                EXPECT_EQ(posts[i].body, ForVersion(expected[i], version == "v2" ? family.onlyV2 : family.onlyV1).dump())
                    << family.name << " " << version << " envelope " << i;
            }
            EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR"), family.controlRows) << family.name;
            EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE REFERENCIA = '2025-01-31' AND STATUS = 1 "
                            "AND ENTIDADE_ID = 1 AND EZAVODO_REMESSA_ID > 0"),
                      family.controlRows)
                << family.name;
            for (auto& [where, count] : family.control)
                EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE " + where), count)
                    << family.name << ": " << where;
            // "id" is checked, not used: the same POSTs.
            ResetFake();
            res = ApiClient()->Get(FamilyRoute(version, family.resource, "?ref=20250115&id=7"));
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 200) << res->body;
            auto again = EzavodoPosts();
            ASSERT_EQ(again.size(), posts.size()) << family.name;
            for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].body, posts[i].body) << family.name;
        }
    }
}

TEST_F(Cargos, RequestsRefusedBeforeAnythingIsPosted) {
    const auto cases = RefusedRequests("x", "?ref=20250215");
    for (const TFamilyCase& family : kFamilies) {
        for (auto& c : cases) {
            SetUp();
            family.rows();
            if (c.foreignUnit) Sql("UPDATE PYX_ENTIDADE_SEFIP SET ES_CODIGO = 2");
            auto res = ApiClient()->Get(FamilyRoute("v3", family.resource, c.query));
            ASSERT_TRUE(res) << c.name;
            EXPECT_EQ(res->status, 400) << family.name << ": " << c.name << res->body;
            json body = Body(res);
            EXPECT_EQ(body["data"], c.data) << family.name << ": " << c.name;
            EXPECT_EQ(body["error"], kApFail) << c.name;
            EXPECT_TRUE(EzavodoPosts().empty()) << family.name << ": " << c.name;
        }
    }
}

// An item whose control row cannot be written (its origin tag is too long for the control table): none of
// the acknowledgement's rows stand, the log names the submission and the run fails.
TEST_F(Cargos, ControlRowsOfAnAcknowledgementAreOneTransaction) {
    for (const TFamilyCase& family : kFamilies) {
        SetUp();
        family.rows();
        Sql("UPDATE " + family.itemTable + " SET REMESSA_ORIGEM_SIGLA = '" + std::string(40, 'X') + "' WHERE ID = 1");
        auto res = ApiClient()->Get(FamilyRoute("v2", family.resource, "?ref=20250115"));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << family.name << " " << res->body;
        EXPECT_EQ(Body(res)["error"], kApFail) << family.name;
        ASSERT_FALSE(EzavodoPosts().empty()) << family.name;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR"), 0) << family.name;
        bool logged = false;
        for (const auto& line : LogLinesWith(".UpdateIDRemessa]"))
            logged = logged || line.find(family.event) != std::string::npos;
        EXPECT_TRUE(logged) << family.name;
    }
}

// A document of law 55 without its PDF fails the run with the three error items before anything is posted.
TEST_F(Cargos, LawDocumentWithoutItsPdfFailsThePositionUpdates) {
    LegalTexts();
    Sql("UPDATE EZAVODO_DTO_DOC_LEI_AMOSTRA SET ARQUIVO = NULL WHERE EXT_LEI_CODIGO = 9811");
    auto res = ApiClient()->Get(FamilyRoute("v3", "atualizacaocargo", "?ref=20250115"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << res->body;
    EXPECT_EQ(Body(res)["data"], json::parse(R"([{"path":"nomeArquivo","message":"Arquivo PDF não encontrado para a lei. []"},)"
                                             R"({"path":"lei","message":"Lei: 55"},{"path":"dummy","message":""}])"))
        << res->body;
    EXPECT_TRUE(EzavodoPosts().empty());
    // The complement carries no documents: law 66's document is never read.
    Sql("UPDATE EZAVODO_DTO_DOC_LEI_AMOSTRA SET ARQUIVO = NULL");
    res = ApiClient()->Get(FamilyRoute("v3", "atualizacaocargocomplemento", "?ref=20250115"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
}

TEST(CargosDocument, FamilyRoutesAreServedAndDocumented) {
    httplib::Client anonymous("127.0.0.1", horse::THorse::Port());
    anonymous.set_read_timeout(30, 0);
    auto res = anonymous.Get("/swagger/doc/json");
    ASSERT_TRUE(res);
    const json doc = json::parse(res->body, nullptr, false);
    ASSERT_TRUE(doc.is_object());
    std::set<std::string> served;
    for (const auto& [method, pattern] : horse::THorse::Routes().List()) served.insert(pattern);
    for (const TFamilyCase& family : kFamilies) {
        for (const std::string version : {"v2", "v3"}) {
            const std::string path = "/api/" + version + "/nimbrel/ezavodo/pyx/atospessoal/" + family.resource + "/enviar/";
            EXPECT_TRUE(served.count(path + ":codigo_ug")) << path;
            EXPECT_TRUE(doc["paths"].contains(path + "{codigo_ug}")) << path;
        }
    }
}

}  // namespace
