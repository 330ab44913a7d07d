// The planning payloads as eZavodo receives them: the body read from the client, the documents, the
// record counts, the version rules and the text sent, compared byte for byte.
#include "Zedirivez/Horse/ezavodo/EzavodoRequests.h"
#include "Zedirivez/Horse/ezavodo/planejamento/MetasFisicasRealizadasModelClass.h"
#include "Zedirivez/Horse/ezavodo/planejamento/leiOrcamentariaAnualModelClass.h"
#include "Zedirivez/Horse/ezavodo/planejamento/planoPluriAnualAlteracaoModelClass.h"
#include "Zedirivez/Horse/ezavodo/planejamento/planoPluriAnualModelClass.h"
#include "tests/fakes/Raised.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using json = nlohmann::ordered_json;

using testing_support::MessageOf;

namespace {

// Most tests here follow one route: a JSON body is read into a model, a TEzavodoRequests builder
// turns that model into a TRecSendRequest, and the end point and body text are checked. The plan,
// amendment and budget builders also take the request path and a document reader. The path decides
// which keys are dropped and which end point is used: this lower-case v2 path drops keys, an empty
// path keeps them, and a v3 path keeps them and puts "v2/" before the end point. Bodies are
// compared as exact text, or parsed again with an ordered JSON type so that key order still counts
// in dumps.
const std::string kV2Path = "/api/v2/nimbrel/ezavodo/planoPluriAnual/42";

// A repository of documents by name; records the names it was asked for.
struct TFakeRepository {
    // Keyed by the name exactly as the body gives it, folder included. The value ends up unchanged
    // in "arquivo", so tests store text that is already encoded.
    std::map<std::string, std::string> files;
    // Filled in call order and before the lookup, so a name that is not found is recorded too.
    std::vector<std::string> asked;
    // The returned function holds a pointer to this object, so the repository must outlive it and
    // stay in place. Files added later are visible to a reader made earlier.
    TDocumentReader Reader() {
        return [this](const std::string& name) {
            asked.push_back(name);
            auto it = files.find(name);
            // The amendment and budget tests expect this exact text to reach the caller, while the
            // pluriannual plan replaces it with a message that names the law.
            if (it == files.end()) throw std::runtime_error("O Arquivo informado não é válido");
            return it->second;
        };
    }
};

template <class T>
void Read(T& model, const std::string& body) {
    // Fills the model in place and throws on a body it cannot accept. The malformed-body test
    // relies on that exception coming from here, before a request is built.
    TEzavodoRequests::ReadPlanningBody(model, body);
}

}  // namespace

TEST(PlanoPluriAnual, BodyIsSentInTheFormEzavodoReads) {
    TPlanoPluriAnualModelClass plan;
    // Besides ordinary values, the body carries things that must not reach the output: an unknown
    // key, a wrong action count (99), an action id, and the programme keys that the v2 path drops.
    Read(plan, R"({"anoFimPPA":2025,"anoInicioPPA":2022,
        "audiencias":[{"dataAudiencia":"2024-03-15T00:00:00.000Z","localAudiencia":"Câmara"}],
        "descricaoEmenta":"PPA 2022/2025","documentos":[{"nomeArquivo":"leis\\ppa.pdf"}],
        "numeroTextoJuridico":"12/2021",
        "programas":[{"codigoPrograma":1,"publicoAlvo":"todos","objetivosODS":[{"codigoODS":3}],
            "indicadorProgramas":[{"codigoIndicador":9}],
            "acoes":[{"codigoAcao":10,"idAcao":77,"funcao":-987654321,"temasTransversais":[{"marcador":"M"}]}]}],
        "quantidadeRegistrosAcoes":99,"desconhecido":1})");
    TFakeRepository repo;
    // The C++ escape and the JSON escape in the body both stand for a single backslash, so this
    // key equals the name that was read.
    repo.files["leis\\ppa.pdf"] = "UERG";
    TRecSendRequest request = TEzavodoRequests::PlanoPluriAnual(plan, kV2Path, repo.Reader());

    EXPECT_EQ(request.TipoRequisicao, TTipoRequisicao::trPost);
    EXPECT_EQ(request.EndPoint, "planejamento/planoplurianual/enviar");
    // The repository is asked once, with the folder still in the name, although the name sent
    // below is just "ppa.pdf".
    EXPECT_EQ(repo.asked, std::vector<std::string>{"leis\\ppa.pdf"});
    EXPECT_EQ(request.Body,
              R"({"anoFimPPA":2025,"anoInicioPPA":2022,)"
              R"("audiencias":[{"dataAudiencia":"2024-03-15T00:00:00.000Z","dataPrimeiraConvocacao":"","localAudiencia":"C\u00E2mara","nomeVeiculoComunicacao":"","tipoMeioComunicacao":0}],)"
              R"("dataDevolucaoExecutivo":"","dataEnvioLegislativo":"","descricaoEmenta":"PPA 2022\/2025",)"
              R"("documentos":[{"arquivo":"UERG","nomeArquivo":"ppa.pdf"}],"numeroProtocoloLegislativo":"","numeroTextoJuridico":"12\/2021",)"
              R"("programas":[{"acoes":[{"codigoAcao":10,"codigoUnidadeGestoraResponsavel":0,"descricaoAcao":"","funcao":null,"iniciativa":"",)"
              R"("metasFisicasAcoes":[],"naturezaPoliticaPublica":0,"objetivoEspecificoAcao":"","produtoAcao":"","subFuncao":0,)"
              R"("temasTransversais":[{"marcador":"M"}],"valorGlobalAcao":""}],"codigoPrograma":1,"descricaoObjetivo":"","descricaoPrograma":"",)"
              R"("indicativoFonteFinanciamentoFiscal":"","indicativoFonteFinanciamentoSeguridadeSocial":"","valorGlobalPrograma":""}],)"
              R"("publicidades":[],"quantidadeRegistrosAcoes":1,"quantidadeRegistrosAudiencia":1,"quantidadeRegistrosDocumentos":1,)"
              R"("quantidadeRegistrosMetasFisicasAcoes":0,"quantidadeRegistrosPeriodosMetasFisicasAcoes":0,"quantidadeRegistrosPrograma":1,)"
              R"("quantidadeRegistrosPublicidades":0,"quantidadeRegistrosTemasTransversais":1})");
}

TEST(PlanoPluriAnual, CountsComeFromTheArraysWhateverTheBodySaid) {
    // Two actions with two targets of three periods each; two indicators of 1 and 2 periods; a null
    // programme counts as a programme and adds nothing below it.
    const std::string target = R"({"periodoMetaFisicaAcao":[{},{},{}]})";
    // One action therefore brings 2 targets, 6 periods and 1 theme. The plan uses it twice.
    const std::string action = R"({"metasFisicasAcoes":[)" + target + "," + target + R"(],"temasTransversais":[{}]})";
    TPlanoPluriAnualModelClass plan;
    // The two counts of 50 are decoys: the answers below must be 2 programmes and 2 objectives.
    Read(plan, R"({"quantidadeRegistrosPrograma":50,"quantidadeRegistrosObjetivosOds":50,"programas":[{"acoes":[)" + action +
                   "," + action +
                   R"(],"objetivosODS":[{},{}],"indicadorProgramas":[{"indicadorProgramaPeriodo":[{}]},{"indicadorProgramaPeriodo":[{},{}]}]},null]})");
    // A detached request (no path): nothing is left out.
    json sent = json::parse(TEzavodoRequests::PlanoPluriAnual(plan, "", nullptr).Body);
    // Nested counts are sums over every parent: 2 actions x 2 targets = 4, 4 targets x 3 periods =
    // 12, and indicator periods 1 + 2 = 3. The programme count is 2 because the null entry is
    // included. The last three keys are ones the v2 path would leave out.
    const std::vector<std::pair<const char*, int>> expected = {
        {"quantidadeRegistrosAcoes", 2},
        {"quantidadeRegistrosAudiencia", 0},
        {"quantidadeRegistrosDocumentos", 0},
        {"quantidadeRegistrosMetasFisicasAcoes", 4},
        {"quantidadeRegistrosPeriodosMetasFisicasAcoes", 12},
        {"quantidadeRegistrosPrograma", 2},
        {"quantidadeRegistrosPublicidades", 0},
        {"quantidadeRegistrosTemasTransversais", 2},
        {"quantidadeRegistrosObjetivosOds", 2},
        {"quantidadeRegistrosIndicadorProgramaPeriodos", 3},
        {"quantidadeRegistrosIndicadorPrograma", 2},
    };
    // at() throws when the key is absent, whereas operator[] on this non-const object would
    // quietly insert a null.
    for (auto& [key, count] : expected) EXPECT_EQ(sent.at(key), count) << key;
    // The null programme keeps its position in the array instead of being removed or filled with
    // defaults, which agrees with the count of 2.
    EXPECT_TRUE(sent["programas"][1].is_null());
    // The body never gave publicoAlvo, so its presence shows that defaults are written for it when
    // no version rule applies.
    EXPECT_TRUE(sent["programas"][0].contains("publicoAlvo"));
    EXPECT_TRUE(sent["programas"][0].contains("objetivosODS"));
}

TEST(PlanoPluriAnual, VersionOfThePathChoosesKeysAndEndPoint) {
    struct Case {
        std::string path;
        bool keysLeftOut;
        const char* endPoint;
    };
    // The third row shows that the version match is case-sensitive: "/api/V2/x" is treated like a
    // path without a version. The fourth shows that the two effects are separate, since v3 changes
    // the end point but drops no keys.
    for (const Case& c : {Case{"", false, "planejamento/planoplurianual/enviar"},
                          Case{kV2Path, true, "planejamento/planoplurianual/enviar"},
                          Case{"/api/V2/x", false, "planejamento/planoplurianual/enviar"},
                          Case{"/api/v3/nimbrel/ezavodo/planoPluriAnual/1", false, "v2/planejamento/planoplurianual/enviar"}}) {
        // A new plan for each row keeps the rows independent of one another.
        TPlanoPluriAnualModelClass plan;
        Read(plan, R"({"programas":[{"publicoAlvo":"p"}]})");
        // A null reader is enough here because the plan has no documents to fetch.
        TRecSendRequest request = TEzavodoRequests::PlanoPluriAnual(plan, c.path, nullptr);
        json sent = json::parse(request.Body);
        EXPECT_EQ(request.EndPoint, c.endPoint) << c.path;
        for (const char* key : {"quantidadeRegistrosObjetivosOds", "quantidadeRegistrosIndicadorPrograma",
                                "quantidadeRegistrosIndicadorProgramaPeriodos"})
            EXPECT_EQ(!sent.contains(key), c.keysLeftOut) << c.path << " " << key;
        // The body sets publicoAlvo alone; the two arrays must still appear as defaults whenever
        // keys are kept.
        for (const char* key : {"publicoAlvo", "objetivosODS", "indicadorProgramas"})
            EXPECT_EQ(!sent["programas"][0].contains(key), c.keysLeftOut) << c.path << " " << key;
    }
}

TEST(PlanoPluriAnual, DocumentsAreReadOnlyWhenTheyComeWithoutContents) {
    TPlanoPluriAnualModelClass plan;
    // Three kinds of name: one that already has contents, one with forward slashes and one with a
    // drive prefix. Just the last two need the repository.
    Read(plan, R"({"numeroTextoJuridico":"7","documentos":[{"arquivo":"QUJD","nomeArquivo":"a\\b.pdf"},
        {"nomeArquivo":"pasta/leis/c.pdf"},{"nomeArquivo":"D:lei.pdf"}]})");
    TFakeRepository repo;
    repo.files["pasta/leis/c.pdf"] = "Qw==";
    repo.files["D:lei.pdf"] = "RA==";
    json sent = json::parse(TEzavodoRequests::PlanoPluriAnual(plan, kV2Path, repo.Reader()).Body);
    // A document with contents keeps its name untouched, backslash included. For fetched ones the
    // drive prefix is cut ("D:lei.pdf" becomes "lei.pdf"), but a forward-slash path is sent whole.
    // The slashes are plain here because dump() does not escape them, unlike the request body
    // itself.
    EXPECT_EQ(sent["documentos"].dump(),
              R"([{"arquivo":"QUJD","nomeArquivo":"a\\b.pdf"},{"arquivo":"Qw==","nomeArquivo":"pasta/leis/c.pdf"},{"arquivo":"RA==","nomeArquivo":"lei.pdf"}])");
    EXPECT_EQ(repo.asked, (std::vector<std::string>{"pasta/leis/c.pdf", "D:lei.pdf"}));

    // A file the repository does not hold, or no name at all: the law is named, nothing is sent.
    for (const char* doc : {R"({"nomeArquivo":"falta.pdf"})", R"({"nomeArquivo":""})"}) {
        TPlanoPluriAnualModelClass missing;
        Read(missing, std::string(R"({"numeroTextoJuridico":"12/2021","documentos":[)") + doc + "]}");
        // The number in the message comes from numeroTextoJuridico, and the reader's own text is
        // not shown. An empty name gives the same result as an unknown file.
        EXPECT_EQ(MessageOf([&] { TEzavodoRequests::PlanoPluriAnual(missing, kV2Path, repo.Reader()); }),
                  "Arquivo PDF não encontrado para a Lei 12/2021");
    }
}

TEST(PlanoPluriAnual, MalformedBodiesAreRefusedWithAClearMessage) {
    struct Case {
        std::string body;
        std::string message;
    };
    // Text that does not parse gets one fixed message, and valid JSON that is not an object gets
    // another. After that, errors give the path to the field, the offending value and the expected
    // type, with array positions counted from zero, as in programas[0].acoes[0].codigoAcao.
    for (const Case& c : {
             Case{"", "Dados invalidos."},
             Case{"  ", "Dados invalidos."},
             Case{"{\"anoFimPPA\":", "Dados invalidos."},
             Case{"[1,2]", "O corpo da requisição não é um objeto JSON"},
             Case{R"({"dataEnvioLegislativo":"ontem"})", "dataEnvioLegislativo: 'ontem' is not a valid ISO-8601 date"},
             Case{R"({"anoFimPPA":"dois mil"})", "anoFimPPA: 'dois mil' is not a valid integer"},
             Case{R"({"anoFimPPA":2.5})", "anoFimPPA: '2.5' is not a valid integer"},
             Case{R"({"anoFimPPA":3000000000})", "anoFimPPA: '3000000000' is not a valid integer"},
             Case{R"({"programas":{"codigoPrograma":1}})", R"(programas: '{"codigoPrograma":1}' is not a valid array)"},
             Case{R"({"programas":[{"acoes":[{"codigoAcao":"x"}]}]})", "programas[0].acoes[0].codigoAcao: 'x' is not a valid integer"},
             Case{R"({"programas":[7]})", "programas[0]: '7' is not a valid object"},
             Case{R"({"descricaoEmenta":{"a":1}})", R"(descricaoEmenta: '{"a":1}' is not a valid string)"},
         }) {
        // Numbers are refused rather than adjusted: 2.5 is not truncated to 2, and 3000000000 is
        // rejected because it exceeds 2147483647, the largest signed 32-bit value.
        TPlanoPluriAnualModelClass plan;
        EXPECT_EQ(MessageOf([&] { Read(plan, c.body); }), c.message) << c.body;
    }
    // A null document cannot be read from the repository.
    TPlanoPluriAnualModelClass plan;
    // Reading accepts the null entry, so the failure appears later, when the request is built.
    Read(plan, R"({"documentos":[null]})");
    // The message gives the item's position and not the law, so this case differs from a file that
    // was not found.
    EXPECT_EQ(MessageOf([&] { TEzavodoRequests::PlanoPluriAnual(plan, kV2Path, nullptr); }), "documentos[0]: item sem dados");
}

TEST(PlanoPluriAnual, KeysAreMatchedByDeclaredNameOrFieldNameInAnyCase) {
    TPlanoPluriAnualModelClass plan;
    // "ANOFIMPPA" reaches FanoFimPPA; "Programas" is no declared name of an array, so it is ignored;
    // "IDACAO" does not reach the action's id, whose name is declared.
    Read(plan, R"({"ANOFIMPPA":2030,"Programas":[{}],"programas":[{"acoes":[{"IDACAO":5,"idAcao":6}]}],"dataEnvioLegislativo":"2024-03-15"})");
    EXPECT_EQ(plan.FanoFimPPA, 2030);
    // ASSERT stops the test here if the programme is missing, since the next line indexes into the
    // array. A size of 1 also shows that the "Programas" entry was not added to it.
    ASSERT_EQ(plan.qtdprogramas(), 1);
    EXPECT_EQ(plan.Fprogramas[0]->Facoes[0]->Fid_acao, 6);
    json sent = json::parse(TEzavodoRequests::PlanoPluriAnual(plan, kV2Path, nullptr).Body);
    // A date without a time is completed to midnight UTC, with milliseconds and a Z.
    EXPECT_EQ(sent["dataEnvioLegislativo"], "2024-03-15T00:00:00.000Z");
    // The action id is kept in the model, as the check on Fid_acao shows, but is not part of what
    // is sent.
    EXPECT_FALSE(sent["programas"][0]["acoes"][0].contains("idAcao"));
}

TEST(PlanoPluriAnualAlteracao, BodyIsSentInTheFormEzavodoReads) {
    TPlanoPluriAnualAlteracaoModelClass amendment;
    // Includes a numeric publication date, a count with no matching array (7), and id_lei and
    // ano_lei, which the reader must ignore.
    Read(amendment, R"({"alteracoesProgramas":[{"codigoPrograma":5,"publicoAlvo":"x","tipoAtualizacao":2}],
        "alteracoesPublicidades":[{"dataPublicacao":45366.5}],
        "alteracoesIndicadorProgramas":[{},{},{}],"id_lei":5,"ano_lei":2020,"quantidadeRegistrosAudiencia":7,"anoInicioPPA":2022})");
    // Both stay at zero although the body gave 5 and 2020, so a client cannot set these fields
    // through the body.
    EXPECT_EQ(amendment.Fid_lei, 0);
    EXPECT_EQ(amendment.Fano_lei, 0);
    TRecSendRequest request = TEzavodoRequests::PlanoPluriAnualAlteracao(amendment, kV2Path, nullptr);
    EXPECT_EQ(request.EndPoint, "planejamento/alteracaoplanoplurianual/enviar");
    // The numeric date 45366.5 passes through as a number. The audience count is sent as 0 instead
    // of 7, and the v2 path removes publicoAlvo and the three indicators along with their count.
    EXPECT_EQ(request.Body,
              R"({"alteracoesAcao":[],"alteracoesDocumentos":[],"alteracoesMetaFisicaAcao":[],"alteracoesMetaTransversal":[],)"
              R"("alteracoesPeriodoMetaFisicaAcao":[],"alteracoesProgramas":[{"codigoPrograma":5,"descricaoObjetivo":"","descricaoPrograma":"",)"
              R"("indicativoFonteFinanciamentoFiscal":"","indicativoFonteFinanciamentoSeguridadeSocial":"","tipoAtualizacao":2,"valorGlobalPrograma":""}],)"
              R"("alteracoesPublicidades":[{"dataPublicacao":45366.5,"nomeVeiculoComunicacao":"","numeroSequencial":0,"tipoMeioComunicacao":0,)"
              R"("urlPublicidade":"","urlValida":""}],"anoInicioPPA":2022,"descricaoEmenta":"","numeroTextoJuridico":"",)"
              R"("quantidadeRegistrosAlteracaoAcao":0,"quantidadeRegistrosAlteracaoDocumentos":0,"quantidadeRegistrosAlteracaoMetaFisicaAcao":0,)"
              R"("quantidadeRegistrosAlteracaoPrograma":1,"quantidadeRegistrosAlteracaoPublicidades":1,"quantidadeRegistrosAudiencia":0,)"
              R"("quantidadeRegistrosMarcadorMetasTransversal":0,"quantidadeRegistrosPeriodosMetasFisicasAcoes":0})");

    // Without the version rule the indicators, their periods and the goals travel with their counts.
    json whole = json::parse(TEzavodoRequests::PlanoPluriAnualAlteracao(amendment, "", nullptr).Body);
    // The same amendment was already sent under the v2 path, so finding all three indicators shows
    // that leaving keys out affects the text and not the model.
    EXPECT_EQ(whole["quantidadeRegistrosIndicadorPrograma"], 3);
    EXPECT_EQ(whole["alteracoesIndicadorProgramas"].size(), 3u);
    EXPECT_EQ(whole["alteracoesProgramas"][0]["publicoAlvo"], "x");
    EXPECT_EQ(TEzavodoRequests::PlanoPluriAnualAlteracao(amendment, "/api/v3/a", nullptr).EndPoint,
              "v2/planejamento/alteracaoplanoplurianual/enviar");
}

TEST(PlanoPluriAnualAlteracao, AMissingDocumentKeepsTheReadersMessage) {
    TPlanoPluriAnualAlteracaoModelClass amendment;
    Read(amendment, R"({"numeroTextoJuridico":"9","alteracoesDocumentos":[{"nomeArquivo":"x\\falta.pdf"}]})");
    TFakeRepository repo;
    // The repository is still empty. Although the amendment has a law number, the reader's text
    // arrives unchanged, unlike in the pluriannual plan.
    EXPECT_EQ(MessageOf([&] { TEzavodoRequests::PlanoPluriAnualAlteracao(amendment, kV2Path, repo.Reader()); }),
              "O Arquivo informado não é válido");
    // Adding the file lets the same amendment succeed, so the failed attempt left it usable. The
    // sent name again loses its folder.
    repo.files["x\\falta.pdf"] = "WA==";
    json sent = json::parse(TEzavodoRequests::PlanoPluriAnualAlteracao(amendment, kV2Path, repo.Reader()).Body);
    EXPECT_EQ(sent["alteracoesDocumentos"].dump(), R"([{"arquivo":"WA==","nomeArquivo":"falta.pdf"}])");
    EXPECT_EQ(sent["quantidadeRegistrosAlteracaoDocumentos"], 1);
}

TEST(MetasFisicasRealizadas, BodyIsSentAsWrittenWhateverThePath) {
    TMetasFisicasRealizadasModel targets;
    // "AnoRealizacao" reaches its field in spite of the capital, but the capitalised array name
    // does not match and is ignored. The result is an empty array, and the count of 5 becomes 0.
    Read(targets, R"({"AnoRealizacao":2023,"anoInicioPPA":2022,"MetasFisicasRealizadas":[{}],
        "quantidadeRegistrosMetasFisicasRealizadas":5})");
    TRecSendRequest request = TEzavodoRequests::MetasFisicasRealizadas(targets);
    EXPECT_EQ(request.EndPoint, "planejamento/metafisicarealizada/enviar");
    EXPECT_EQ(request.Body,
              R"({"anoInicioPPA":2022,"anoRealizacao":2023,"metasFisicasRealizadas":[],"quantidadeRegistrosMetasFisicasRealizadas":0})");

    TMetasFisicasRealizadasModel one;
    // Inside an item, scalar keys also match in any case: "CodigoAcao" and "QUANTIDADEMETA" are
    // both read. They are sent under their declared spelling.
    Read(one, R"({"metasFisicasRealizadas":[{"CodigoAcao":4,"descricaoUnidadeMedida":"m²","QUANTIDADEMETA":"1/2","tipoAcao":-987654321}]})");
    EXPECT_EQ(TEzavodoRequests::MetasFisicasRealizadas(one).Body,
              R"({"anoInicioPPA":0,"anoRealizacao":0,"metasFisicasRealizadas":[{"codigoAcao":4,"descricaoUnidadeMedida":"m\u00B2",)"
              R"("quantidadeMeta":"1\/2","tipoAcao":null}],"quantidadeRegistrosMetasFisicasRealizadas":1})");

    TMetasFisicasRealizadasModel added;
    // The return value is the zero-based position of the new entry, so the first call gives 0
    // while the size becomes 1.
    EXPECT_EQ(added.addMetasFisicasIndex(), 0);
    EXPECT_EQ(added.qtdMetasFisicas(), 1);
}

TEST(LeiOrcamentariaAnual, AnEmptyLawIsSentWithEveryCountZero) {
    TLeiOrcamentariaAnualModelClass law;
    Read(law, "{}");
    TRecSendRequest request = TEzavodoRequests::LeiOrcamentariaAnual(law, kV2Path, nullptr);
    EXPECT_EQ(request.EndPoint, "planejamento/leiorcamentariaanual/enviar");
    // Unlike the plan, this body does not follow alphabetical order, so the sequence is part of
    // what is checked. The theme count is sent under a key beginning "quantidadeRegistro", without
    // the "s" its neighbours have.
    EXPECT_EQ(request.Body,
              R"({"numeroTextoJuridico":"","anoOrcamento":0,"descricaoEmenta":"","dataEnvioLegislativo":"","numeroProtocoloLegislativo":"",)"
              R"("dataDevolucaoLegislativo":"","audiencias":[],"unidadesOrcamentarias":[],"previsaoReceitas":[],"projetosAtividades":[],)"
              R"("fontesRecursos":[],"documentos":[],"publicidades":[],"quantidadeRegistrosAudiencia":0,"quantidadeRegistrosDocumentos":0,)"
              R"("quantidadeRegistrosFonteRecursos":0,"quantidadeRegistrosPrevisaoReceita":0,"quantidadeRegistrosProjetoAtividade":0,)"
              R"("quantidadeRegistrosPublicidades":0,"quantidadeRegistrosUnidadeOrcamentaria":0,"quantidadeRegistroTemasTransversais":0})");
}

TEST(LeiOrcamentariaAnual, ProjectsAreCountedAndShapedForVersionOne) {
    // Four projects, covering a full one, one with an empty theme list, one without any breakdown,
    // and a null. The theme count of 9 in the body must not survive.
    const std::string body = R"({"idLei":3,"valorAutorizadoCreditosSuplementares":"10,00","quantidadeRegistrosTemasTransversais":9,
        "dataEnvioLegislativo":"2024-03-15T00:00:00.000Z",
        "projetosAtividades":[
          {"codigoAcao":1,"idAcao":8,"descricaoAcao":"d","iniciativaAcao":"i","produtoAcao":"p","valorAcao":"1,00",
           "temasTransversais":[{"marcador":"a"},{"marcador":"b"}],"desdobramentoAcoes":[{"codigoDesdobramentoAcao":1}]},
          {"temasTransversais":[],"desdobramentoAcoes":[{}]},
          {"temasTransversais":[{}]}, null]})";
    TLeiOrcamentariaAnualModelClass law;
    Read(law, body);
    json whole = json::parse(TEzavodoRequests::LeiOrcamentariaAnual(law, "", nullptr).Body);
    // Themes add up over the projects as 2 + 0 + 1 = 3, and the null adds nothing.
    EXPECT_EQ(whole["quantidadeRegistroTemasTransversais"], 3);
    // One breakdown in each of the first two projects gives 2; a project without the array counts
    // as zero.
    EXPECT_EQ(whole["quantidadeRegistrosDesdobramentoAcoes"], 2);
    // The null project is included here, just as a null programme is in the plan.
    EXPECT_EQ(whole["quantidadeRegistrosProjetoAtividade"], 4);
    EXPECT_EQ(whole["valorAutorizadoCreditosSuplementares"], "10,00");

    TLeiOrcamentariaAnualModelClass v2;
    Read(v2, body);
    TRecSendRequest request = TEzavodoRequests::LeiOrcamentariaAnual(v2, kV2Path, nullptr);
    json sent = json::parse(request.Body);
    // The theme count is the same with and without the v2 path, while the breakdown count checked
    // next disappears.
    EXPECT_EQ(sent["quantidadeRegistroTemasTransversais"], 3);
    EXPECT_FALSE(sent.contains("quantidadeRegistrosDesdobramentoAcoes"));
    EXPECT_FALSE(sent.contains("valorAutorizadoCreditosSuplementares"));
    EXPECT_FALSE(sent.contains("idLei"));
    EXPECT_EQ(sent["dataEnvioLegislativo"], "2024-03-15T00:00:00.000Z");
    // The v2 form drops the description, initiative, product, value, id and breakdowns that the
    // body supplied, and fills the remaining absent fields with "" or 0.
    EXPECT_EQ(sent["projetosAtividades"][0].dump(),
              R"({"codigoAcao":1,"descricaoAtividades":"","descricaoProjetos":"","funcao":0,"naturezaPoliticaPublica":0,"subFuncao":0,)"
              R"("temasTransversais":[{"marcador":"a"},{"marcador":"b"}]})");
    EXPECT_TRUE(sent["projetosAtividades"][3].is_null());
    // The model already sent under v2 is used again, so the changed end point comes from the path
    // alone.
    EXPECT_EQ(TEzavodoRequests::LeiOrcamentariaAnual(v2, "/api/v3/b", nullptr).EndPoint,
              "v2/planejamento/leiorcamentariaanual/enviar");
}

TEST(LeiOrcamentariaAnual, DocumentsAreReadFromTheRepository) {
    TLeiOrcamentariaAnualModelClass law;
    // The first name has two folder levels and needs fetching; the second brings its contents, and
    // the repository does not hold it.
    Read(law, R"({"documentos":[{"nomeArquivo":"loa\\2024\\lei.pdf"},{"nomeArquivo":"x.pdf","arquivo":"QQ=="}]})");
    TFakeRepository repo;
    repo.files["loa\\2024\\lei.pdf"] = "TE9B";
    json sent = json::parse(TEzavodoRequests::LeiOrcamentariaAnual(law, kV2Path, repo.Reader()).Body);
    // The name comes before the contents here, the reverse of the plan's documents. All folders
    // are removed, so "loa\2024\lei.pdf" is sent as "lei.pdf".
    EXPECT_EQ(sent["documentos"].dump(), R"([{"nomeArquivo":"lei.pdf","arquivo":"TE9B"},{"nomeArquivo":"x.pdf","arquivo":"QQ=="}])");
    EXPECT_EQ(sent["quantidadeRegistrosDocumentos"], 2);

    TLeiOrcamentariaAnualModelClass missing;
    Read(missing, R"({"documentos":[{"nomeArquivo":""}]})");
    // An empty name fails with the reader's message and not with one that names the law, so the
    // budget behaves like the amendment in this respect.
    EXPECT_EQ(MessageOf([&] { TEzavodoRequests::LeiOrcamentariaAnual(missing, kV2Path, repo.Reader()); }),
              "O Arquivo informado não é válido");
}
