// A retirement-grant send through the server program running as its own process (bench/grants.sh starts
// it and the Firebird server it uses), against a fake eZavodo of this program on 127.0.0.1 that answers at
// once: GRANTS grants (5,000), each with 3 documents whose PDFs of 200 kB come from the file repository,
// 10 earnings and 10 service times, in one request of the route.
// Two sends of the same list: first with PDFs of one byte, then with PDFs of 200 kB; the difference of the
// server's peak resident sizes is what it held of the files at once, shown in grants' payloads (bodies).
// Figures: the server's own time per grant (the request's time less the fake's, which checks every body
// where it arrived, without copying the files' texts),
// its CPU time per grant, and its peak over its size before the send.
// Every post is compared byte for byte with the body its grant must have, and the answer of the route, the
// posts and the control rows are checked: the program fails (exit 1) on any difference.
// The short form (bench/BenchShort.h): 50 grants with PDFs of 20 kB.
//   bench_grants PORT SERVER_PID TOKEN_ACCESS_KEY FAKE_PORT REPOSITORY
// The server's eZavodo access code and password (bench/grants.sh writes them to its settings) are
// EZAVODO_ACCESS and EZAVODO_PASSWORD.
#include "bench/BenchDatabase.h"
#include "bench/BenchShort.h"
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/lib/AccessToken.h"
#include "Zedirivez/lib/TextCodec.h"
#include "Zedirivez/lib/LibSystemSecurity.h"
#include "platform/db/Firebird.h"
#include "platform/text/BrFormat.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDocuments = 3, kEarnings = 10, kServiceTimes = 10;
constexpr int kLaws = 30;          // PDFs of each size in the repository, shared by the grants' documents
constexpr int kBigLaw = 9001, kSmallLaw = 9101;
const char* const kUnit = "77";
// The unit's token of the production environment (its EZAVODO_CONFIG row).
const char* const kUnitToken = "tok-p";
// The key the fake's login gives. It holds none of the server's configured secrets (its eZavodo password,
// its token keys): the server masks those wherever they stand in what leaves the process, and a key that
// contained one would not read as the key in its logs.
const char* const kKey = "ezv-session-4f1c9a";

int gPid = 0;

long StatusKb(const char* key) {
    std::ifstream in("/proc/" + std::to_string(gPid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return 0;
}
long ResidentKb() { return StatusKb("VmRSS:"); }
long PeakKb() { return StatusKb("VmHWM:"); }
void ResetPeak() { std::ofstream("/proc/" + std::to_string(gPid) + "/clear_refs") << "5"; }

// The server's CPU seconds (user and system) so far.
double CpuSeconds() {
    std::ifstream in("/proc/" + std::to_string(gPid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    size_t pos = close + 2;
    while (pos < stat.size()) {
        size_t next = stat.find(' ', pos);
        if (next == std::string::npos) next = stat.size();
        fields.push_back(stat.substr(pos, next - pos));
        pos = next + 1;
    }
    // After the name: state is field 3, utime 14 and stime 15.
    if (fields.size() < 13) return 0;
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string MakeToken(const std::string& key) {
    TAuthSettings::AccessKey = key;
    TAuthSettings::RefreshKey = key + "-refresh";
    const json sub = {{"index", "1"},
                      {"user", TLibSystemSecurity::EncodeBase31("SYSDBA")},
                      {"key", TLibSystemSecurity::EncodeBase31(bench::Env("NIMBREL_TEST_FB_PASSWORD"))},
                      {"entCodigo", 1}};
    return THorseAuth::MakeToken(TBrFormat::Now() + 1.0, false, "", sub.dump());
}

std::string Text(int grant, const char* field) { return std::string(field) + "-" + std::to_string(grant); }

// The grant's values: integers and texts by its number, as the sample rows get them below.
const char* const kGrantInts[] = {"CODIGOACUMULOCARGO", "CODIGOESTADOCIVIL", "CODIGOMODALIDADEAPOSENTADORIA",
                                  "CODIGOTIPOATOPESSOAL", "CODIGOTIPOCAUSAINVALIDEZ", "CODIGOTIPOPROCESSOJUDICIAL",
                                  "CODIGOUNIDADEGESTORA"};
struct TKey {
    const char* column;
    const char* key;
};
const TKey kGrantTexts[] = {
    {"DATAATOPESSOAL", "dataAtoPessoal"}, {"DATAINGRESSOCARGOATUAL", "dataIngressoCargoAtual"},
    {"DATAINGRESSOCARREIRA", "dataIngressoCarreira"}, {"DATAINGRESSOSERVICOPUBLICO", "dataIngressoServicoPublico"},
    {"DATAINICIOVIGENCIAATOPESSOAL", "dataInicioVigenciaAtoPessoal"}, {"DATALAUDOINSPECAOSAUDE", "dataLaudoInspecaoSaude"},
    {"DATAPUBLICACAOATOPESSOAL", "dataPublicacaoAtoPessoal"},
    {"DATAREQUERIMENTOAPOSENTADORIA", "dataRequerimentoAposentadoria"},
    {"DATATRANSFORMACAOCARGO", "dataTransformacaoCargo"}, {"DESCRICAOCARGO", "descricaoCargo"},
    {"DESCRICAOCARGOANTERIOR", "descricaoCargoAnterior"}, {"DESCRICAOCOMARCA", "descricaoComarca"},
    {"DESCRICAOFUNDAMENTOLEGAL", "descricaoFundamentoLegal"},
    {"DESCRICAOGRUPONIVELREFCARGO", "descricaoGrupoNivelReferenciaCargo"}, {"DESCRICAOLOTACAO", "descricaoLotacao"},
    {"DISPOSITIVOLEGALDOENCA", "dispositivoLegalDoenca"}, {"FATORPROPORCIONALIDADE", "fatorProporcionalidade"},
    {"FUNDAMENTOLEGALTRANSFCARGO", "fundamentoLegalTransformacaoCargo"},
    {"INDICATIVOACUMULOCARGO", "indicativoAcumuloCargo"}, {"INDICATIVOINCAPACIDADE", "indicativoIncapacidade"},
    {"INDICATIVOPARECERCONTRINTERNO", "indicativoParecerControleInterno"},
    {"INDICATIVOPROCESSOJUDICIAL", "indicativoProcessoJudicial"}, {"MEDIASALARIOCONTRIBUICAO", "mediaSalarioContribuicao"},
    {"NUMEROATOPESSOAL", "numeroAtoPessoal"}, {"NUMEROCID", "numeroCid"}, {"NUMEROCPF", "numeroCpf"},
    {"NUMEROMATRICULA", "numeroMatricula"}, {"NUMEROPROCESSOADMINISTRATIVO", "numeroProcessoAdministrativo"},
    {"NUMEROPROCESSOJUDICIAL", "numeroProcessoJudicial"}};
const char* const kIntKeys[] = {"codigoAcumuloCargo", "codigoEstadoCivil", "codigoModalidadeAposentadoria",
                                "codigoTipoAtoPessoal", "codigoTipoCausaInvalidez", "codigoTipoProcessoJudicial",
                                "codigoUnidadeGestora"};

std::string Matricula(int grant) {
    char text[16];
    std::snprintf(text, sizeof text, "M%06d", grant);
    return text;
}

int LawOf(int grant, int document, int first) { return first + (grant * kDocuments + document) % kLaws; }

// The body the grant must be posted with, in pieces: its text is the pieces of `text` with the Base64 of
// file `files[i]` after the i-th (the files' texts are long and need no escape: they are compared where
// they are, not copied into an expected body).
struct TExpected {
    std::vector<std::string> text;
    std::vector<int> files;
};

// The placeholder of a document's file in the text of the expected body.
std::string FileMark(int document) { return "@@FILE" + std::to_string(document) + "@@"; }

TExpected Expected(int grant, int firstLaw) {
    json g = json::object();
    for (int i = 0; i < 7; ++i) g[kIntKeys[i]] = grant * 10 + i;
    for (const auto& t : kGrantTexts)
        g[t.key] = std::string(t.column) == "NUMEROMATRICULA" ? Matricula(grant) : Text(grant, t.column);
    g["quantidadeCargaHoraria"] = 40;
    g["quantidadeCargaHorariaAcumuloCargo"] = 20;
    g["quantidadeRegistrosDocumentos"] = kDocuments;
    g["quantidadeRegistrosProventos"] = kEarnings;
    g["quantidadeRegistrosTempoServico"] = kServiceTimes;
    json documents = json::array();
    for (int d = 0; d < kDocuments; ++d) {
        const int law = LawOf(grant, d, firstLaw);
        documents.push_back({{"arquivo", FileMark(d)},
                             {"codigoNaturezaArquivo", "7"},
                             {"nomeArquivo", "BENCH" + std::to_string(law) + ".PDF"}});
    }
    g["documentos"] = std::move(documents);
    json earnings = json::array();
    for (int e = 1; e <= kEarnings; ++e)
        earnings.push_back({{"anoMesReferenciaProvento", "202501"}, {"codigoTipoProvento", e},
                            {"codigoTipoProventoDesconto", 1}, {"descricaoProvento", "Provento " + std::to_string(e)},
                            {"sequencialProvento", e}, {"valorProvento", std::to_string(grant % 1000) + ",25"}});
    g["proventos"] = std::move(earnings);
    json times = json::array();
    for (int t = 1; t <= kServiceTimes; ++t)
        times.push_back({{"codigoOrigemTempoServico", t}, {"codigoTipoVinculoOrigemTempoServico", 2},
                         {"dataFimTempoServico", "31/12/2000"}, {"dataInicioTempoServico", "01/01/1990"},
                         {"indicativoRegimeProprio", "S"}, {"numeroEditalConcurso", "ED-" + std::to_string(t)},
                         {"numeroPortariaAdmissao", "PA-" + std::to_string(grant)}, {"quantidadeDiasTrabalho", 3650}});
    g["temposServico"] = std::move(times);
    TExpected expected;
    const std::string text = g.dump();
    size_t from = 0;
    for (int d = 0; d < kDocuments; ++d) {
        const size_t at = text.find(FileMark(d), from);
        expected.text.push_back(text.substr(from, at - from));
        expected.files.push_back(LawOf(grant, d, firstLaw) - firstLaw);
        from = at + FileMark(d).size();
    }
    expected.text.push_back(text.substr(from));
    return expected;
}

// The whole expected body (for the report of a difference).
std::string Whole(const TExpected& expected, const std::vector<std::string>& base64) {
    std::string whole;
    for (size_t i = 0; i < expected.text.size(); ++i) {
        whole += expected.text[i];
        if (i < expected.files.size()) whole += base64[static_cast<size_t>(expected.files[i])];
    }
    return whole;
}

bool Matches(const std::string& body, const TExpected& expected, const std::vector<std::string>& base64) {
    size_t at = 0;
    auto next = [&body, &at](const std::string& piece) {
        if (body.compare(at, piece.size(), piece) != 0) return false;
        at += piece.size();
        return true;
    };
    for (size_t i = 0; i < expected.text.size(); ++i) {
        if (!next(expected.text[i])) return false;
        if (i < expected.files.size() && !next(base64[static_cast<size_t>(expected.files[i])])) return false;
    }
    return at == body.size();
}

// The fake eZavodo: a login, which checks the server's access code, password and the unit's token, and the
// grants' end point, which compares each body with its grant's.
class TFake {
public:
    TFake(int port, std::string access, std::string password) : access_(std::move(access)), password_(std::move(password)) {
        server_.new_task_queue = [] { return new httplib::ThreadPool(4); };
        server_.set_payload_max_length(256u << 20);
        server_.Post("/autenticacao/login", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("codigoAcesso") != access_ || req.get_header_value("senha") != password_ ||
                req.get_param_value("codigoUg") != kUnit || req.get_param_value("tokenAmbiente") != kUnitToken) {
                Fail(0, "login refused: codigoAcesso \"" + req.get_header_value("codigoAcesso") + "\", senha \"" +
                            req.get_header_value("senha") + "\", codigoUg \"" + req.get_param_value("codigoUg") +
                            "\", tokenAmbiente \"" + req.get_param_value("tokenAmbiente") + "\"");
                res.status = 401;
                res.set_content(R"({"mensagem":"Credenciais inválidas"})", "application/json");
                return;
            }
            res.set_content(std::string(R"({"chave":")") + kKey + "\"}", "application/json");
        });
        server_.Post("/atosdepessoal/concessao/aposentadoria/enviar", [this](const httplib::Request& req, httplib::Response& res) {
            const auto t0 = Clock::now();
            const int n = ++posts_;
            if (n == 1) first_ = t0;
            // Posts may arrive in any order (several at once): the grant is the one its registration names.
            const int grant = GrantOf(req.body);
            if (req.get_header_value("AUTH_TOKEN") != kKey)
                Fail(n, "no key: AUTH_TOKEN \"" + req.get_header_value("AUTH_TOKEN") + "\" instead of \"" + kKey + "\"");
            else if (n > grants_) Fail(n, "more posts than grants");
            else if (grant < 1 || grant > grants_) Fail(n, "no grant's registration");
            else if (!Seen(grant)) Fail(n, "grant " + std::to_string(grant) + " posted twice");
            else {
                if (!Matches(req.body, Expected(grant, firstLaw_), *base64_)) {
                    const std::string expected = Whole(Expected(grant, firstLaw_), *base64_);
                    size_t at = 0;
                    while (at < req.body.size() && at < expected.size() && req.body[at] == expected[at]) ++at;
                    Fail(n, "differs at byte " + std::to_string(at) + ": " + req.body.substr(at > 40 ? at - 40 : 0, 120) +
                                " instead of " + expected.substr(at > 40 ? at - 40 : 0, 120));
                }
                bytes_ += req.body.size();
            }
            res.set_content("{\"codigoRegistroInformacao\":\"REG-" + std::to_string(n) +
                                "\",\"idRemessaOnline\":" + std::to_string(n) + ",\"restricoesCONs\":[]}",
                            "application/json");
            nanos_ += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
        });
        if (!server_.bind_to_port("127.0.0.1", port)) {
            std::fprintf(stderr, "the fake eZavodo cannot listen on 127.0.0.1:%d\n", port);
            std::exit(1);
        }
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~TFake() {
        server_.stop();
        thread_.join();
    }
    void Expect(int grants, int firstLaw, const std::vector<std::string>* base64) {
        {
            std::lock_guard lock(mutex_);
            seen_.assign(static_cast<size_t>(grants) + 1, false);
        }
        grants_ = grants;
        firstLaw_ = firstLaw;
        base64_ = base64;
        posts_ = 0;
        nanos_ = 0;
        bytes_ = 0;
        std::lock_guard lock(mutex_);
        failures_ = 0;
        firstFailure_.clear();
    }
    int Posts() const { return posts_; }
    Clock::time_point FirstPost() const { return first_; }
    double Seconds() const { return static_cast<double>(nanos_) / 1e9; }
    double Bytes() const { return static_cast<double>(bytes_); }
    int Failures() {
        std::lock_guard lock(mutex_);
        return failures_;
    }
    std::string FirstFailure() {
        std::lock_guard lock(mutex_);
        return firstFailure_;
    }

private:
    // The grant of a body: the number of its registration "M000123".
    static int GrantOf(const std::string& body) {
        static const std::string kKey = "\"numeroMatricula\":\"M";
        const size_t at = body.find(kKey);
        return at == std::string::npos ? 0 : std::atoi(body.c_str() + at + kKey.size());
    }
    // False when the grant was posted before.
    bool Seen(int grant) {
        std::lock_guard lock(mutex_);
        if (seen_[static_cast<size_t>(grant)]) return false;
        seen_[static_cast<size_t>(grant)] = true;
        return true;
    }
    // A wrong post (n, from 1) or login (n 0).
    void Fail(int n, const std::string& what) {
        std::lock_guard lock(mutex_);
        if (failures_++ == 0) firstFailure_ = (n > 0 ? "post " + std::to_string(n) + ": " : std::string()) + what;
    }
    const std::string access_, password_;
    httplib::Server server_;
    std::thread thread_;
    std::atomic<int> posts_{0};
    Clock::time_point first_;
    std::atomic<long long> nanos_{0}, bytes_{0};
    int grants_ = 0, firstLaw_ = 0;
    const std::vector<std::string>* base64_ = nullptr;
    std::mutex mutex_;
    std::vector<bool> seen_;
    int failures_ = 0;
    std::string firstFailure_;
};

void Prepare(platform::db::TFbAttachment& db, int grants) {
    for (const char* table : {"EZAVODO_REMESSA_CTR", "EZAVODO_REMESSA", "EZAVODO_REMESSA_LOG", "EZAVODO_DTO_APO_AMOSTRA",
                              "EZAVODO_DTO_DOC_CNC_AMOSTRA", "EZAVODO_DTO_PRV_AMOSTRA", "EZAVODO_DTO_TMP_SRV_AMOSTRA"})
        db.Execute(std::string("DELETE FROM ") + table);
    db.Execute("DELETE FROM PYX_LEI WHERE LEI_CODIGO BETWEEN 9000 AND 9199");
    db.Execute(std::string("DELETE FROM EZAVODO_CONFIG WHERE COD_UG = ") + kUnit);
    db.Execute(std::string("INSERT INTO EZAVODO_CONFIG (COD_UG, NOME, TOKEN_HOMOLOGACAO, TOKEN_PRODUCAO, AMBIENTE) VALUES (") +
               kUnit + ", 'Bench', 'tok-h', '" + kUnitToken + "', 0)");
    db.Execute(std::string("DELETE FROM PYX_ENTIDADE_SEFIP WHERE CODIGO_UG = '") + kUnit + "'");
    db.Execute(std::string("INSERT INTO PYX_ENTIDADE_SEFIP (ES_CODIGO, CODIGO_UG) VALUES (1, '") + kUnit + "')");
    // The sample procedures read their tables by grant: indexed, as the product's tables are.
    for (const char* table : {"EZAVODO_DTO_DOC_CNC_AMOSTRA", "EZAVODO_DTO_PRV_AMOSTRA", "EZAVODO_DTO_TMP_SRV_AMOSTRA"}) {
        platform::db::TMemDataSet found;
        const std::string index = std::string("BENCH_") + (table + 10);
        db.Query("SELECT COUNT(*) AS N FROM RDB$INDICES WHERE RDB$INDEX_NAME = '" + index.substr(0, 31) + "'", {}, found);
        if (found.FieldByName("N").AsInteger() == 0)
            db.Execute("CREATE INDEX " + index.substr(0, 31) + " ON " + table + " (APOSENTADORIA_ID)");
    }
    for (int law = 0; law < kLaws; ++law)
        for (int first : {kBigLaw, kSmallLaw})
            db.Execute("INSERT INTO PYX_LEI (LEI_CODIGO, LEI_DATAPUBLICACAO, ARQ_NOMEARQPDF) VALUES (" +
                       std::to_string(first + law) + ", '2024-03-05', 'BENCH" + std::to_string(first + law) + ".PDF')");
    std::string grantColumns, grantValues;
    for (int i = 0; i < 7; ++i) {
        grantColumns += std::string(", ") + kGrantInts[i];
        grantValues += ", :I * 10 + " + std::to_string(i);
    }
    for (const auto& t : kGrantTexts) {
        grantColumns += std::string(", ") + t.column;
        grantValues += std::string(t.column) == "NUMEROMATRICULA" ? std::string(", 'M' || LPAD(CAST(:I AS VARCHAR(10)), 6, '0')")
                                                                   : ", '" + std::string(t.column) + "-' || :I";
    }
    const std::string base = "'" + std::string(kUnit) + "', 'BN', :I, '2025-01-10', 1";
    db.Execute(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE K INTEGER; BEGIN WHILE (I <= " + std::to_string(grants) +
        ") DO BEGIN "
        "INSERT INTO EZAVODO_DTO_APO_AMOSTRA (CODIGO_UG, REMESSA_ORIGEM_SIGLA, ID, REFERENCIA, ENTIDADE_ID, "
        "EZAVODO_APOSENTADORIA_ID" + grantColumns + ", QTDECARGAHORARIA, QTDECARGAHORARIAACCARGO, QTDEREGISTROSDOCUMENTOS, "
        "QTDEREGISTROSPROVENTOS, QTDEREGISTROSTEMPOSERVICO) VALUES (" + base + ", :I" + grantValues + ", 40, 20, 0, 0, 0); "
        "K = 0; WHILE (K < " + std::to_string(kDocuments) + ") DO BEGIN "
        "INSERT INTO EZAVODO_DTO_DOC_CNC_AMOSTRA (CODIGO_UG, REMESSA_ORIGEM_SIGLA, ID, REFERENCIA, ENTIDADE_ID, "
        "EZAVODO_DOC_CONCESSAO_ID, LEI_CODIGO, CODIGONATUREZAARQUIVO, EXT_LEI_CODIGO, EXT_LEI_DATAPUBLICACAO, "
        "EXT_ARQ_REPOSITORIO, EXT_ARQ_NOMEARQPDF, APOSENTADORIA_ID, PENSAO_ID) VALUES (" + base + ", :I * 10 + :K, 500, '7', " +
        std::to_string(kSmallLaw) + " + MOD(:I * " + std::to_string(kDocuments) + " + :K, " + std::to_string(kLaws) +
        "), '2024-03-05', 'S', 'P' || :K, :I, 0); K = K + 1; END "
        "K = 1; WHILE (K <= " + std::to_string(kEarnings) + ") DO BEGIN "
        "INSERT INTO EZAVODO_DTO_PRV_AMOSTRA (CODIGO_UG, REMESSA_ORIGEM_SIGLA, ID, REFERENCIA, ENTIDADE_ID, "
        "EZAVODO_PROVENTO_ID, ANOMESREFERENCIAPROVENTO, CODIGOTIPOPROVENTO, CODIGOTIPOPROVENTODESCONTO, DESCRICAOPROVENTO, "
        "SEQUENCIALPROVENTO, VALORPROVENTO, APOSENTADORIA_ID, PENSAO_ID) VALUES (" + base + ", :I * 100 + :K, '202501', :K, 1, "
        "'Provento ' || :K, :K, MOD(:I, 1000) || ',25', :I, 0); K = K + 1; END "
        "K = 1; WHILE (K <= " + std::to_string(kServiceTimes) + ") DO BEGIN "
        "INSERT INTO EZAVODO_DTO_TMP_SRV_AMOSTRA (CODIGO_UG, REMESSA_ORIGEM_SIGLA, ID, REFERENCIA, ENTIDADE_ID, "
        "EZAVODO_TEMPO_SERVICO_ID, CODIGOORIGEMTEMPOSERVICO, CODIGOTIPOVINCULOORIGEMTS, DATAFIMTEMPOSERVICO, "
        "DATAINICIOTEMPOSERVICO, INDICATIVOREGIMEPROPRIO, NUMEROEDITALCONCURSO, NUMEROPORTARIAADMISSAO, "
        "QUANTIDADEDIASTRABALHO, APOSENTADORIA_ID, PENSAO_ID) VALUES (" + base + ", :I * 100 + :K, :K, 2, '31/12/2000', "
        "'01/01/1990', 'S', 'ED-' || :K, 'PA-' || :I, 3650, :I, 0); K = K + 1; END "
        "I = I + 1; END END");
}

struct TSend {
    double seconds = 0, listSeconds = 0, fakeSeconds = 0, cpuSeconds = 0, bodyBytes = 0;
    long before = 0, peak = 0;
};

// Sends the grants (all, or the one of "id" = 1 when `grants` is 1) with the PDFs of the laws from `firstLaw`.
TSend Send(TFake& fake, platform::db::TFbAttachment& db, int port, const std::string& token, int grants, int firstLaw,
           const std::vector<std::string>& base64) {
    db.Execute("DELETE FROM EZAVODO_REMESSA_CTR");
    db.Execute("DELETE FROM EZAVODO_REMESSA");
    db.Execute("UPDATE EZAVODO_DTO_DOC_CNC_AMOSTRA SET EXT_LEI_CODIGO = " + std::to_string(firstLaw) +
               " + MOD(ID * " + std::to_string(kDocuments) + " + MOD(EZAVODO_DOC_CONCESSAO_ID, 10), " +
               std::to_string(kLaws) + ")");
    fake.Expect(grants, firstLaw, &base64);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the server gives free memory back when idle
    TSend s;
    s.before = ResidentKb();
    ResetPeak();
    const double cpu0 = CpuSeconds();
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(3600, 0);
    const auto t0 = Clock::now();
    auto res = client.Get(std::string("/api/v2/nimbrel/ezavodo/pyx/atospessoal/concessaoaposentadoria/enviar/") + kUnit +
                              "?ref=20250115" + (grants == 1 ? "&id=1" : ""),
                          {{"Authorization", "Bearer " + token}});
    s.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    s.listSeconds = std::chrono::duration<double>(fake.FirstPost() - t0).count();
    s.cpuSeconds = CpuSeconds() - cpu0;
    s.peak = PeakKb();
    s.fakeSeconds = fake.Seconds();
    s.bodyBytes = fake.Bytes() / std::max(1, fake.Posts());
    json answer = res ? json::parse(res->body, nullptr, false) : json();
    platform::db::TMemDataSet rows;
    db.Query("SELECT COUNT(*) AS N FROM EZAVODO_REMESSA_CTR WHERE EZAVODO_APOSENTADORIA_ID BETWEEN 1 AND " +
                 std::to_string(grants),
             {}, rows);
    const int controls = rows.FieldByName("N").AsInteger();
    if (!res || res->status != 200 || !answer.is_object() || answer.value("status", false) != true ||
        fake.Posts() != grants || fake.Failures() > 0 || controls != grants) {
        std::fprintf(stderr, "the send was wrong after %.1f s: answer %d %s; %d posts of %d; %d wrong, first: %s; %d control rows\n",
                     s.seconds, res ? res->status : 0,
                     res ? res->body.substr(0, 300).c_str() : ("no answer: " + httplib::to_string(res.error())).c_str(),
                     fake.Posts(), grants, fake.Failures(), fake.FirstFailure().c_str(), controls);
        std::exit(1);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: bench_grants PORT SERVER_PID TOKEN_ACCESS_KEY FAKE_PORT REPOSITORY\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int port = std::atoi(argv[1]);
    gPid = std::atoi(argv[2]);
    const std::string token = MakeToken(argv[3]);
    const int fakePort = std::atoi(argv[4]);
    const std::string repository = argv[5];
    const int grants = bench::EnvSized("GRANTS", 5000, 50);
    const size_t pdfBytes = static_cast<size_t>(bench::EnvSized("PDF_BYTES", 200 * 1024, 20 * 1024));
    const std::string access = bench::Env("EZAVODO_ACCESS"), password = bench::Env("EZAVODO_PASSWORD");
    if (access.empty() || password.empty()) {
        std::fprintf(stderr, "EZAVODO_ACCESS and EZAVODO_PASSWORD not set: run bench/grants.sh\n");
        return 2;
    }

    // The PDFs, where the naming service puts a law's of March 2024.
    const std::string folder = repository + "/ARQUIVOS/S3/2024/03/";
    std::filesystem::create_directories(folder);
    std::mt19937 random(35);
    std::vector<std::string> big, small;
    for (int law = 0; law < kLaws; ++law) {
        std::string content = "%PDF-1.4 ";
        content.resize(pdfBytes);
        for (size_t i = 9; i < content.size(); ++i) content[i] = static_cast<char>(random());
        std::ofstream(folder + "BENCH" + std::to_string(kBigLaw + law) + ".PDF", std::ios::binary) << content;
        std::ofstream(folder + "BENCH" + std::to_string(kSmallLaw + law) + ".PDF", std::ios::binary) << "%";
        big.push_back(TTextCodec::EncodeBase64(content));
        small.push_back(TTextCodec::EncodeBase64("%"));
    }

    platform::db::TFbAttachment db(bench::DirectAttachParams());
    const auto p0 = Clock::now();
    Prepare(db, grants);
    std::printf("%d grants, each with %d documents (PDFs of %zu kB from the repository), %d earnings and %d service "
                "times; prepared in %.1f s\n",
                grants, kDocuments, pdfBytes / 1024, kEarnings, kServiceTimes,
                std::chrono::duration<double>(Clock::now() - p0).count());

    TFake fake(fakePort, access, password);
    Send(fake, db, port, token, 1, kSmallLaw, small);  // the login, the pools and the caches
    TSend base = Send(fake, db, port, token, grants, kSmallLaw, small);
    TSend full = Send(fake, db, port, token, grants, kBigLaw, big);
    const std::string fullWhat = "PDFs of " + std::to_string(pdfBytes / 1024) + " kB";
    for (auto [what, s] : {std::pair{"PDFs of 1 byte", base}, std::pair{fullWhat.c_str(), full}}) {
        const double own = (s.seconds - s.fakeSeconds) * 1000.0 / grants;
        std::printf("  %-15s body %7.1f kB: %6.1f s in all (%.1f s before the first post), the fake's %5.1f s; server "
                    "%.3f ms/grant (CPU %.3f ms/grant); resident before %ld kB, peak %ld kB\n",
                    what, s.bodyBytes / 1024.0, s.seconds, s.listSeconds, s.fakeSeconds, own,
                    s.cpuSeconds * 1000.0 / grants, s.before, s.peak);
    }
    const double own = (full.seconds - full.fakeSeconds) * 1000.0 / grants;
    const double held = static_cast<double>(full.peak - base.peak) * 1024.0 / full.bodyBytes;
    std::printf("  server's own time per grant with %zu kB PDFs: %.3f ms (goal <= 2 ms: %s)\n", pdfBytes / 1024, own,
                bench::GoalOutcome(own <= 2.0));
    std::printf("  files held at once: peak %ld kB over the 1-byte send's = %.1f grants' payloads (goal <= 3: %s)\n",
                full.peak - base.peak, held, bench::GoalOutcome(held <= 3.0));
    return 0;
}
