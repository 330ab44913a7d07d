// The personnel-acts families on the running server, against the fake eZavodo and the fake hub: one test
// shape over the grant families (payload of both versions as exact JSON built from the field tables below,
// the procedures' bound arguments seen through the rows they return, children, counts, control rows), the
// request and access refusals, the act documents' repository files and error items, and the three-step
// variant on a family of the tests (envelopes of 50, finish, version keys, item control rows in one
// transaction per envelope).
#include "RadOzar/VarsPYXClass.h"
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/ezavodo/EzavodoSettings.h"
#include "Zedirivez/Horse/ezavodo/EzavodoUnits.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"
#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/LibFunctionsCrypt.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/text/BrFormat.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosFuncionaisAgentePublicoAtivoEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosVinculoInativoEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DadosVinculoPensionistaEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/FolhaPagamentoServidorEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/ServidorEnviarDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoAtosPessoalDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/FamilyClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"
#include "src/v2/eZavodo/AtosPessoal/PostFilesClass.h"
#include "tests/ezavodo/AtosPessoalSupport.h"
#include "tests/fakes/FakeEzavodo.h"
#include "tests/fakes/ServerFixture.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

using namespace testing_support;
using json = nlohmann::ordered_json;

namespace {

// ---- the three-step family of the tests -------------------------------------------------------------

class TTesteDependenteDTO_Model : public TAtosPessoalModelEx {
    // No table is named because the rows come from a stored procedure. campoV1 is left out of
    // payloads for eZavodo version 2, which the v3 route posts to, so the two routes give
    // different JSON for the same dependant.
    NB_MODEL_EXTENDS(TTesteDependenteDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, nome, NoFlags, "nome")
    NB_FIELD_JSON(std::string, campoV1, OmitInV2, "campoV1")
};
// The payload keeps the order in which the fields are declared, and the tests compare it as text,
// so moving a field here breaks the expected strings. The collection names its count field by
// text; the send sets that field from the number of dependants read, whatever the row itself held.
class TTesteServidorDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TTesteServidorDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, nome, NoFlags, "nome")
    NB_FIELD_JSON(int32_t, valor, NoFlags, "valor")
    NB_FIELD_JSON(std::string, campoV2, OmitInV1, "campoV2")
    NB_FIELD_JSON(int32_t, qtdeDependentes, NoFlags, "quantidadeDependentes")
    NB_CHILDREN(TTesteDependenteDTO_Model, Dependentes, NoFlags, "dependentes", "FqtdeDependentes")
};

// Reads the dependants of one servant. The parent argument passes the TBL_FUNCIONARIO_ID of the
// servant just read as the fourth parameter of the procedure, after the unit and the two dates. A
// function is used, not a plain constant, because a child entry names its query by function.
const TAtosPessoalQuery& DependenteQuery() {
    // Built at the first call and kept for the life of the process, so other declarations can hold
    // references to it whatever the order in which the globals of the program are initialised.
    static const TAtosPessoalQuery query{.Procedure = "SP_EZAVODO_DTO_TST_DEP",
                                         .Model = TTesteDependenteDTO_Model::Meta,
                                         .Args = {TAtosPessoalArg::Parent("TBL_FUNCIONARIO_ID")},
                                         .Columns = {"TBL_CONTRATO_ID"},
                                         .OrderBy = "SEL.ID",
                                         .Control = {{.From = "TBL_CONTRATO_ID", .To = "TBL_CONTRATO_ID"}}};
    return query;
}
// Reads the servants; the "id" of the request is bound as the fourth parameter, and the test
// procedure takes 0 to mean all servants. The column listed under Columns fills an inherited field
// that stays out of the payload but is needed twice: as the argument of the dependants' query and
// as the source of the control row.
const TAtosPessoalQuery& ServidorQuery() {
    static const TAtosPessoalQuery query{.Procedure = "SP_EZAVODO_DTO_TST",
                                         .Model = TTesteServidorDTO_Model::Meta,
                                         .Args = {TAtosPessoalArg::Id()},
                                         .Columns = {"TBL_FUNCIONARIO_ID"},
                                         .OrderBy = "SEL.ID",
                                         .Children = {{.Collection = "dependentes", .Query = DependenteQuery}},
                                         .Control = {{.From = "TBL_FUNCIONARIO_ID", .To = "TBL_FUNCIONARIO_ID"}}};
    return query;
}
// ThreeStep makes the send open a package, post envelopes and finish: the tests see the posts
// under Path followed by /iniciarEnvio, /enviarParcial and /finalizarEnvio.
const TAtosPessoalFamilyDef& ServidorFamily() {
    static const TAtosPessoalFamilyDef family{.ClassName = "TTesteServidorDTO_Controller",
                                              .Resource = "testeservidor",
                                              .Path = "/atosdepessoal/testeservidor",
                                              .Evento = "TESTE SERVIDOR",
                                              .ThreeStep = true,
                                              .Query = ServidorQuery};
    return family;
}

// The same family sent on the worker pool.
const TAtosPessoalFamilyDef& ServidorFundoFamily() {
    static const TAtosPessoalFamilyDef family = [] {
        // Works on a copy, so the foreground family keeps its own settings. Path is not changed:
        // both families post to the same eZavodo addresses, which is why the background test
        // prepares the fake's answer under "testeservidor" for both.
        TAtosPessoalFamilyDef own = ServidorFamily();
        own.ClassName = "TTesteServidorFundoDTO_Controller";
        own.Resource = "testeservidorfundo";
        own.Background = true;
        return own;
    }();
    return family;
}

// Runs while globals are initialised, before main, because GoogleTest wants its environments added
// before the tests run; it takes ownership of the object. The two families are added and their
// handlers provided before RegisterFamilies is called, so that the server answers for them like
// for the product's own.
const auto* env = ::testing::AddGlobalTestEnvironment(new TServerEnvironment(
    [] {
        TAtosPessoalFamilies::Add(ServidorFamily());
        TAtosPessoalFamilies::Add(ServidorFundoFamily());
        TAtosPessoalLib::Provide("testeservidor", TAtosPessoalFamilies::Handler(ServidorFamily()));
        TAtosPessoalLib::Provide("testeservidorfundo", TAtosPessoalFamilies::Handler(ServidorFundoFamily()));
        TAtosPessoalLib::RegisterFamilies();
    },
    EzavodoSettings() + kApHubSettings));

// ---- helpers -------------------------------------------------------------------------------------------

std::string Quote(const std::string& AText) { return "'" + AText + "'"; }

// One column of a payload as its record lists it: JSON key, procedure column, integer or text.
struct TCol {
    // The position of an entry in its table matters twice: it is the place of the key in the
    // payload, and it is part of the sample value that Fill makes.
    const char* key;
    const char* column;
    // Also decides how a NULL is expected: an integer goes out as null, a text is left out of the
    // payload.
    bool integer;
};

// A sample row: every payload column filled from its seed (integers seed * 100 + position, texts
// "t<seed>_<position>", counts 99, which the send must overwrite), and the JSON eZavodo expects of it.
struct TRow {
    // Kept as ordered pairs and not as a map, since the tests reach some columns by their position
    // to replace a value.
    std::vector<std::pair<std::string, std::string>> values;  // column -> SQL literal
    json expected = json::object();
};

// Walks the table once and builds the SQL literals and the expected JSON side by side, so that the
// two cannot drift apart. With kPrv and seed 2 the row is "t2_0", 201, 202, "t2_3", 204, "t2_5".
// The JSON type keeps insertion order, so the order of the table becomes the expected order of the
// payload.
TRow Fill(const std::vector<TCol>& ACols, int ASeed, const std::map<std::string, int>& ACounts = {}) {
    TRow row;
    for (size_t i = 0; i < ACols.size(); ++i) {
        const TCol& c = ACols[i];
        // rfind with start position 0 tests for a prefix. Counts are told apart by the key's name
        // and not by a flag, so a new count key has to begin with this text, or it would be
        // expected to go out as an ordinary integer.
        if (std::string(c.key).rfind("quantidadeRegistros", 0) == 0) {
            row.values.push_back({c.column, "99"});
            // A count that the caller does not name is expected to be 0, not the 99 in the row:
            // the send counts the children it has read.
            auto it = ACounts.find(c.key);
            row.expected[c.key] = it == ACounts.end() ? 0 : it->second;
        } else if (c.integer) {
            // For example seed 1 at position 36 of kApo, quantidadeCargaHoraria, gives 136. The
            // tables have fewer than 100 entries, so values of different seeds cannot meet.
            const int v = ASeed * 100 + static_cast<int>(i);
            row.values.push_back({c.column, std::to_string(v)});
            row.expected[c.key] = v;
        } else {
            const std::string v = "t" + std::to_string(ASeed) + "_" + std::to_string(i);
            row.values.push_back({c.column, Quote(v)});
            row.expected[c.key] = v;
        }
    }
    return row;
}

// The field tables of the personnel-act records.
const std::vector<TCol> kApo = {
    {"codigoAcumuloCargo", "CODIGOACUMULOCARGO", true},
    {"codigoEstadoCivil", "CODIGOESTADOCIVIL", true},
    {"codigoModalidadeAposentadoria", "CODIGOMODALIDADEAPOSENTADORIA", true},
    {"codigoTipoAtoPessoal", "CODIGOTIPOATOPESSOAL", true},
    {"codigoTipoCausaInvalidez", "CODIGOTIPOCAUSAINVALIDEZ", true},
    {"codigoTipoProcessoJudicial", "CODIGOTIPOPROCESSOJUDICIAL", true},
    {"codigoUnidadeGestora", "CODIGOUNIDADEGESTORA", true},
    {"dataAtoPessoal", "DATAATOPESSOAL", false},
    {"dataIngressoCargoAtual", "DATAINGRESSOCARGOATUAL", false},
    {"dataIngressoCarreira", "DATAINGRESSOCARREIRA", false},
    {"dataIngressoServicoPublico", "DATAINGRESSOSERVICOPUBLICO", false},
    {"dataInicioVigenciaAtoPessoal", "DATAINICIOVIGENCIAATOPESSOAL", false},
    {"dataLaudoInspecaoSaude", "DATALAUDOINSPECAOSAUDE", false},
    {"dataPublicacaoAtoPessoal", "DATAPUBLICACAOATOPESSOAL", false},
    {"dataRequerimentoAposentadoria", "DATAREQUERIMENTOAPOSENTADORIA", false},
    {"dataTransformacaoCargo", "DATATRANSFORMACAOCARGO", false},
    {"descricaoCargo", "DESCRICAOCARGO", false},
    {"descricaoCargoAnterior", "DESCRICAOCARGOANTERIOR", false},
    {"descricaoComarca", "DESCRICAOCOMARCA", false},
    {"descricaoFundamentoLegal", "DESCRICAOFUNDAMENTOLEGAL", false},
    {"descricaoGrupoNivelReferenciaCargo", "DESCRICAOGRUPONIVELREFCARGO", false},
    {"descricaoLotacao", "DESCRICAOLOTACAO", false},
    {"dispositivoLegalDoenca", "DISPOSITIVOLEGALDOENCA", false},
    {"fatorProporcionalidade", "FATORPROPORCIONALIDADE", false},
    {"fundamentoLegalTransformacaoCargo", "FUNDAMENTOLEGALTRANSFCARGO", false},
    {"indicativoAcumuloCargo", "INDICATIVOACUMULOCARGO", false},
    {"indicativoIncapacidade", "INDICATIVOINCAPACIDADE", false},
    {"indicativoParecerControleInterno", "INDICATIVOPARECERCONTRINTERNO", false},
    {"indicativoProcessoJudicial", "INDICATIVOPROCESSOJUDICIAL", false},
    {"mediaSalarioContribuicao", "MEDIASALARIOCONTRIBUICAO", false},
    {"numeroAtoPessoal", "NUMEROATOPESSOAL", false},
    {"numeroCid", "NUMEROCID", false},
    {"numeroCpf", "NUMEROCPF", false},
    {"numeroMatricula", "NUMEROMATRICULA", false},
    {"numeroProcessoAdministrativo", "NUMEROPROCESSOADMINISTRATIVO", false},
    {"numeroProcessoJudicial", "NUMEROPROCESSOJUDICIAL", false},
    {"quantidadeCargaHoraria", "QTDECARGAHORARIA", true},
    {"quantidadeCargaHorariaAcumuloCargo", "QTDECARGAHORARIAACCARGO", true},
    {"quantidadeRegistrosDocumentos", "QTDEREGISTROSDOCUMENTOS", true},
    {"quantidadeRegistrosProventos", "QTDEREGISTROSPROVENTOS", true},
    {"quantidadeRegistrosTempoServico", "QTDEREGISTROSTEMPOSERVICO", true},
};
// The columns are abbreviated by hand and cannot be derived from the keys:
// indicativoParecerControleInterno is read from INDICATIVOPARECERCONTROLE here but from
// INDICATIVOPARECERCONTRINTERNO for a retirement. Copying an entry from one table to the other can
// therefore name a column that does not exist.
const std::vector<TCol> kPen = {
    {"codigoAcumuloCargo", "CODIGOACUMULOCARGO", true},
    {"codigoEstadoCivil", "CODIGOESTADOCIVIL", true},
    {"codigoTipoAtoPessoal", "CODIGOTIPOATOPESSOAL", true},
    {"codigoTipoProcessoJudicial", "CODIGOTIPOPROCESSOJUDICIAL", true},
    {"codigoUnidadeGestora", "CODIGOUNIDADEGESTORA", true},
    {"dataAtoPessoal", "DATAATOPESSOAL", false},
    {"dataCertidaoObito", "DATACERTIDAOOBITO", false},
    {"dataInicioVigenciaAtoPessoal", "DATAINICIOVIGENCIAATOPESSOAL", false},
    {"dataObito", "DATAOBITO", false},
    {"dataPublicacaoAtoPessoal", "DATAPUBLICACAOATOPESSOAL", false},
    {"descricaoCargo", "DESCRICAOCARGO", false},
    {"descricaoComarca", "DESCRICAOCOMARCA", false},
    {"descricaoFundamentoLegal", "DESCRICAOFUNDAMENTOLEGAL", false},
    {"descricaoGrupoNivelReferenciaCargo", "DESCRICAOGRUPONIVELREFCARGO", false},
    {"descricaoLotacao", "DESCRICAOLOTACAO", false},
    {"indicativoAcumuloCargo", "INDICATIVOACUMULOCARGO", false},
    {"indicativoParecerControleInterno", "INDICATIVOPARECERCONTROLE", false},
    {"indicativoProcessoJudicial", "INDICATIVOPROCESSOJUDICIAL", false},
    {"indicativoServidorAtivo", "INDICATIVOSERVIDORATIVO", false},
    {"numeroAtoPessoal", "NUMEROATOPESSOAL", false},
    {"numeroCertidao", "NUMEROCERTIDAO", false},
    {"numeroCpf", "NUMEROCPF", false},
    {"numeroMatricula", "NUMEROMATRICULA", false},
    {"numeroProcessoAposentadoria", "NUMEROPROCESSOAPOSENTADORIA", false},
    {"numeroProcessoJudicial", "NUMEROPROCESSOJUDICIAL", false},
    {"valorPensao", "VALORPENSAO", false},
    {"quantidadeRegistrosBeneficiarios", "QTDEREGISTROSBENEFICIARIOS", true},
    {"quantidadeRegistrosDocumentos", "QTDEREGISTROSDOCUMENTOS", true},
    {"quantidadeRegistrosProventos", "QTDEREGISTROSPROVENTOS", true},
    {"quantidadeRegistrosTempoServico", "QTDEREGISTROSTEMPOSERVICO", true},
};
// Amounts, percentages and dates are texts in the payload, so they take the "t" samples and not
// numbers. Beneficiaries belong to pensions alone.
const std::vector<TCol> kBen = {
    {"codigoTipoDependenciaEconomica", "CODIGOTIPODEPENDENCIAECO", true},
    {"dataCertidao", "DATACERTIDAO", false},
    {"dataNascimento", "DATANASCIMENTO", false},
    {"dataRequerimento", "DATAREQUERIMENTO", false},
    {"descricaoOutrasPensoes", "DESCRICAOOUTRASPENSOES", false},
    {"indicativoOutrasPensoes", "INDICATIVOOUTRASPENSOES", false},
    {"nomeBeneficiario", "NOMEBENEFICIARIO", false},
    {"numeroCertidao", "NUMEROCERTIDAO", false},
    {"numeroCpf", "NUMEROCPF", false},
    {"percentualCota", "PERCENTUALCOTA", false},
    {"sequencialBeneficiario", "SEQUENCIALBENEFICIARIO", true},
    {"valorCota", "VALORCOTA", false},
    {"valorPrimeiroProvento", "VALORPRIMEIROPROVENTO", false},
};
const std::vector<TCol> kPrv = {
    {"anoMesReferenciaProvento", "ANOMESREFERENCIAPROVENTO", false},
    {"codigoTipoProvento", "CODIGOTIPOPROVENTO", true},
    {"codigoTipoProventoDesconto", "CODIGOTIPOPROVENTODESCONTO", true},
    {"descricaoProvento", "DESCRICAOPROVENTO", false},
    {"sequencialProvento", "SEQUENCIALPROVENTO", true},
    {"valorProvento", "VALORPROVENTO", false},
};
// The last entry is the integer that the grant test sets to NULL for one row, to see it sent as
// null.
const std::vector<TCol> kTmp = {
    {"codigoOrigemTempoServico", "CODIGOORIGEMTEMPOSERVICO", true},
    {"codigoTipoVinculoOrigemTempoServico", "CODIGOTIPOVINCULOORIGEMTS", true},
    {"dataFimTempoServico", "DATAFIMTEMPOSERVICO", false},
    {"dataInicioTempoServico", "DATAINICIOTEMPOSERVICO", false},
    {"indicativoRegimeProprio", "INDICATIVOREGIMEPROPRIO", false},
    {"numeroEditalConcurso", "NUMEROEDITALCONCURSO", false},
    {"numeroPortariaAdmissao", "NUMEROPORTARIAADMISSAO", false},
    {"quantidadeDiasTrabalho", "QUANTIDADEDIASTRABALHO", true},
};
// ARQUIVO has to stay the first entry: the grant test replaces it by position, right after the
// five base columns.
const std::vector<TCol> kDoc = {
    {"arquivo", "ARQUIVO", false},
    {"codigoNaturezaArquivo", "CODIGONATUREZAARQUIVO", false},
    {"nomeArquivo", "NOMEARQUIVO", false},
};

// A grant family: its route, eZavodo path, sample tables, id column and children.
struct TChildCase {
    // The JSON key of the array in the payload; the tests also compare it to pick the document
    // rows and the name of the count.
    const char* array;
    const char* table;
    // A pointer to one of the tables above, also compared by address to recognise the service
    // times, so it must point at the shared table and not at a copy.
    const std::vector<TCol>* cols;
    const char* idColumn;  // orders the rows
};
// One entry drives the whole grant test, from the inserts to the route, the expected body and the
// control row. A further family of the same shape needs a table of columns and an entry in
// kGrants, not a new test.
struct TGrantCase {
    const char* name;
    const char* resource;
    const char* path;
    const char* table;
    const char* idColumn;     // the grant's id, also the control row's column
    const char* parentColumn; // the children's column that names the grant
    const std::vector<TCol>* cols;
    std::vector<TChildCase> children;  // in payload order
};

// Documents, payments and service times are kept in tables that serve both kinds of grant. Their
// rows have a column for each kind, and the test fills both to prove that a row is attached by the
// right one.
const TChildCase kDocChild{"documentos", "EZAVODO_DTO_DOC_CNC_AMOSTRA", &kDoc, "EZAVODO_DOC_CONCESSAO_ID"};
const TChildCase kPrvChild{"proventos", "EZAVODO_DTO_PRV_AMOSTRA", &kPrv, "EZAVODO_PROVENTO_ID"};
const TChildCase kTmpChild{"temposServico", "EZAVODO_DTO_TMP_SRV_AMOSTRA", &kTmp, "EZAVODO_TEMPO_SERVICO_ID"};

// The order of the children is the order of their arrays at the end of the payload, so for a
// pension the beneficiaries come before the documents.
const TGrantCase kGrants[] = {
    {"retirement", "concessaoaposentadoria", "/atosdepessoal/concessao/aposentadoria/enviar",
     "EZAVODO_DTO_APO_AMOSTRA", "EZAVODO_APOSENTADORIA_ID", "APOSENTADORIA_ID", &kApo, {kDocChild, kPrvChild, kTmpChild}},
    {"pension", "concessaopensao", "/atosdepessoal/concessao/pensao/enviar", "EZAVODO_DTO_PEN_AMOSTRA",
     "EZAVODO_PENSAO_ID", "PENSAO_ID", &kPen,
     {{"beneficiarios", "EZAVODO_DTO_BEN_AMOSTRA", &kBen, "EZAVODO_BENEFICIARIO_ID"}, kDocChild, kPrvChild, kTmpChild}},
};

// Passed to ResetFamilyRun by every SetUp of the fixture. The tests count posts exactly and insert
// the same ids for case after case, so a row left in one of these tables by an earlier case would
// change the result.
const char* const kSampleTables[] = {"EZAVODO_DTO_APO_AMOSTRA",     "EZAVODO_DTO_PEN_AMOSTRA",
                                     "EZAVODO_DTO_BEN_AMOSTRA",     "EZAVODO_DTO_DOC_CNC_AMOSTRA",
                                     "EZAVODO_DTO_PRV_AMOSTRA",     "EZAVODO_DTO_TMP_SRV_AMOSTRA",
                                     "EZAVODO_DTO_DOC_LEI_AMOSTRA", "EZAVODO_DTO_DOC_PUB_AMOSTRA"};

// The base columns of a sample row of unit 42 dated `date`.
std::vector<std::pair<std::string, std::string>> Base(const std::string& sigla, int id, const std::string& date) {
    // The order is relied on: the unit is element 0, which a test replaces to make a row of unit
    // 43, and the first payload column joined behind these five is element 5.
    return {{"CODIGO_UG", "'42'"}, {"REMESSA_ORIGEM_SIGLA", Quote(sigla)}, {"ID", std::to_string(id)},
            {"REFERENCIA", Quote(date)}, {"ENTIDADE_ID", "1"}};
}

// Takes the first vector by value, extends that copy and returns it, so the caller's vectors are
// unchanged. The element type is deduced from the first argument alone when the second is a braced
// list, which is why calls can write extra columns in braces.
template <class T>
std::vector<T> Join(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Families : public ::testing::Test {
protected:
    // Tests also call this themselves between the cases of a loop, so it has to bring back the
    // starting state and not assume a fresh fixture. Files in the temporary repository are left as
    // they are: a test can write them once before its loop.
    void SetUp() override {
        ResetFamilyRun(kSampleTables);
        // The tests keep their laws within this range of codes, so clearing it before each case
        // lets them insert the same code again.
        Sql("DELETE FROM PYX_LEI WHERE LEI_CODIGO BETWEEN 9800 AND 9899");
        TXvServer::SetValue("REPOSITORIO", repo_.Path() + "repo");
        ClearLogRequests();
    }
    // Waits up to 30 seconds for runs still under way. Without it a background run could read
    // tables the next test is filling, or look for files in the temporary directory after the
    // fixture has removed it.
    void TearDown() override { ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000)); }

    TTempDir repo_;
};

// ---- the grant families ----------------------------------------------------------------------------

// Per family: grant 11 (registration "t1_..", full, with two rows of each child, inserted against their
// order, one document from the repository) and grant of NULL id (registration sorting first, nothing but
// its base and one integer); a grant out of the window, one of another unit and children of the other
// kind of grant, which the procedures' arguments leave out.
TEST_F(Families, GrantsSendTheirPayloadsChildrenCountsAndControlRowsUnderV2AndV3) {
    // The folders 2024 and 03 come from the law's publication date, 2024-03-05, and the file name
    // from its ARQ_NOMEARQPDF; the three have to agree or the document is reported as not found.
    repo_.Write("repo/ARQUIVOS/S3/2024/03/LEI9801.PDF", "%PDF-1.4 concessao");
    for (const TGrantCase& family : kGrants) {
        // The v2 route posts to the plain eZavodo path and the v3 route to the same path under
        // "/v2". For these families the body is expected to be the same.
        for (const std::string version : {"v2", "v3"}) {
            SetUp();
            Sql("INSERT INTO PYX_LEI (LEI_CODIGO, LEI_DATAPUBLICACAO, ARQ_NOMEARQPDF) VALUES (9801, '2024-03-05', 'LEI9801.PDF')");
            // The column of the shared child tables that names the other kind of grant.
            const std::string other = std::string(family.parentColumn) == "PENSAO_ID" ? "APOSENTADORIA_ID" : "PENSAO_ID";
            // Seed 1 for the grant, 2 and 3 for its children and 9 for the decoys: a value that
            // turns up in the wrong place shows which row it came from.
            TRow grant = Fill(*family.cols, 1);
            // Children, each kind inserted in reverse of its order.
            for (const TChildCase& child : family.children) {
                json items = json::array();
                // The ids equal the seeds. Inserting 3 before 2 means that a query without its
                // ORDER BY would most likely send them the wrong way round.
                for (int seed : {3, 2}) {
                    TRow row = Fill(*child.cols, seed);
                    auto values = Join(Base("CH", seed, "2025-01-05"), row.values);
                    values.push_back({child.idColumn, std::to_string(seed)});
                    values.push_back({family.parentColumn, "11"});
                    // Beneficiaries are given no value for the other column, since their rows name
                    // a pension only. For the shared tables 0 stands for no grant of the other
                    // kind.
                    if (child.table != std::string("EZAVODO_DTO_BEN_AMOSTRA")) values.push_back({other, "0"});
                    if (child.array == std::string("documentos")) {
                        // These two are read beside the payload and have no key in the expected
                        // JSON, so they would show up as a difference if they were sent.
                        values.push_back({"EXT_ARQ_NOMEARQPDF", Quote("pdf" + std::to_string(seed))});
                        values.push_back({"LEI_CODIGO", "77"});
                        if (seed == 2) {  // the PDF of law 9801 from the repository
                            // Element 5 is the first payload column, after the five of Base. With
                            // no content in the row and the flag 'S', the send has to fetch the
                            // file of the law instead.
                            values[5 + 0].second = "NULL";  // ARQUIVO
                            values.push_back({"EXT_ARQ_REPOSITORIO", "'S'"});
                            values.push_back({"EXT_LEI_CODIGO", "9801"});
                            // The content and the name both come from the law's file;
                            // codigoNaturezaArquivo keeps its sample "t2_1". The document with
                            // seed 3 sends the content and name of its own row.
                            row.expected["arquivo"] = TLibFunctions::EncodeBase64("%PDF-1.4 concessao");
                            row.expected["nomeArquivo"] = "LEI9801.PDF";
                        }
                    }
                    if (child.cols == &kTmp && seed == 2) {  // a NULL integer is sent as null
                        for (auto& v : values)
                            if (v.first == "QUANTIDADEDIASTRABALHO") v.second = "NULL";
                        // The key stays in the payload with null, where a NULL text would be
                        // dropped together with its key.
                        row.expected["quantidadeDiasTrabalho"] = nullptr;
                    }
                    InsertRow(child.table, values);
                    // Putting the newer row in front turns the insertion order 3, 2 back into the
                    // order by id, 2, 3, in which the payload must list them.
                    items.insert(items.begin(), row.expected);
                }
                // A row of the other kind of grant, or of another unit: never attached.
                if (child.table != std::string("EZAVODO_DTO_BEN_AMOSTRA")) {
                    // The decoy has 11 in the other kind's column and 0 in the right one. A
                    // procedure that matched either column, or was bound to the wrong one, would
                    // attach it and the count would be 3 instead of 2.
                    auto decoy = Join(Base("CH", 9, "2025-01-05"), Fill(*child.cols, 9).values);
                    decoy.push_back({child.idColumn, "9"});
                    decoy.push_back({family.parentColumn, "0"});
                    decoy.push_back({other, "11"});
                    InsertRow(child.table, decoy);
                }
                // The names are spelled out because they do not follow from the array's key:
                // "temposServico" is counted in quantidadeRegistrosTempoServico, in the singular.
                const std::string count = std::string("quantidadeRegistros") +
                                          (child.array == std::string("temposServico") ? "TempoServico"
                                           : child.array == std::string("beneficiarios") ? "Beneficiarios"
                                           : child.array == std::string("documentos")    ? "Documentos"
                                                                                          : "Proventos");
                // Replaces the 0 that Fill expected. Assigning to an existing key keeps its place
                // in the object, while the array below is a new key and goes to the end, which is
                // where the payload has it.
                grant.expected[count] = 2;
                grant.expected[child.array] = items;
            }
            // The registration is "t1_33" for a retirement and "t1_22" for a pension. Both sort
            // after the "a" of the sparse grant, so the full grant is the second post although its
            // row is inserted first.
            InsertRow(family.table, Join(Join(Base("GR", 1, "2025-01-10"), grant.values), {{family.idColumn, "11"}}));
            // A grant without an id and almost no values: sent first (its registration sorts first).
            InsertRow(family.table, Join(Base("GR", 2, "2025-01-02"),
                                      {{"NUMEROMATRICULA", "'a'"}, {"CODIGOACUMULOCARGO", "5"}}));
            // What a nearly empty row must become: counts 0, integers null, texts without a key,
            // and no arrays at all for collections without children.
            json sparse = json::object();
            for (const TCol& c : *family.cols) {
                if (std::string(c.key).rfind("quantidadeRegistros", 0) == 0) sparse[c.key] = 0;
                else if (c.integer) sparse[c.key] = c.key == std::string("codigoAcumuloCargo") ? json(5) : json(nullptr);
                else if (c.key == std::string("numeroMatricula")) sparse[c.key] = "a";
            }
            // Out of the window, and another unit's.
            InsertRow(family.table, Join(Base("GR", 3, "2024-12-31"), {{"NUMEROMATRICULA", "'b'"}, {family.idColumn, "13"}}));
            // Dated inside the window and given an id of its own, so that the unit is the one
            // reason for leaving it out.
            auto foreign = Base("GR", 4, "2025-01-03");
            foreign[0].second = "'43'";
            InsertRow(family.table, Join(foreign, {{"NUMEROMATRICULA", "'c'"}, {family.idColumn, "14"}}));

            auto res = ApiClient()->Get(FamilyRoute(version, family.resource, "?ref=20250115"));
            ASSERT_TRUE(res) << family.name;
            ASSERT_EQ(res->status, 200) << family.name << " " << version << " " << res->body;
            auto posts = EzavodoPosts();
            // Four grants are in the table and two may go out. An assertion is used because the
            // bodies below are read by index.
            ASSERT_EQ(posts.size(), 2u) << family.name << " " << version;
            const std::string path = (version == "v3" ? "/v2" : "") + std::string(family.path);
            EXPECT_EQ(posts[0].path, path);
            // Compared as text and not as parsed JSON, so that the order of the keys and the way
            // nulls are written are checked too.
            EXPECT_EQ(posts[0].body, sparse.dump()) << family.name << " " << version;
            EXPECT_EQ(posts[1].body, grant.expected.dump()) << family.name << " " << version;
            // One control row, for the grant with an id, at the end of its month.
            EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR"), 1) << family.name;
            // The control row is dated 2025-01-31, the end of the month, not 2025-01-10 as the
            // grant is. The origin 'GR' is carried over from the grant's row, and the positive
            // submission id ties the row to what was recorded for the post.
            EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE ") + family.idColumn +
                            " = 11 AND REFERENCIA = '2025-01-31' AND STATUS = 1 AND ENTIDADE_ID = 1 AND "
                            "REMESSA_ORIGEM_SIGLA = 'GR' AND EZAVODO_REMESSA_ID > 0 AND PYX_LEI_ID IS NULL"),
                      1)
                << family.name;
            // The payload's personal data and files stay out of the log.
            std::string cpf;
            // The sample of the number is "t1_32" for a retirement and "t1_21" for a pension; it
            // is looked up by key so that the tables can change without touching this check.
            for (size_t i = 0; i < family.cols->size(); ++i)
                if ((*family.cols)[i].key == std::string("numeroCpf")) cpf = "t1_" + std::to_string(i);
            // If the key were missing from the table, the search of the log below would be made
            // with an empty text and prove nothing.
            ASSERT_FALSE(cpf.empty());
            // Shows that the payload did reach the log in masked form. Without this, the two
            // checks below would also pass for a run that logged nothing.
            EXPECT_FALSE(LogLinesWith("\"numeroCpf\":\"***\"").empty()) << family.name;  // the payload is logged
            EXPECT_TRUE(LogLinesWith(cpf).empty()) << family.name;
            EXPECT_TRUE(LogLinesWith(TLibFunctions::EncodeBase64("%PDF-1.4 concessao")).empty()) << family.name;
            // With "id" the procedure gets it: only that grant.
            Ezv().Clear();
            Ezv().Credentials(kApCodigoAcesso, kApSenha);
            Ezv().Unit("42", "tok-prod-42");
            res = ApiClient()->Get(FamilyRoute(version, family.resource, "?ref=20250115&id=11"));
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 200) << res->body;
            ASSERT_EQ(EzavodoPosts().size(), 1u) << family.name;
            EXPECT_EQ(EzavodoPosts()[0].body, grant.expected.dump());
        }
    }
}

// The cases show where the window begins and ends. A ref within 2024 takes rows up to 2024-12-31,
// even for June and even from 2001. A ref in January 2025 leaves those out and stops at its own
// day: the 15th sends "jan" but not "fim", dated the 20th.
TEST_F(Families, ReferenceWindowsOfTheRef) {
    struct Case {
        const char* ref;
        // Ordered by registration and not by date, so "fim" of the 20th comes before "jan" of the
        // 1st.
        std::vector<std::string> sent;  // registrations, in order
    } cases[] = {
        {"20241231", {"antigo", "dez"}},
        {"20240615", {"antigo", "dez"}},
        {"20250115", {"jan"}},
        {"20250131", {"fim", "jan"}},
    };
    for (auto& c : cases) {
        SetUp();
        // The dates lie on the edges of the windows: the last day of 2024 and the first of 2025.
        // The grants have no id, so no control rows come of them.
        for (auto [reg, date] : std::vector<std::pair<const char*, const char*>>{
                 {"antigo", "2001-05-01"}, {"dez", "2024-12-31"}, {"jan", "2025-01-01"}, {"fim", "2025-01-20"}})
            InsertRow("EZAVODO_DTO_APO_AMOSTRA", Join(Base("GR", 1, date), {{"NUMEROMATRICULA", Quote(reg)}}));
        auto res = ApiClient()->Get(FamilyRoute("v2", "concessaoaposentadoria", std::string("?ref=") + c.ref));
        ASSERT_TRUE(res);
        std::vector<std::string> sent;
        for (auto& p : EzavodoPosts()) sent.push_back(json::parse(p.body)["numeroMatricula"]);
        EXPECT_EQ(sent, c.sent) << c.ref;
    }
}

// A one-step family posts up to EzavodoEnviosSimultaneos records at once; each answer is recorded in the
// records' order. A refused post ends the run: the posts under way with it are still recorded, no other
// begins.
TEST_F(Families, GrantsArePostedSeveralAtOnceAndARefusalStopsTheRest) {
    // The setting is static and outlives the test. The destructor puts it back also when an
    // assertion leaves the test early, so other tests do not run with this value.
    struct TAtOnce {
        int saved = TEzavodoSettings::PostsAtOnce;
        TAtOnce() { TEzavodoSettings::PostsAtOnce = 3; }
        ~TAtOnce() { TEzavodoSettings::PostsAtOnce = saved; }
    } atOnce;
    const std::string path = "/atosdepessoal/concessao/aposentadoria/enviar";
    // The id of a grant is the number in its registration, so a control row can be traced back to
    // the post that caused it.
    auto insertGrants = [] {
        for (int i = 1; i <= 5; ++i)
            InsertRow("EZAVODO_DTO_APO_AMOSTRA",
                      Join(Base("GR", i, "2025-01-10"),
                           {{"NUMEROMATRICULA", Quote("g" + std::to_string(i))}, {"EZAVODO_APOSENTADORIA_ID", std::to_string(i)}}));
    };
    // Sorted because posts made at the same time reach the fake in no fixed order; the tests can
    // say which grants were posted but not in what sequence.
    auto sent = [] {
        std::vector<std::string> out;
        for (auto& p : EzavodoPosts()) out.push_back(json::parse(p.body)["numeroMatricula"]);
        std::sort(out.begin(), out.end());
        return out;
    };
    // The join leaves out a control row that points to no stored submission, so a row counts here
    // only if the submission was stored too.
    auto recorded = [] {
        return Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR C JOIN EZAVODO_REMESSA R ON R.ID = C.EZAVODO_REMESSA_ID");
    };

    // Three posts are under way at once; all five grants are posted and recorded.
    insertGrants();
    // Has to come before the request, or the first posts could be answered before the fake begins
    // to hold them.
    Ezv().Hold(path);
    int status = 0;
    std::string body;
    // The request cannot end while its posts are held, so it runs on a thread of its own and
    // leaves this one free to watch the fake. If no answer comes, status stays 0 and the check
    // below fails.
    std::thread call([&status, &body] {
        auto res = ApiClient()->Get(FamilyRoute("v2", "concessaoaposentadoria", "?ref=20250115"));
        if (res) status = res->status, body = res->body;
    });
    // The result is kept and checked after the join. A failed assertion at this point would leave
    // the test with the thread still running and its posts held, and destroying a joinable thread
    // ends the process.
    const bool three = Ezv().WaitHeldAtOnce(3);
    Ezv().Release();
    call.join();
    EXPECT_TRUE(three);
    EXPECT_EQ(status, 200) << body;
    EXPECT_EQ(sent(), (std::vector<std::string>{"g1", "g2", "g3", "g4", "g5"}));
    EXPECT_EQ(recorded(), 5);
    // The run's answer is the last grant's, whichever post ended last.
    const json answer = json::parse(body, nullptr, false);
    // Parsing without exceptions turns a body that is no JSON into a discarded value, which is not
    // an object, so the test fails here with the body in its message.
    ASSERT_TRUE(answer.is_object()) << body;
    // idControleInterno must be the submission recorded for grant 5. Taking the answer that came
    // in last would give another id whenever an earlier grant's post was the slowest.
    EXPECT_EQ(answer["data"]["data"]["modelArray"][0].value("idControleInterno", 0),
              Count("SELECT EZAVODO_REMESSA_ID FROM EZAVODO_REMESSA_CTR WHERE EZAVODO_APOSENTADORIA_ID = 5"))
        << body;

    // g2 refused: g1 was recorded before g4 began; g3 and g4, under way with g2, are recorded; g5 never posted.
    SetUp();
    insertGrants();
    // All five posts share one path, so the fake has to pick its answer by the body. The text is
    // matched as the payload writes it, with no space after the colon.
    Ezv().AnswerWhen("\"numeroMatricula\":\"g2\"", 400, R"({"mensagem":"recusado g2"})");
    auto refused = ApiClient()->Get(FamilyRoute("v2", "concessaoaposentadoria", "?ref=20250115"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_NE(refused->body.find("recusado g2"), std::string::npos) << refused->body;
    EXPECT_EQ(sent(), (std::vector<std::string>{"g1", "g2", "g3", "g4"}));
    // Four posts and three records: g2 is the one posted but not recorded. The loop below makes
    // sure that the three are those of g1, g3 and g4, and not a repeated one.
    EXPECT_EQ(recorded(), 3);
    for (int id : {1, 3, 4})
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE EZAVODO_APOSENTADORIA_ID = " + std::to_string(id)), 1)
            << id;
}

TEST_F(Families, RequestsRefusedBeforeAnythingIsReadOrPosted) {
    auto cases = RefusedRequests("1x", "?ref=20230115&id=99");
    cases.push_back({"seven digits", "?ref=2025011", false, "Parâmetros inválidos"});
    // 4294967296 is 2 to the power of 32: cut to 32 bits it would become 0, an id that names no
    // single record. The request has to fail instead of running with that value.
    cases.push_back({"id beyond 32 bits", "?ref=20250115&id=4294967296", false,
                     "'4294967296' is not a valid integer value"});
    for (const TGrantCase& family : kGrants) {
        for (auto& c : cases) {
            SetUp();
            // A row that the request could send. Without it the check for no posts would also hold
            // for a request that was accepted and found nothing.
            InsertRow(family.table, Join(Base("GR", 1, "2025-01-10"), {{"NUMEROMATRICULA", "'x'"}}));
            // Moves the unit to entity 2 while the caller belongs to entity 1, so the refusal
            // comes from ownership and not from the form of the request.
            if (c.foreignUnit) Sql("UPDATE PYX_ENTIDADE_SEFIP SET ES_CODIGO = 2");
            auto res = ApiClient()->Get(FamilyRoute("v3", family.resource, c.query));
            ASSERT_TRUE(res) << c.name;
            EXPECT_EQ(res->status, 400) << c.name << res->body;
            json body = Body(res);
            EXPECT_EQ(body["data"], c.data) << family.name << ": " << c.name;
            EXPECT_EQ(body["error"], kApFail) << c.name;
            EXPECT_TRUE(EzavodoPosts().empty()) << c.name;
        }
    }
    // A portal (employee) token never reaches the route.
    json portal = {{"status", true}, {"data", {{"modelArray", {{{"funCodigo", 1}}}}}}, {"accessRouterUser", "orvanePYX"}};
    // The client is built here because the requests must carry the employee token in place of the
    // one that ApiClient sends.
    httplib::Client client("127.0.0.1", horse::THorse::Port());
    client.set_default_headers(
        {{"Authorization", "Bearer " + THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", portal.dump())}});
    for (const TGrantCase& family : kGrants) {
        auto res = client.Get(FamilyRoute("v2", family.resource, "?ref=20250115"));
        ASSERT_TRUE(res);
        // 401 and not the 400 of the cases above: the request is turned away for who is asking,
        // before its parameters are looked at.
        EXPECT_EQ(res->status, 401) << family.name;
    }
}

// ---- act documents -------------------------------------------------------------------------------------

TEST_F(Families, DocumentsWithoutTheirPdfFailTheListWithThreeItemsEach) {
    // The text is 22 bytes long, so it passes the normal limit and exceeds the limit of 10 set
    // below. The same file can thus be used as a refused one and as a good one.
    repo_.Write("repo/ARQUIVOS/S3/2024/03/LEI9802.PDF", "%PDF-1.4 grande demais");
    // This file does exist. From ARQUIVOS/S3/2024/03 under the repository, five steps up lead one
    // level above "repo", and "fora" lies there. The document is therefore refused for its place
    // and not for a missing file.
    repo_.Write("fora/LEI9803.PDF", "%PDF-1.4 fora");
    Sql("INSERT INTO PYX_LEI (LEI_CODIGO, LEI_DATAPUBLICACAO, ARQ_NOMEARQPDF) VALUES (9802, '2024-03-05', 'LEI9802.PDF')");
    // 9803's name leads out of the repository.
    Sql("INSERT INTO PYX_LEI (LEI_CODIGO, LEI_DATAPUBLICACAO, ARQ_NOMEARQPDF) VALUES (9803, '2024-03-05', "
        "'..\\..\\..\\..\\..\\fora\\LEI9803.PDF')");
    const uint64_t limit = TEzavodoConfigControllerClass::MaxFileBytes;
    TEzavodoConfigControllerClass::MaxFileBytes = 10;
    // Puts the static limit back when the test ends, also after a failed assertion. The test
    // changes the limit several times itself, so the value saved at the start is the one restored.
    struct Restore {
        uint64_t value;
        ~Restore() { TEzavodoConfigControllerClass::MaxFileBytes = value; }
    } restore{limit};
    // Rows, in order: flag not "S"; over the size limit; outside the repository; one with its file.
    auto rows = [](const std::string& table, const std::string& key, const std::string& value) {
        int n = 0;
        // The law codes are written without quotes because they are numbers in the SQL, and NULL
        // is the word itself. The fourth row has its content in the database, so it needs no law
        // and must add nothing to the errors.
        for (auto [flag, law, file] : std::vector<std::tuple<const char*, const char*, const char*>>{
                 {"N", "9801", "NULL"}, {"S", "9802", "NULL"}, {"S", "9803", "NULL"}, {"N", "0", "'UERG'"}}) {
            ++n;
            auto values = Join(Base("DOC", n, "2025-01-05"),
                               {{key, value}, {"EXT_ARQ_REPOSITORIO", Quote(flag)}, {"EXT_LEI_CODIGO", law},
                                {"ARQUIVO", file}, {"NOMEARQUIVO", "'db.pdf'"}, {"EXT_ARQ_NOMEARQPDF", Quote("p" + std::to_string(n))}});
            // For the law list the key is LEI_CODIGO itself, and naming that column twice would
            // make the insert invalid. The other lists get 701 to 704, so that a message shows
            // whether it took the row's own law.
            if (key != "LEI_CODIGO") values.push_back({"LEI_CODIGO", "70" + std::to_string(n)});
            InsertRow(table, values);
        }
    };
    // Builds the expected error list: for each document the file looked for, then the law or the
    // competition it belongs to, then a separator. Three documents give nine items, and the
    // position of an item tells which document it is about.
    auto items = [](const char* kind, const std::vector<std::string>& names, const std::vector<std::string>& ids) {
        json out = json::array();
        for (size_t i = 0; i < names.size(); ++i) {
            if (std::string(kind) == "lei") {
                out.push_back({{"path", "nomeArquivo"}, {"message", "Arquivo PDF não encontrado para a lei. [" + names[i] + "]"}});
                out.push_back({{"path", "lei"}, {"message", "Lei: " + ids[i]}});
            } else {
                out.push_back({{"path", "nomeArquivo"}, {"message", "Arquivo PDF não encontrado para o concurso. [" + names[i] + "]"}});
                out.push_back({{"path", "concurso"}, {"message", "Concurso ID: " + ids[i]}});
            }
            // The empty item closes the group of each document, including the last.
            out.push_back({{"path", "dummy"}, {"message", ""}});
        }
        return out;
    };
    // The name in the message is relative to the repository and uses backslashes, as it is put
    // together from the law's date and file name. The row whose flag is not 'S' has no such name,
    // hence the empty text in the lists below.
    const std::string lei2 = "ARQUIVOS\\S3\\2024\\03\\LEI9802.PDF";
    const std::string lei3 = "ARQUIVOS\\S3\\2024\\03\\..\\..\\..\\..\\..\\fora\\LEI9803.PDF";
    // The law and publication lists, read as a parent's children.
    auto connection = TLibFunctionsDatabase::newConnection();
    TVarsPYX vars(connection);
    // Stands in for the call that a run would make: the unit and the end of the window are filled
    // in by hand, because the child query is read here directly and not through a route.
    TAtosPessoalCall call;
    call.Connection = connection;
    call.CodigoUG = "42";
    call.Fim = TBrFormat::EncodeDateTime(2025, 1, 31);
    // A bare parent with the two ids that the queries take from it. Each query uses its own: 55
    // for the law documents, 66 for the publication ones.
    TAtosPessoalModelEx parent;
    parent.FLEI_CODIGO = 55;
    parent.FCONCURSO_ID = 66;
    struct Case {
        const char* name;
        const TAtosPessoalQuery& query;
        const char* table;
        const char* key;
        const char* value;
        // Null means that the full list is not compared and that its size and a few items are
        // checked instead.
        json expected;
    } cases[] = {
        {"law documents", TDocumentoAtosPessoalDTO_DAO::Lei(), "EZAVODO_DTO_DOC_LEI_AMOSTRA", "LEI_CODIGO", "55",
         items("lei", {"", lei2, lei3}, {"55", "55", "55"})},
        {"publication documents", TDocumentoAtosPessoalDTO_DAO::Concurso(), "EZAVODO_DTO_DOC_PUB_AMOSTRA", "CONCURSO_ID",
         "66", json()},
    };
    for (auto& c : cases) {
        rows(c.table, c.key, c.value);
        try {
            // A document without its file must not end the read at once: the rows are gone through
            // first and the exception then carries the items of all three, so a user sees them in
            // one answer.
            TAtosPessoalFamilyDAO::Read(c.query, call, &parent);
            ADD_FAILURE() << c.name << " read without failing";
        } catch (const std::exception& e) {
            // The exception's text is itself a JSON array. A failure of another kind, such as one
            // from the database, does not parse and is shown as it is by the assertion.
            json raised = json::parse(e.what(), nullptr, false);
            ASSERT_TRUE(raised.is_array()) << e.what();
            if (!c.expected.is_null()) {
                EXPECT_EQ(raised, c.expected) << c.name;
            } else {
                // The naming service does not know publication 9801..9803 as laws: no file is found.
                ASSERT_EQ(raised.size(), 9u) << e.what();
                // With three items per document, item 3 opens the second document's group and item
                // 4 names its competition, with the id of the parent.
                EXPECT_EQ(raised[3]["path"], "nomeArquivo");
                EXPECT_EQ(raised[4]["message"], "Concurso ID: 66");
            }
        }
    }
    // The law documents of the one law that has its file, and the row with the file in the database.
    Sql("DELETE FROM EZAVODO_DTO_DOC_LEI_AMOSTRA WHERE ID IN (1, 3)");
    // With the normal limit back, the 22 bytes are accepted; rows 2 and 4 remain and both can be
    // read.
    TEzavodoConfigControllerClass::MaxFileBytes = limit;
    // The read finds the PDF; between the load for a post and the release the row holds the mark of the
    // checked file, which the body's writer replaces with the file's Base64 text.
    TChildItems read = TAtosPessoalFamilyDAO::Read(TDocumentoAtosPessoalDTO_DAO::Lei(), call, &parent);
    // The first is the document of law 9802, the second the one whose content is in the database.
    // The checks below follow the two side by side.
    ASSERT_EQ(read.size(), 2u);
    const json inDatabase = {{"arquivo", "UERG"}, {"nomeArquivo", "db.pdf"}};
    // After the read the name is known and the content is not yet in the row, so a list of many
    // documents does not hold their files in memory. Text that came from the database is there
    // from the start.
    EXPECT_EQ(static_cast<TAtosPessoalModel&>(*read[0]).PayloadJson().dump(), json({{"nomeArquivo", "LEI9802.PDF"}}).dump());
    for (auto& row : read) TAtosPessoalFamilyDAO::LoadFiles(TDocumentoAtosPessoalDTO_DAO::Lei(), *row);
    const json loaded = static_cast<TAtosPessoalModel&>(*read[0]).PayloadJson();
    const std::string mark = loaded.value("arquivo", "");
    ASSERT_TRUE(TPostFiles::IsMark(mark)) << loaded.dump();
    // The size is known from the mark without producing the text: 22 bytes make 32 characters of
    // Base64. It must agree with what the writer puts out.
    EXPECT_EQ(TPostFiles::Base64Size(mark), TLibFunctions::EncodeBase64("%PDF-1.4 grande demais").size());
    std::string written;
    // Appends the quotes along with the text, so a writer of bodies puts this in place of the
    // whole JSON value.
    TPostFiles::WriteQuoted(mark, written);
    EXPECT_EQ(written, "\"" + TLibFunctions::EncodeBase64("%PDF-1.4 grande demais") + "\"");
    EXPECT_EQ(static_cast<TAtosPessoalModel&>(*read[1]).PayloadJson().dump(), inDatabase.dump());
    // Releasing undoes what loading did and no more: the first row loses its mark, while the
    // second keeps the text that was never a file.
    for (auto& row : read) TAtosPessoalFamilyDAO::ReleaseFiles(TDocumentoAtosPessoalDTO_DAO::Lei(), *row);
    EXPECT_EQ(static_cast<TAtosPessoalModel&>(*read[0]).PayloadJson().dump(), json({{"nomeArquivo", "LEI9802.PDF"}}).dump());
    EXPECT_EQ(static_cast<TAtosPessoalModel&>(*read[1]).PayloadJson().dump(), inDatabase.dump());
    // A mark let go is never written into a body.
    std::string after;
    // The release made the mark invalid. Throwing keeps the text of the mark itself from being
    // sent to eZavodo as if it were the content of a document.
    EXPECT_THROW(TPostFiles::WriteQuoted(mark, after), std::logic_error);
    // A PDF gone between the read and the post fails the load with that document's three items.
    TChildItems again = TAtosPessoalFamilyDAO::Read(TDocumentoAtosPessoalDTO_DAO::Lei(), call, &parent);
    std::filesystem::remove(repo_.Path() + "repo/ARQUIVOS/S3/2024/03/LEI9802.PDF");
    try {
        TAtosPessoalFamilyDAO::LoadFiles(TDocumentoAtosPessoalDTO_DAO::Lei(), *again[0]);
        ADD_FAILURE() << "a missing PDF was loaded";
    } catch (const std::exception& e) {
        // Here the brackets hold the bare file name, because that is what the row kept after the
        // read, while the failing read above gave the name with its folders.
        EXPECT_EQ(json::parse(e.what(), nullptr, false), items("lei", {"LEI9802.PDF"}, {"55"})) << e.what();
    }
    // Written again so that the next part finds the file and refuses it for its size, as in the
    // first part.
    repo_.Write("repo/ARQUIVOS/S3/2024/03/LEI9802.PDF", "%PDF-1.4 grande demais");

    // Concession documents through the retirement route: "Lei: " names each row's own law.
    TEzavodoConfigControllerClass::MaxFileBytes = 10;
    // The grant that the documents are attached to. Its id 11 is the value given to
    // APOSENTADORIA_ID in the next line.
    InsertRow("EZAVODO_DTO_APO_AMOSTRA", Join(Base("GR", 1, "2025-01-10"), {{"EZAVODO_APOSENTADORIA_ID", "11"}}));
    rows("EZAVODO_DTO_DOC_CNC_AMOSTRA", "APOSENTADORIA_ID", "11");
    // The rows were inserted without the pension's column. It is set to 0, the value that the
    // grant test also uses for no grant of the other kind.
    Sql("UPDATE EZAVODO_DTO_DOC_CNC_AMOSTRA SET PENSAO_ID = 0");
    auto res = ApiClient()->Get(FamilyRoute("v2", "concessaoaposentadoria", "?ref=20250115"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    // The laws are 701 to 703, one for each row, where the law list repeated its parent's 55. The
    // fourth document is complete, so nothing is said of 704, but the grant is still not posted.
    EXPECT_EQ(Body(res)["data"], items("lei", {"", lei2, lei3}, {"701", "702", "703"})) << res->body;
    EXPECT_TRUE(EzavodoPosts().empty());
}

TEST(FamilyFiles, FileNamesAndFullNamesInsideTheRepository) {
    for (auto [name, file] : std::vector<std::pair<const char*, const char*>>{
             {"ARQUIVOS\\S3\\2024\\LEI.PDF", "LEI.PDF"}, {"a/b/c.pdf", "c.pdf"}, {"C:LEI.PDF", "LEI.PDF"}, {"x.pdf", "x.pdf"}})
        EXPECT_EQ(TDocumentoAtosPessoalDTO_DAO::FileName(name), file) << name;
    // "repo" is the root and "outro" a folder beside it with a file of the same name. The second
    // file can be read, so what refuses it is the comparison with the root.
    TTempDir dir;
    dir.Write("repo/a/lei.pdf", "%PDF");
    dir.Write("outro/lei.pdf", "%PDF");
    EXPECT_EQ(TEzavodoConfigControllerClass::FileToBase64(dir.Path() + "repo", dir.Path() + "repo/a/lei.pdf"),
              TLibFunctions::EncodeBase64("%PDF"));
    EXPECT_THROW(TEzavodoConfigControllerClass::FileToBase64(dir.Path() + "repo", dir.Path() + "outro/lei.pdf"),
                 std::runtime_error);
    // Over the limit: a sparse file of 64 MiB and one byte.
    std::filesystem::resize_file(dir.Path() + "repo/a/lei.pdf", (64ull << 20) + 1);
    // The name is relative this time and is resolved against the root. The file was made to grow
    // without writing its content, so the test costs little although its nominal size is above 64
    // MiB.
    EXPECT_THROW(TEzavodoConfigControllerClass::FileToBase64(dir.Path() + "repo", "a/lei.pdf"), std::runtime_error);
}

TEST(FamilyLogs, PayloadsAreLoggedWithoutFilesCpfsOrBankAccounts) {
    // A file's content is removed with its key, while personal numbers keep their key and show
    // "***", so the log still tells that they were sent. The two spellings of the CPF key are both
    // masked, and the agency along with the account.
    const std::string logged = TEzavodoConfigControllerClass::RedactText(
        R"({"numeroCpf":"12345678901","numeroCPF":"1","documentos":[{"arquivo":"JVBER","nomeArquivo":"a.pdf"}],)"
        R"("numeroContaBancaria":"99887","codigoAgencia":"0001","nome":"x"})");
    EXPECT_EQ(logged, R"({"numeroCpf":"***","numeroCPF":"***","documentos":[{"nomeArquivo":"a.pdf"}],)"
                      R"("numeroContaBancaria":"***","codigoAgencia":"***","nome":"x"})");
    // File contents are left out before the text is parsed: only members named "arquivo" lose their value.
    struct Case {
        // The first text has an escaped quote inside the value and an escaped backslash at its
        // end, so the end of the value cannot be found by looking for the next quote. The second
        // has a key that merely resembles the name, the name inside another value, and a null.
        const char* text;
        const char* logged;
    } cases[] = {
        {R"({"arquivo" : "QU\"JD\\","nome":"a"})", R"({"nome":"a"})"},
        {R"({"\"arquivo":"x","nota":"y \"arquivo\":\"z\"","arquivo":null})", R"({"\"arquivo":"x","nota":"y \"arquivo\":\"z\""})"},
        {R"([{"documentos":[{"arquivo":"QUJD"},{"arquivo":"REVG","nomeArquivo":"b.pdf"}]}])",
         R"([{"documentos":[{},{"nomeArquivo":"b.pdf"}]}])"},
    };
    for (auto& c : cases) EXPECT_EQ(TEzavodoConfigControllerClass::RedactText(c.text), c.logged) << c.text;
}

// ---- machinery pieces ------------------------------------------------------------------------------------

TEST(FamilyAmounts, RightmostSeparatorIsTheDecimalPointAndBadAmountsCountZero) {
    // The rightmost of the two signs decides: "1.234,56" and "1,234.56" both give 1234.56, and
    // "1,2,3" gives 12.3 because the earlier comma is dropped. "0,12346" shows the rounding to
    // four places. What cannot be read counts as 0, so one bad amount does not stop a sum.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"1.234,56", 1234.56}, {"1,234.56", 1234.56}, {"12,5", 12.5}, {"12.5", 12.5}, {"1234", 1234},
                 {"0,12346", 0.1235}, {"-987654321", 0}, {"", 0}, {"abc", 0}, {"1,2,3", 12.3}, {"-3,50", -3.5}};
    for (auto& c : cases) EXPECT_DOUBLE_EQ(TAtosPessoalAmounts::Parse(c.text), c.value) << c.text;
    EXPECT_EQ(TAtosPessoalAmounts::Format(1234.566), "1234.57");
    EXPECT_EQ(TAtosPessoalAmounts::Format(0), "0.00");
    EXPECT_EQ(TAtosPessoalAmounts::Format(-0.5), "-0.50");
    // The second amount adds nothing: 10.10 plus 0, written with two places and a point.
    EXPECT_EQ(TAtosPessoalAmounts::Format(TAtosPessoalAmounts::Parse("10,10") + TAtosPessoalAmounts::Parse("-987654321")),
              "10.10");
}

TEST(FamilyMachinery, SelectBindsEveryArgumentAndReadsTheDeclaredColumns) {
    // The select begins with the four base columns, then those of Columns, then the payload's in
    // their declared order. Unit and dates are bound for every query and the declared arguments
    // follow as :A1 and so on, so no value is written into the SQL text.
    const std::string sql = TAtosPessoalFamilyDAO::SelectText(DependenteQuery());
    EXPECT_EQ(sql, "SELECT SEL.REMESSA_ORIGEM_SIGLA, SEL.ID, SEL.REFERENCIA, SEL.ENTIDADE_ID, SEL.TBL_CONTRATO_ID, "
                   "SEL.NOME, SEL.CAMPOV1 FROM SP_EZAVODO_DTO_TST_DEP(:CODIGO_UG, :INICIO, :FIM, :A1) SEL ORDER BY SEL.ID");
    // A base or payload column that Columns names is read at its place there; a select-only one where it stands.
    const TAtosPessoalQuery placed{.Procedure = "SP_EZAVODO_DTO_TST_DEP",
                                   .Model = TTesteDependenteDTO_Model::Meta,
                                   .Columns = {"ENTIDADE_ID", "REFERENCIA", "CAMPOV1",
                                               TAtosPessoalColumn::SelectOnly("DEPENDENTE_ID")},
                                   .OrderBy = "SEL.DEPENDENTE_ID"};
    // ENTIDADE_ID and REFERENCIA change places and CAMPOV1 moves ahead of NOME, because Columns
    // lists them so; none is selected twice. Without declared arguments three parameters remain.
    EXPECT_EQ(TAtosPessoalFamilyDAO::SelectText(placed),
              "SELECT SEL.REMESSA_ORIGEM_SIGLA, SEL.ID, SEL.ENTIDADE_ID, SEL.REFERENCIA, SEL.CAMPOV1, SEL.DEPENDENTE_ID, "
              "SEL.NOME FROM SP_EZAVODO_DTO_TST_DEP(:CODIGO_UG, :INICIO, :FIM) SEL ORDER BY SEL.DEPENDENTE_ID");
    // The children stand where they were declared; an empty one is left out of the payload, its count sent.
    TTesteServidorDTO_Model m;
    // An empty text is left out of the payload, and so is campoV2, which was not set.
    m.Fnome = "";
    // The marker for an integer without a value. It is sent as null, unlike the 0 set further
    // down, which is a real value and is sent as 0.
    m.Fvalor = kNoValue;
    // Sets the count from the collection. It has to be called again after the collection changes,
    // as below, since adding a child does not touch the count.
    TAtosPessoalFamilyDAO::Totalizar(m);
    EXPECT_EQ(m.PayloadJson().dump(), R"({"valor":null,"quantidadeDependentes":0})");
    auto child = std::make_unique<TTesteDependenteDTO_Model>();
    // A text is sent as it stands, even when it begins like a number.
    child->Fnome = "-987654321/x";
    m.FDependentes.push_back(std::move(child));
    m.Fvalor = 0;
    TAtosPessoalFamilyDAO::Totalizar(m);
    EXPECT_EQ(m.PayloadJson().dump(), R"({"valor":0,"quantidadeDependentes":1,"dependentes":[{"nome":"-987654321/x"}]})");
}

// ---- declarations ----------------------------------------------------------------------------------------

// A parent class with one collection ("itens", counted in qtdeItens) and its item class; and a parent whose
// collection names a count field it lacks.
class TTesteItemDTO_Model : public TAtosPessoalModelEx {
    // Its other fields, such as TBL_CONTRATO_ID, are inherited from the base class; the
    // declarations below use that one as an argument and as a control column.
    NB_MODEL_EXTENDS(TTesteItemDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, nome, NoFlags, "nome")
};
class TTesteLoteDTO_Model : public TAtosPessoalModelEx {
    // The collection and its count are tied together by the text "FqtdeItens". The compiler cannot
    // check such a name, so a misspelling is found by the check at start-up.
    NB_MODEL_EXTENDS(TTesteLoteDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_FIELD_JSON(std::string, nome, NoFlags, "nome")
    NB_FIELD_JSON(int32_t, qtdeItens, NoFlags, "quantidadeItens")
    NB_CHILDREN(TTesteItemDTO_Model, Itens, NoFlags, "itens", "FqtdeItens")
};
class TTesteLoteSemContagemDTO_Model : public TAtosPessoalModelEx {
    NB_MODEL_EXTENDS(TTesteLoteSemContagemDTO_Model, TAtosPessoalModelEx, NoTable())
    NB_CHILDREN(TTesteItemDTO_Model, Itens, NoFlags, "itens", "FqtdeIten")
};

using TQueryOf = const TAtosPessoalQuery& (*)();

// A query constant as the function a declaration names.
template <const TAtosPessoalQuery& AQuery>
const TAtosPessoalQuery& QueryOf() {
    // A plain function pointer cannot carry a value with it, so the constant is a template
    // argument and each query gets a function of its own. This works for objects with static
    // storage, which the constants below are.
    return AQuery;
}

// The declarations under test differ in their query alone, so what the check reports comes from
// the query or its models. The class name given here is what a start-up error begins with.
TAtosPessoalFamilyDef LoteFamily(TQueryOf AQuery) {
    return {.ClassName = "TTesteLoteDTO_Controller",
            .Resource = "testelote",
            .Path = "/atosdepessoal/testelote/enviar",
            .Evento = "TESTE LOTE",
            .Query = AQuery};
}

const TAtosPessoalQuery kItens{.Procedure = "SP_I",
                               .Model = TTesteItemDTO_Model::Meta,
                               .Args = {TAtosPessoalArg::Parent("TBL_CONTRATO_ID")}};
// The declaration that matches its models. The faulty ones below are variations of it, each meant
// to give one particular message.
const TAtosPessoalQuery kLote{.Procedure = "SP_L",
                              .Model = TTesteLoteDTO_Model::Meta,
                              .Children = {{.Collection = "itens", .Query = QueryOf<kItens>}},
                              .Control = {{.From = "TBL_CONTRATO_ID", .To = "TBL_CONTRATO_ID"}}};
// Each of these names one thing that its models lack.
const TAtosPessoalQuery kColecaoErrada{.Procedure = "SP_L",
                                       .Model = TTesteLoteDTO_Model::Meta,
                                       .Children = {{.Collection = "item", .Query = QueryOf<kItens>}}};
// Used as a child below: its rows are of another class than the items that the collection holds.
const TAtosPessoalQuery kOutraClasse{.Procedure = "SP_M", .Model = TTesteLoteSemContagemDTO_Model::Meta};
const TAtosPessoalQuery kColecaoDeOutraClasse{.Procedure = "SP_L",
                                              .Model = TTesteLoteDTO_Model::Meta,
                                              .Children = {{.Collection = "itens", .Query = QueryOf<kOutraClasse>}}};
// The model has the collection, but no child is declared to read it; left unnoticed, the payload
// would go out without its items.
const TAtosPessoalQuery kColecaoSemLeitura{.Procedure = "SP_L", .Model = TTesteLoteDTO_Model::Meta};
const TAtosPessoalQuery kColecaoLidaDuasVezes{.Procedure = "SP_L",
                                              .Model = TTesteLoteDTO_Model::Meta,
                                              .Children = {{.Collection = "itens", .Query = QueryOf<kItens>},
                                                           {.Collection = "itens", .Query = QueryOf<kItens>}}};
// "nome" is a field of the parent, but a text. An argument taken from the parent has to be an
// integer field, so it is refused like a name that does not exist.
const TAtosPessoalQuery kItensPorTexto{.Procedure = "SP_I",
                                       .Model = TTesteItemDTO_Model::Meta,
                                       .Args = {TAtosPessoalArg::Parent("nome")}};
const TAtosPessoalQuery kPaiPorTexto{.Procedure = "SP_L",
                                     .Model = TTesteLoteDTO_Model::Meta,
                                     .Children = {{.Collection = "itens", .Query = QueryOf<kItensPorTexto>}}};
// From has to be an integer field of the row that is read; here the "_ID" is missing from its
// name.
const TAtosPessoalQuery kControleDaLinha{.Procedure = "SP_I",
                                         .Model = TTesteItemDTO_Model::Meta,
                                         .Control = {{.From = "TBL_CONTRATO", .To = "TBL_CONTRATO_ID"}}};
// The opposite side: From is right, and To names no column of the control table.
const TAtosPessoalQuery kControleDoControle{.Procedure = "SP_I",
                                            .Model = TTesteItemDTO_Model::Meta,
                                            .Control = {{.From = "TBL_CONTRATO_ID", .To = "CONTRATO_ID"}}};
// TBL_CONTRATO_ID has a field to go to, CONTRATO_ID has none. Unless it is marked as select-only,
// such a column is taken for a misspelling.
const TAtosPessoalQuery kColunaSemCampo{.Procedure = "SP_I",
                                        .Model = TTesteItemDTO_Model::Meta,
                                        .Columns = {"TBL_CONTRATO_ID", "CONTRATO_ID"}};
// An id that only orders the rows, read without a field: declared so it passes; a field that holds a column
// declared so is refused.
const TAtosPessoalQuery kColunaSoSelecionada{
    .Procedure = "SP_I",
    .Model = TTesteItemDTO_Model::Meta,
    .Columns = {"TBL_CONTRATO_ID", TAtosPessoalColumn::SelectOnly("CONTRATO_ID")},
    .OrderBy = "SEL.CONTRATO_ID"};
// Marking a column that does have a field is refused too, as its value would be read while the
// declaration says that it is not used.
const TAtosPessoalQuery kSoSelecionadaComCampo{.Procedure = "SP_I",
                                               .Model = TTesteItemDTO_Model::Meta,
                                               .Columns = {TAtosPessoalColumn::SelectOnly("TBL_CONTRATO_ID")}};
// An expression with an alias passes, because the name after AS is the one matched with the
// fields.
const TAtosPessoalQuery kColunaComNome{.Procedure = "SP_I",
                                       .Model = TTesteItemDTO_Model::Meta,
                                       .Columns = {"CODIGO AS TBL_CONTRATO_ID"}};
const TAtosPessoalQuery kSemContagem{.Procedure = "SP_M",
                                     .Model = TTesteLoteSemContagemDTO_Model::Meta,
                                     .Children = {{.Collection = "itens", .Query = QueryOf<kItens>}}};

// The check at start-up names what a declaration's models lack.
TEST(FamilyDeclarations, ANameThatItsModelLacksFailsTheCheckNamingIt) {
    struct Case {
        TQueryOf query;
        const char* fault;  // empty: the declaration matches its models
    } cases[] = {
        {QueryOf<kLote>, ""},
        {QueryOf<kColecaoErrada>, "SP_L > \"item\": TTesteLoteDTO_Model has no child collection of that name"},
        {QueryOf<kColecaoDeOutraClasse>,
         "SP_L > \"itens\": its query reads TTesteLoteSemContagemDTO_Model into a collection of TTesteItemDTO_Model"},
        {QueryOf<kColecaoSemLeitura>, "SP_L: no child reads the collection \"itens\" of TTesteLoteDTO_Model"},
        {QueryOf<kColecaoLidaDuasVezes>, "SP_L > \"itens\": read twice"},
        {QueryOf<kPaiPorTexto>,
         "SP_L > \"itens\" SP_I: the argument's parent column \"nome\" is no integer field of TTesteLoteDTO_Model"},
        {QueryOf<kControleDaLinha>,
         "SP_I: the control column \"TBL_CONTRATO\" is no integer field of TTesteItemDTO_Model"},
        {QueryOf<kControleDoControle>, "SP_I: \"CONTRATO_ID\" is no column of EZAVODO_REMESSA_CTR"},
        {QueryOf<kColunaSemCampo>,
         "SP_I: the column \"CONTRATO_ID\" is read into no field of TTesteItemDTO_Model and is not declared select-only"},
        {QueryOf<kColunaSoSelecionada>, ""},
        {QueryOf<kSoSelecionadaComCampo>,
         "SP_I: the select-only column \"TBL_CONTRATO_ID\" is read into a field of TTesteItemDTO_Model"},
        {QueryOf<kColunaComNome>, ""},
        {QueryOf<kSemContagem>,
         "SP_M: the count field FqtdeIten of \"itens\" is no integer field of TTesteLoteSemContagemDTO_Model"},
    };
    // Each case goes one of two ways: a check that returns must have an empty fault, and one that
    // throws must have a text. A sound declaration that is refused and a faulty one that is
    // accepted both fail here.
    for (const auto& c : cases) {
        try {
            TAtosPessoalFamilies::Check(LoteFamily(c.query));
            EXPECT_EQ(std::string(c.fault), "");
        } catch (const std::logic_error& e) {
            EXPECT_NE(*c.fault, '\0') << e.what();
            // Searched for and not compared whole, since the message may hold more than this one
            // fault.
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
    }
    // Built from the sound query of the first case, so the missing resource is the one thing to
    // report.
    TAtosPessoalFamilyDef unnamed = LoteFamily(cases[0].query);
    unnamed.Resource = nullptr;
    try {
        TAtosPessoalFamilies::Check(unnamed);
        ADD_FAILURE() << "a family without its resource";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("no Resource"), std::string::npos) << e.what();
    }
}

// The start-up check of the product's families, and what ends a start: a family that does not match its
// models, two families of one resource.
TEST(FamilyDeclarations, StartUpChecksEveryFamilyAndOneResourceEach) {
    // Checks the real declarations, so a misspelt name in a product family fails this test before
    // it could stop a server from starting.
    EXPECT_NO_THROW(TAtosPessoalFamilies::CheckAll(TAtosPessoalFamilies::Product()));
    const TAtosPessoalFamilyDef misspelt = LoteFamily(QueryOf<kColecaoErrada>);
    const TAtosPessoalFamilyDef servants = ServidorFamily();
    // Same resource under another class name: each of the two is right by itself, and the clash
    // appears only when they are checked together.
    TAtosPessoalFamilyDef again = servants;
    again.ClassName = "TTesteOutroServidorDTO_Controller";
    struct Case {
        // Pointers to the locals above, which therefore have to outlive the cases.
        std::vector<const TAtosPessoalFamilyDef*> families;
        const char* fault;
    } cases[] = {
        {{&servants, &misspelt}, "TTesteLoteDTO_Controller: SP_L > \"item\""},
        {{&servants, &again}, "the resource \"testeservidor\" belongs to two families"},
    };
    for (const auto& c : cases) {
        try {
            TAtosPessoalFamilies::CheckAll(c.families);
            ADD_FAILURE() << c.fault;
        } catch (const EStartupError& e) {
            // CheckAll raises a start-up error with the family's class name in front of the fault,
            // where Check alone raises a logic error. The name tells which of many families has to
            // be corrected.
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
    }
}

TEST(FamilyDeclarations, EveryProductFamilyIsRoutedAndDocumentedUnderV2AndV3) {
    std::set<std::pair<horse::TMethodType, std::string>> served;
    for (const auto& route : horse::THorse::Routes().List()) served.insert(route);
    const json doc = TSwaggerDoc::Document();
    // Without this, an empty list of families would let the loop pass without having checked
    // anything.
    ASSERT_FALSE(TAtosPessoalFamilies::Product().empty());
    for (const auto* family : TAtosPessoalFamilies::Product()) {
        for (const std::string version : {"v2", "v3"}) {
            const std::string path =
                "/api/" + version + "/nimbrel/ezavodo/pyx/atospessoal/" + family->Resource + "/enviar/";
            // The route table writes the path parameter with a colon, the document in braces; the
            // rest of the path is the same text.
            EXPECT_TRUE(served.count({horse::TMethodType::mtGet, path + ":codigo_ug"})) << path;
            EXPECT_TRUE(doc["paths"].contains(path + "{codigo_ug}")) << path;
        }
        for (const TModelMeta* model : family->Documents())
            EXPECT_TRUE(doc["definitions"].contains(model->ClassName)) << family->Resource << " " << model->ClassName;
    }
}

// The families of envelopes that the product names by their envelope DAOs are run by those classes.
TEST(FamilyDeclarations, TheEnvelopeFamiliesAreRunByTheirNamedDAOs) {
    // The lambdas capture nothing, so they turn into plain function pointers. Each asks by
    // dynamic_cast whether the object made for a family is of the class expected for that
    // resource.
    const std::map<std::string, bool (*)(const TAtosPessoalDAOBase*)> named = {
        {"servidor", [](const TAtosPessoalDAOBase* d) { return dynamic_cast<const TServidorEnviarDTO_DAO*>(d) != nullptr; }},
        {"dadosfuncionaisagentepublicoativo",
         [](const TAtosPessoalDAOBase* d) {
             return dynamic_cast<const TDadosFuncionaisAgentePublicoAtivoEnviarDTO_DAO*>(d) != nullptr;
         }},
        {"dadosvinculoinativo",
         [](const TAtosPessoalDAOBase* d) { return dynamic_cast<const TDadosVinculoInativoEnviarDTO_DAO*>(d) != nullptr; }},
        {"dadosvinculopensionista",
         [](const TAtosPessoalDAOBase* d) {
             return dynamic_cast<const TDadosVinculoPensionistaEnviarDTO_DAO*>(d) != nullptr;
         }},
        {"folhapagamento",
         [](const TAtosPessoalDAOBase* d) {
             return dynamic_cast<const TFolhaPagamentoServidorEnviarDTO_DAO*>(d) != nullptr;
         }},
    };
    size_t found = 0;
    for (const auto* family : TAtosPessoalFamilies::Product()) {
        auto it = named.find(family->Resource);
        if (it == named.end()) continue;
        ++found;
        ASSERT_NE(family->DAO, nullptr) << family->Resource;
        // The object made here lives until the end of the full expression, long enough for the
        // test to look at the raw pointer.
        EXPECT_TRUE(it->second(family->DAO(*family).get())) << family->Resource;
    }
    // Resources that are not in the map are skipped above, so a family renamed or removed would go
    // unnoticed without this count.
    EXPECT_EQ(found, named.size());
}

// The classes a family's document names: its model's, depth first, unless it names its own.
TEST(FamilyDeclarations, DocumentedClassesFollowTheModelDepthFirst) {
    struct Case {
        const char* resource;
        std::vector<std::string> classes;
    } cases[] = {
        {"concessaopensao",
         {"TPensaoDTO_Model", "TBeneficiarioDTO_Model", "TDocumentoConcessaoDTO_Model", "TProventoDTO_Model",
          "TTempoServicoDTO_Model"}},
        {"resultadoconcurso",
         {"TResultadoConcursoComplementoDTO_Model", "TResultadoConcursoEspecialidadeDTO_Model",
          "TResultadoConcursoDadosComplementoDTO_Model", "TResultadoReservaVagasEspeciaisDTO_Model"}},
        {"concurso",
         {"TConcursoDTO_Model", "TDocumentoAtosPessoalDTO_Model", "TEspecialidadeDTO_Model",
          "TResultadoConcursoDTO_Model"}},
        {"servidor", {"TServidorDTO_Model"}},
    };
    for (const auto& c : cases) {
        const TAtosPessoalFamilyDef* family = TAtosPessoalFamilies::ByResource(c.resource);
        ASSERT_TRUE(family) << c.resource;
        std::vector<std::string> classes;
        // The order is compared too: a class comes before its children, and the children in the
        // order in which they are declared.
        for (const TModelMeta* model : family->Documents()) classes.push_back(model->ClassName);
        EXPECT_EQ(classes, c.classes) << c.resource;
    }
}

// ---- three steps -----------------------------------------------------------------------------------------

class ThreeSteps : public Families {
protected:
    // Tables of the test database that a second run finds in place (its procedures depend on them).
    static void CreateTable(const std::string& AName, const std::string& ADDL) {
        // Looks the table up in the Firebird catalogue and creates it only if it is missing. An
        // existing table keeps the columns it has, so a change to the DDL below needs the old
        // table removed by hand.
        if (Count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + AName + "'") == 0) Sql(ADDL);
    }
    // Runs once before the first test of this fixture. The tables come before the procedures,
    // since the bodies of the procedures refer to them.
    static void SetUpTestSuite() {
        CreateTable("TESTE_SERVIDOR", "CREATE TABLE TESTE_SERVIDOR (CODIGO_UG VARCHAR(20), REFERENCIA DATE, ID INTEGER, ENTIDADE_ID INTEGER, "
            "REMESSA_ORIGEM_SIGLA VARCHAR(40), TBL_FUNCIONARIO_ID INTEGER, NOME VARCHAR(100), VALOR INTEGER, "
            "CAMPOV2 VARCHAR(20), QTDEDEPENDENTES INTEGER)");
        CreateTable("TESTE_DEPENDENTE", "CREATE TABLE TESTE_DEPENDENTE (FUNCIONARIO INTEGER, REFERENCIA DATE, ID INTEGER, ENTIDADE_ID INTEGER, "
            "REMESSA_ORIGEM_SIGLA VARCHAR(40), TBL_CONTRATO_ID INTEGER, NOME VARCHAR(100), CAMPOV1 VARCHAR(20))");
        // Created or altered on each run, so a changed procedure text takes effect without
        // removing the old one. An AID of 0 returns all servants of the window. The rows come
        // unsorted, as the order is given by the select that calls the procedure.
        Sql("CREATE OR ALTER PROCEDURE SP_EZAVODO_DTO_TST (ACODIGO_UG VARCHAR(20), AINICIO DATE, AFIM DATE, AID INTEGER) "
            "RETURNS (REMESSA_ORIGEM_SIGLA VARCHAR(40), ID INTEGER, REFERENCIA DATE, ENTIDADE_ID INTEGER, "
            "TBL_FUNCIONARIO_ID INTEGER, NOME VARCHAR(100), VALOR INTEGER, CAMPOV2 VARCHAR(20), QTDEDEPENDENTES INTEGER) AS "
            "BEGIN FOR SELECT REMESSA_ORIGEM_SIGLA, ID, REFERENCIA, ENTIDADE_ID, TBL_FUNCIONARIO_ID, NOME, VALOR, CAMPOV2, "
            "QTDEDEPENDENTES FROM TESTE_SERVIDOR WHERE CODIGO_UG = :ACODIGO_UG AND REFERENCIA BETWEEN :AINICIO AND :AFIM "
            "AND (:AID = 0 OR ID = :AID) INTO :REMESSA_ORIGEM_SIGLA, :ID, :REFERENCIA, :ENTIDADE_ID, :TBL_FUNCIONARIO_ID, "
            ":NOME, :VALOR, :CAMPOV2, :QTDEDEPENDENTES DO SUSPEND; END");
        // Filters by the servant alone; the unit and the dates are accepted because every query
        // binds them, but they are not used here.
        Sql("CREATE OR ALTER PROCEDURE SP_EZAVODO_DTO_TST_DEP (ACODIGO_UG VARCHAR(20), AINICIO DATE, AFIM DATE, "
            "AFUNCIONARIO INTEGER) RETURNS (REMESSA_ORIGEM_SIGLA VARCHAR(40), ID INTEGER, REFERENCIA DATE, "
            "ENTIDADE_ID INTEGER, TBL_CONTRATO_ID INTEGER, NOME VARCHAR(100), CAMPOV1 VARCHAR(20)) AS BEGIN FOR SELECT "
            "REMESSA_ORIGEM_SIGLA, ID, REFERENCIA, ENTIDADE_ID, TBL_CONTRATO_ID, NOME, CAMPOV1 FROM TESTE_DEPENDENTE "
            "WHERE FUNCIONARIO = :AFUNCIONARIO INTO :REMESSA_ORIGEM_SIGLA, :ID, :REFERENCIA, :ENTIDADE_ID, "
            ":TBL_CONTRATO_ID, :NOME, :CAMPOV1 DO SUSPEND; END");
    }
    // Empties the two tables besides what the base class resets. The tests that loop call this
    // again for each round, so they can insert the same servants once more.
    void SetUp() override {
        Families::SetUp();
        Sql("DELETE FROM TESTE_SERVIDOR");
        Sql("DELETE FROM TESTE_DEPENDENTE");
    }
    // Servants 1..n of January 2025, each with one dependant (contract id 1000 + i).
    static void Servants(int n) {
        // One block executed in the database, so a hundred and more servants cost a single call.
        // Servant 5 is named S5 with value 5, and its dependant D5 has contract 1005. The count
        // column stays NULL, which shows that the count sent comes from the dependants read.
        Sql("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(n) +
            ") DO BEGIN INSERT INTO TESTE_SERVIDOR (CODIGO_UG, REFERENCIA, ID, ENTIDADE_ID, REMESSA_ORIGEM_SIGLA, "
            "TBL_FUNCIONARIO_ID, NOME, VALOR, CAMPOV2) VALUES ('42', '2025-01-10', :I, 1, 'SRV', :I, 'S' || :I, :I, "
            "'novo'); INSERT INTO TESTE_DEPENDENTE (FUNCIONARIO, REFERENCIA, ID, ENTIDADE_ID, REMESSA_ORIGEM_SIGLA, "
            "TBL_CONTRATO_ID, NOME, CAMPOV1) VALUES (:I, '2025-01-10', :I, 1, 'DEP', 1000 + :I, 'D' || :I, 'antigo'); "
            "I = I + 1; END END");
    }
};

TEST_F(ThreeSteps, EnvelopesOfFiftyAFinishWithTheTotalAndItemControlRows) {
    for (const std::string version : {"v2", "v3"}) {
        SetUp();
        // 120 servants make two full envelopes and one of 20, so both a full and a partly filled
        // last envelope are seen.
        Servants(120);
        // Texts that must be escaped, or not, as the JSON library writes them.
        Sql("UPDATE TESTE_SERVIDOR SET NOME = 'João \"a\\b\"' || ASCII_CHAR(9) || '/c' WHERE ID = 2");
        // The code "PK" in the answer to the finish is stored as the protocol of the submission;
        // the queries on WS_PROTOCOLO below rely on it.
        Ezv().Answer("/atosdepessoal/testeservidor/finalizarEnvio", 200,
                     R"({"codigoRegistroInformacao":"PK","idRemessaOnline":777,"restricoesCONs":[]})");
        auto res = ApiClient()->Get(FamilyRoute(version, "testeservidor", "?ref=20250115"));
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        auto sent = EzavodoPosts();
        // One post to open the package, three envelopes and one to finish.
        ASSERT_EQ(sent.size(), 5u) << version;
        EXPECT_EQ(sent[0].path, "/atosdepessoal/testeservidor/iniciarEnvio");
        // Under v3 the envelopes go to the "/v2" path, while the opening post above is expected
        // without it in both rounds.
        const std::string post = (version == "v3" ? "/v2" : "") + std::string("/atosdepessoal/testeservidor/enviarParcial");
        std::vector<size_t> sizes;
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(sent[i].path, post);
            json envelope = json::parse(sent[i].body);
            ASSERT_TRUE(envelope.is_array()) << sent[i].body;
            sizes.push_back(envelope.size());
        }
        EXPECT_EQ(sizes, (std::vector<size_t>{50, 50, 20}));
        // Parsing the body and writing it again must give the same bytes. This holds the send's
        // own writer to the escaping and spacing of the JSON library.
        EXPECT_EQ(sent[1].body, json::parse(sent[1].body).dump());
        // Item 1 is servant 2, whose name holds quotes, a backslash, a tab and a slash.
        EXPECT_EQ(json::parse(sent[1].body)[1]["nome"], "João \"a\\b\"\t/c");
        // The version keys: "campoV2" only for eZavodo version 2, the dependant's "campoV1" only for version 1.
        json first = json::parse(sent[1].body)[0];
        const std::string expected =
            version == "v3" ? R"({"nome":"S1","valor":1,"campoV2":"novo","quantidadeDependentes":1,"dependentes":[{"nome":"D1"}]})"
                            : R"({"nome":"S1","valor":1,"quantidadeDependentes":1,"dependentes":[{"nome":"D1","campoV1":"antigo"}]})";
        EXPECT_EQ(first.dump(), expected);
        // The finish carries the key that the envelopes had in their query, and the total of the
        // package, 120, not the size of the last envelope.
        EXPECT_EQ(sent[4].body, json({{"chavePacote", sent[1].Query("chavePacote")}, {"quantidadeRegistros", 120}}).dump());
        // Each servant and its dependant have their control rows under the package's submission.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR C JOIN EZAVODO_REMESSA R ON R.ID = C.EZAVODO_REMESSA_ID "
                        "WHERE R.WS_PROTOCOLO = 'PK' AND C.TBL_FUNCIONARIO_ID IS NOT NULL AND C.REFERENCIA = '2025-01-31'"),
                  120);
        // Contracts start at 1001, so these are the dependants' rows. They are rows of their own
        // and do not name the servant.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE TBL_CONTRATO_ID > 1000 AND TBL_FUNCIONARIO_ID IS NULL"),
                  120);
    }
}

// The route's guard checks the unit once per request, for a run on the worker and for one on the pool; the
// guard's is the request's only token check: a background run works as the token verified for its request.
TEST_F(ThreeSteps, TheUnitIsCheckedOnceAndABackgroundRunChecksNoTokenAgain) {
    for (const std::string resource : {"testeservidor", "testeservidorfundo"}) {
        SetUp();
        Servants(60);
        Ezv().Answer("/atosdepessoal/testeservidor/finalizarEnvio", 200,
                     R"({"codigoRegistroInformacao":"PK","idRemessaOnline":777,"restricoesCONs":[]})");
        // Both counters run for the whole process, so the values before the request are kept and
        // the differences are checked below.
        const uint64_t checks = TEzavodoUnits::Checks();
        const uint64_t verified = TAccessToken::Verifications();
        auto res = ApiClient()->Get(FamilyRoute("v2", resource, "?ref=20250115"));
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        // The background family answers before its run is over, so the posts and rows can be
        // counted only after this wait. The pool that sends socket messages is waited for as well,
        // since its work could still add to the counters.
        ASSERT_TRUE(TAtosPessoalController::WaitIdle(30000));
        ASSERT_TRUE(horse::TWorkerPools::Pool("socketSendMessage").WaitIdleFor(std::chrono::seconds(30)));
        // The key, two envelopes and the finish: the run read and sent every servant.
        EXPECT_EQ(EzavodoPosts().size(), 4u) << resource;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR C JOIN EZAVODO_REMESSA R ON R.ID = C.EZAVODO_REMESSA_ID "
                        "WHERE R.WS_PROTOCOLO = 'PK' AND C.TBL_FUNCIONARIO_ID IS NOT NULL"),
                  60)
            << resource;
        EXPECT_EQ(TEzavodoUnits::Checks() - checks, 1u) << resource;
        EXPECT_EQ(TAccessToken::Verifications() - verified, 1u) << resource;
    }
}

TEST_F(ThreeSteps, ControlRowsOfAnEnvelopeAreOneTransactionAndTheirFailureIsTheRunsFailure) {
    // With 60 servants the second envelope holds 51 to 60, and the faulty one is in the middle of
    // it.
    Servants(60);
    // The dependant of servant 55 (second envelope) cannot be written: its tag is too long.
    Sql("UPDATE TESTE_DEPENDENTE SET REMESSA_ORIGEM_SIGLA = '" + std::string(40, 'X') + "' WHERE ID = 55");
    auto res = ApiClient()->Get(FamilyRoute("v2", "testeservidor", "?ref=20250115"));
    ASSERT_TRUE(res);
    // The posts were all accepted; what fails the request is the writing of the control rows
    // afterwards.
    EXPECT_EQ(res->status, 400) << res->body;
    EXPECT_EQ(Body(res)["error"], kApFail);
    // The package is still finished, and not cancelled, because eZavodo has already taken the
    // envelopes; the failure concerns the records on this side.
    EXPECT_EQ(Ezv().Calls("/atosdepessoal/testeservidor/finalizarEnvio").size(), 1u);
    EXPECT_TRUE(Ezv().Calls("/servicosGerais/cancelarEnvioParcial").empty());
    // The first envelope's 100 rows stand; none of the second's.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR"), 100);
    // Servants 51 to 54 could have been written before the faulty row was reached. That none is
    // left shows that the envelope was rolled back as a whole.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_CTR WHERE TBL_FUNCIONARIO_ID > 50"), 0);
    auto logged = LogLinesWith("[TTesteServidorDTO_Controller.UpdateIDRemessa]");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("TESTE SERVIDOR"), std::string::npos) << logged[0];
    // The line names servant 51, the first of the envelope, and not 55, whose dependant caused the
    // failure: the transaction is logged once and identified by its first row.
    EXPECT_NE(logged[0].find("TBL_FUNCIONARIO_ID=51"), std::string::npos) << logged[0];
    EXPECT_EQ(Count("SELECT COUNT(*) FROM EZAVODO_REMESSA_LOG WHERE EVENTO = 'TESTE SERVIDOR'"), 1);
    // Logged as the caller (the token's user 1).
    EXPECT_EQ(Count("SELECT USUARIO FROM EZAVODO_REMESSA_LOG WHERE EVENTO = 'TESTE SERVIDOR'"), 1);
}

// Who a run works as comes from its guard's context only: a run handed a request without one reads nothing.
TEST_F(ThreeSteps, ARunWithoutItsGuardsContextReadsNothing) {
    Servants(10);
    // Token, unit and ref are all there, so the one thing that the run lacks is the context. It
    // must not build one from these values.
    TRequestContent request;
    request.header.AddOrSetValue("authorization", "Bearer " + AdminToken());
    request.params.AddOrSetValue("codigo_ug", "42");
    request.query.AddOrSetValue("ref", "20250115");
    TAtosPessoalFamilyDAO dao(ServidorFamily());
    dao.FParams.Request = TRequestRef(request);
    dao.FParams.Connection = TLibFunctionsDatabase::newConnection();
    std::string failure;
    try {
        dao.GetList();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    EXPECT_EQ(failure, "Requisição não informada.");
}

// The run holds one envelope's items at a time: the list starts with the first envelope, each next one is
// read once the ones before were posted, a posted one keeps only its control rows, and a count that fills
// the envelopes exactly ends without an empty one. The total is counted apart for a progress listener.
TEST_F(ThreeSteps, ItemsAreReadAnEnvelopeAtATimeWhileTheyAreSent) {
    // Exactly two envelopes of 50. The size of the second does not tell that it is the last, so
    // one more read has to find the end.
    Servants(100);
    TRequestContent request;
    request.header.AddOrSetValue("authorization", "Bearer " + AdminToken());
    request.params.AddOrSetValue("codigo_ug", "42");
    request.query.AddOrSetValue("ref", "20250115");
    TAtosPessoalFamilyDAO dao(ServidorFamily());
    dao.FParams.Request = TRequestRef(request);
    // The context the route's guard would hand the run: the caller, its unit and the query, the copy's login.
    TEzavodoContext caller;
    // Filled in by hand because no route and no guard take part here. ForCopy then makes the
    // context that the run gets, with the login it needs to act for the caller.
    caller.Entity = 1;
    caller.User = 1;
    caller.Unit = "42";
    caller.Ref = "20250115";
    dao.FParams.Context = std::make_shared<const TEzavodoContext>(TEzavodoUnits::ForCopy(caller, request));
    dao.FParams.Connection = TLibFunctionsDatabase::newConnection();
    // Set here because the test drives the DAO directly, in the order in which a send would: read,
    // post, AfterSend, read the next.
    dao.FParams.DAO.RegistrosPorEnvio = 50;
    // The listener does nothing, but its presence makes the run count the records beforehand, so
    // that progress can be given against a total.
    dao.FParams.Events.OnThreadCallback = [](TParamsAtosPessoal&, TTypeWebSocket, const std::string&,
                                             const std::string&) {};
    auto list = dao.GetList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Count(), 1);
    // 100 is known while just the first 50 have been read, so it cannot come from the items in the
    // list.
    EXPECT_EQ(dao.FParams.DAO.TotalRegistros, 100);
    // The record for the finish is prepared with the list, and its total grows with each envelope
    // read.
    auto* finish = dynamic_cast<TFinalizarEnvioDTO_Model*>(dao.FParams.SetObjects.ModelEnd);
    ASSERT_NE(finish, nullptr);
    for (int i = 0; i < 2; ++i) {
        if (i > 0) {
            ASSERT_TRUE(dao.ReadNext(*list)) << i;
        }
        ASSERT_EQ(list->Count(), i + 1);
        auto& envelope = static_cast<TAtosPessoalEnvelope_Model&>(list->Item(i));
        ASSERT_EQ(envelope.Fdados.size(), 50u) << i;
        // The first servant is 1 in envelope 0 and 51 in envelope 1, so reading goes on where it
        // stopped, without a gap or a repeat.
        EXPECT_EQ(static_cast<TAtosPessoalModelEx&>(*envelope.Fdados.front()).FTBL_FUNCIONARIO_ID, 50 * i + 1);
        EXPECT_EQ(static_cast<TTesteServidorDTO_Model&>(*envelope.Fdados.back()).FDependentes.size(), 1u) << i;
        // 50 after the first envelope and 100 after the second: the total covers what was read so
        // far, not the count made for the listener.
        EXPECT_EQ(finish->FquantidadeRegistros, 50 * (i + 1));
        // AfterSend works on the model set here, so the envelope has to be assigned before each
        // call.
        dao.FParams.DAO.Model = &envelope;
        dao.AfterSend();
        EXPECT_TRUE(envelope.Fdados.empty()) << i;
        // The items are gone, but their control rows are kept for the finish: 50 servants and 50
        // dependants.
        EXPECT_EQ(envelope.Control.size(), 100u) << "a servant's and its dependant's: " << i;
    }
    // Asked twice, because the end must stay the end: a further call may neither start the reading
    // again nor add an empty envelope to the list.
    EXPECT_FALSE(dao.ReadNext(*list));
    EXPECT_FALSE(dao.ReadNext(*list));
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(finish->FquantidadeRegistros, 100);
}

}  // namespace
