// The service routes of THorseAuth: status, update notice, version check and the protocol test.
#include "Zedirivez/Horse/controllers/HorseAuth.h"

#include "Zedirivez/Horse/DAO/statusProtocol.h"
#include "Zedirivez/Horse/controllers/ProtocolRequest.h"
#include "Zedirivez/Horse/middlewares/Authorization.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/AuditQueue.h"
#include "Zedirivez/lib/LibFunctionsAudit.h"
#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "Zedirivez/lib/LibFunctionsHost.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/Vars.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"
#include "platform/web/Horse.h"
#include "platform/web/WorkerPool.h"

#include <limits.h>
#include <sys/utsname.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

using json = nlohmann::ordered_json;
using platform::text::Trim;

namespace {

// The operating system as "<distribution> (<kernel> <release>)".
std::string OsVersion() {
    // When the release file can't be opened the loop body never runs, so the name stays empty and
    // the kernel text alone is returned.
    std::string pretty;
    std::ifstream in("/etc/os-release");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            // The text starts after the 12 characters of the key, and its quotes are dropped:
            // PRETTY_NAME="Example Linux 1" gives Example Linux 1.
            pretty = line.substr(12);
            std::erase(pretty, '"');
        }
    // A failing uname leaves the kernel text empty, and the result is then the distribution name
    // alone, or an empty string when both are unknown.
    struct utsname u {};
    std::string kernel = uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : std::string();
    if (pretty.empty()) return kernel;
    return kernel.empty() ? pretty : pretty + " (" + kernel + ")";
}

// The integer of a version's digits with the dots removed; 0 when that is no integer.
int64_t VersionNumber(std::string version) {
    if (version.size() > 64) return 0;  // no integer has so many digits
    std::erase(version, '.');
    int64_t n = 0;
    return TBrFormat::TryStrToInt64(Trim(version), n) ? n : 0;
}

// A member of the body as text; raises when the body is not a JSON object or lacks it.
std::string Member(const json& body, const char* name, bool required) {
    auto it = body.find(name);
    // Only a missing member is an error, and only when it is required; an optional one reads as
    // empty text.
    if (it == body.end()) {
        if (required) throw std::runtime_error(std::string("O membro \"") + name + "\" é requerido.");
        return "";
    }
    // A string is returned without its JSON quotes, while another value is written out as JSON, so
    // an idSistema of 3 and one of "3" both give the text 3. A null counts as present but empty,
    // even for a required member.
    if (it->is_string()) return it->get<std::string>();
    if (it->is_null()) return "";
    return it->dump();
}

// The body as a JSON object: the tree the JSON body middleware parsed (not copied), else `own` parsed from
// the text.
const json& BodyObject(horse::THorseRequest& Req, json& own) {
    // The returned reference points either into the request or to the caller's `own`, so both must
    // outlive its use.
    const json* body = Req.JsonBody();
    if (!body) {
        // With exceptions turned off, malformed text yields a discarded value that is no object,
        // so it ends in the same error below as a valid array or number would.
        own = json::parse(Req.Body(), nullptr, false);
        body = &own;
    }
    if (!body->is_object()) throw std::runtime_error("O corpo da requisição não é um objeto JSON.");
    return *body;
}

// A plain file-name part: no separator, drive colon or parent step, and no longer than a file name can be.
bool IsPlainName(const std::string& s) {
    // Both kinds of slash are refused because the caller builds a local path with "/" and a
    // repository path with "\". "Modulo" passes; an empty text, "a/b", "C:x" and "a..b" do not.
    return !s.empty() && s.size() <= NAME_MAX && s.find_first_of("\\/:") == std::string::npos &&
           s.find("..") == std::string::npos;
}

// The protocol tests: a stop ends every loop started before it; a later test is not affected by it.
std::mutex gTestMutex;
// Wakes loops that sleep between two rounds, so that a stop takes effect at once and not after the
// rest of the period.
std::condition_variable gTestCv;
// Guarded by gTestMutex. Each test remembers the value at its start and runs while it is
// unchanged: a test started at 0 ends when a stop makes it 1, and one started afterwards remembers
// 1 and goes on.
uint64_t gTestGeneration = 0;

// Runs on a pool thread after the handler may have returned, which is why it shares ownership of
// the snapshot and takes the id and generation by value. It loads the record again by id through
// its own connection.
void RunProtocolTest(std::shared_ptr<TRequestContent> snapshot, std::string id, uint64_t generation) {
    // Reads the shared generation, so it must be called with gTestMutex held; wait_for also
    // evaluates it under that lock.
    auto stopped = [generation] { return gTestGeneration != generation; };
    try {
        auto db = TLibFunctionsDatabase::newConnection(*snapshot);
        std::unique_ptr<TTblProtocoloRequisicoes> record = TProtocolRequestController::GetProtocol(id, db);
        if (!record) return;
        // With the defaults, 720 rounds with a wait of 5000 ms after each make about one hour
        // before a forgotten test ends by itself.
        for (int counter = 1; counter <= THorseAuth::ProtocolTestMaxRounds; ++counter) {
            {
                std::lock_guard lock(gTestMutex);
                // Also catches a stop that came while the task was still queued, so such a test
                // ends before its first update.
                if (stopped()) return;
            }
            record->Fresponse_content = "total teste" + std::to_string(counter);
            // The update runs without the lock, so a slow database holds up neither a stop nor the
            // other loops. A stop arriving meanwhile is seen by the wait below, before another
            // round starts.
            TProtocolRequestController::UpdateProtocol(*snapshot, *record, db, TtypeProcesso::tpInfo,
                                                       TtypeMessage::tmPrivate, false);
            std::unique_lock lock(gTestMutex);
            // The result is that of the predicate: true means stopped, false means the period
            // passed and the next round follows. The predicate is also checked before sleeping, so
            // an earlier stop isn't missed. The minimum of 1 ms keeps a zero or negative period
            // from turning the wait into none.
            if (gTestCv.wait_for(lock, std::chrono::milliseconds(std::max(1, THorseAuth::ProtocolTestPeriodMs)), stopped))
                return;
        }
    } catch (const std::exception& e) {
        // An error ends this test alone and is logged here, since the request that started it can
        // no longer be answered.
        TLibFunctions::PrintLogs(Tlogs{"[THorseAuth.testProtocol]", e.what()}, TServerSettings::ShowLogs);
    }
}

// Beside the status members: whether the audit gateway is behind, and what waits for it.
json AuditState() {
    // One state is read and used for all the members taken from it, so the "atrasado" flag and the
    // counts describe the same moment.
    const TAuditQueue::TState state = TAuditQueue::State();
    return {{"atrasado", TAuditQueue::Behind(state)},
            {"recusando", state.refusing},
            {"registrosNaMemoria", state.memoryRecords},
            {"registrosNoArquivo", state.spooledRecords},
            {"bytesNoArquivo", state.spoolBytes},
            {"limiteBytesArquivo", TAuditSettings::SpoolBytes},
            {"bytesDeExecucoesAnteriores", state.earlierBytes}};
}

}  // namespace

void THorseAuth::RegistryStatus() {
    horse::TWorkerPools::Configure(kProtocolTestPool, 4, 16);
    horse::TWorkerPools::Configure(kCheckVersionPool, 2, 16);
    // These two routes are registered outside the group below, so its AdministratorOnly callback
    // doesn't apply to them.
    horse::THorse::Get("/checkStatus", checkStatus);
    horse::THorse::Post("/api/v1/nimbrel/checkVersion", checkVersion);
    // The update notice shows in every later answer, and the protocol tests' stop ends every test: an
    // administrator's or technician's token only.
    horse::THorseGroup()
        .AddCallback(TServerHorseAuthorization::AdministratorOnly)
        .Post("/notifyUpdate", notifyUpdate)
        .Get("/testProtocol", testProtocol)
        .Get("/endTestProtocol", endTestProtocol);

    const json text = {{"type", "string"}};
    TSwaggerDoc::AddDefinition("TversionDetail", {{"type", "object"},
                                                  {"properties", {{"number", text}, {"plataforma", text}, {"name", text}}}});
    TSwaggerDoc::AddDefinition("TAmbiente", {{"type", "object"},
                                             {"properties", {{"id", {{"type", "integer"}}}, {"descricao", text}}}});
    const json count = {{"type", "integer"}, {"format", "int64"}};
    // The properties repeat the keys that AuditState() writes; a key changed there must be changed
    // here too.
    TSwaggerDoc::AddDefinition("TAuditoriaStatus", {{"type", "object"},
                                                    {"properties",
                                                     {{"atrasado", {{"type", "boolean"}}},
                                                      {"recusando", {{"type", "boolean"}}},
                                                      {"registrosNaMemoria", count},
                                                      {"registrosNoArquivo", count},
                                                      {"bytesNoArquivo", count},
                                                      {"limiteBytesArquivo", count},
                                                      {"bytesDeExecucoesAnteriores", count}}}});
    // Mirrors the object built in checkStatus, with the nested definitions above referred to by
    // name.
    TSwaggerDoc::AddDefinition("TStatusInfo", {{"type", "object"},
                                               {"properties",
                                                {{"msg", text},
                                                 {"osVersion", text},
                                                 {"serverVersion", text},
                                                 {"versionDetail", TSwaggerDoc::Ref("TversionDetail")},
                                                 {"ambiente", TSwaggerDoc::Ref("TAmbiente")},
                                                 {"baseVersion", text},
                                                 {"logAtivo", {{"type", "boolean"}}},
                                                 {"idSac", {{"type", "integer"}}},
                                                 {"auditoria", TSwaggerDoc::Ref("TAuditoriaStatus")}}}});
    TRouteDoc status;
    status.Summary = "Estado do servidor";
    status.Description = "Se o servidor responde, sua versão, o sistema operacional e o ambiente (produção ou "
                         "homologação). Não pede token.";
    status.Data = TSwaggerDoc::Ref("TStatusInfo");
    TSwaggerDoc::DescribeRoute("get", "/checkStatus", std::move(status));
    TRouteDoc version;
    version.Summary = "Há versão mais nova do instalador?";
    version.Description = "Compara a versão informada com a do instalador `Files/S<idSistema>/Install<name>.exe` (que "
                          "ele atualiza do repositório); responde {\"status\", \"data\": {\"hasUpdate\"}}.";
    version.Body = {{"type", "object"},
                    {"required", {"name", "version", "idSistema"}},
                    {"properties", {{"name", text}, {"version", text}, {"idSistema", text}}},
                    {"example", {{"name", "Modulo"}, {"version", "1.0.0.0"}, {"idSistema", "3"}}}};
    // Describes the whole answer, because checkVersion sends its own JSON and not the envelope
    // that the other handlers get from getReturn.
    version.Answer = {{"type", "object"},
                      {"properties", {{"status", {{"type", "boolean"}}},
                                      {"data", {{"type", "object"}, {"properties", {{"hasUpdate", {{"type", "boolean"}}}}}}}}}};
    // The refresh fetches the installer from the product's repository and writes it.
    version.SideEffects = {TSwaggerDoc::kExternalRead, TSwaggerDoc::kWrite};
    TSwaggerDoc::DescribeRoute("post", "/api/v1/nimbrel/checkVersion", std::move(version));
    const std::map<int, std::string> administrators = {{403, "Forbidden: só um administrador ou técnico"}};
    TRouteDoc update;
    update.Summary = "Aviso de atualização";
    update.Description = "Guarda a hora de uma atualização (updateTime, HH:MM:SS); as respostas seguintes trazem "
                         "\"updateVersion\". Só para administradores e técnicos.";
    update.Body = {{"type", "object"},
                   {"properties", {{"updateTime", TSwaggerDoc::DateSchema(TDateShape::Time, "10:30:00")}}},
                   {"example", {{"updateTime", "10:30:00"}}}};
    update.Data = text;
    update.Failures = administrators;
    update.SideEffects = {TSwaggerDoc::kServerState};
    TSwaggerDoc::DescribeRoute("post", "/notifyUpdate", std::move(update));
    TRouteDoc test;
    test.Summary = "Teste de protocolo";
    test.Description = "Abre um registro de protocolo e o atualiza em segundo plano até o fim do teste; responde o "
                       "registro aberto. Só para administradores e técnicos.";
    test.Data = TSwaggerDoc::Ref(TSwaggerDoc::ModelDefinition(TTblProtocoloRequisicoes::Meta()));
    // The record's times, as the timestamp columns read back.
    TSwaggerDoc::DescribeDates("TTblProtocoloRequisicoes", {{"dataInicio", TDateShape::DateTime}, {"dataFim", TDateShape::DateTime}});
    test.Failures = administrators;
    test.Parameters = TSwaggerDoc::NoticeHeaders();
    test.SideEffects = {TSwaggerDoc::kServerState, TSwaggerDoc::kWrite, TSwaggerDoc::kExternalSend};
    TSwaggerDoc::DescribeRoute("get", "/testProtocol", std::move(test));
    TRouteDoc stop;
    stop.Summary = "Fim dos testes de protocolo";
    stop.Description = "Encerra todo teste de protocolo em andamento. Só para administradores e técnicos.";
    stop.Data = text;
    stop.Failures = administrators;
    stop.SideEffects = {TSwaggerDoc::kServerState};
    TSwaggerDoc::DescribeRoute("get", "/endTestProtocol", std::move(stop));
}

// Two locks share the work: stateMutex guards the kept state and is held only briefly, while
// askMutex lets one caller at a time query systemd. Where both are held, askMutex is taken first;
// keep that order, or two callers could block each other.
bool THorseAuth::LogServiceActive() {
    // The state asked of systemd at most once a period, by one caller; the others take the last state read.
    static std::mutex stateMutex, askMutex;
    // Atomic because the choice between waiting and not waiting below reads it without stateMutex.
    static std::atomic<bool> known{false};
    static bool active = false;
    // A steady clock, so that setting the system time neither prolongs nor shortens the cache
    // period.
    static std::chrono::steady_clock::time_point readAt;
    const auto period = std::chrono::seconds(TServerSettings::ServiceStateCacheSeconds);
    {
        std::lock_guard lock(stateMutex);
        if (known && std::chrono::steady_clock::now() - readAt < period) return active;
    }
    // The first state is awaited by everyone; a later refresh only by the caller that asks.
    std::unique_lock ask(askMutex, std::defer_lock);
    if (known) {
        // Another caller is already asking, so this one returns the older state at once instead of
        // waiting for systemd.
        if (!ask.try_lock()) {
            std::lock_guard lock(stateMutex);
            return active;
        }
    } else {
        ask.lock();
    }
    {
        std::lock_guard lock(stateMutex);
        // Checked again because the state may have been refreshed before askMutex was obtained.
        // When two callers arrive first together, one asks and the other waits, then normally
        // finds a fresh state here and doesn't ask a second time.
        if (known && std::chrono::steady_clock::now() - readAt < period) return active;
    }
    // Asked without stateMutex, so callers that only need the kept state are not held up by a slow
    // query.
    const bool now = TLibFunctions::GetStatusWinService(kLogServiceUnit, "") == 4;
    std::lock_guard lock(stateMutex);
    active = now;
    known = true;
    // Taken after the answer arrived, so the time spent asking doesn't count against the period.
    readAt = std::chrono::steady_clock::now();
    return active;
}

void THorseAuth::checkStatus(horse::THorseRequest& Req, horse::THorseResponse& Res) {
    const std::string version = GetServerVersion();
    std::string name = TSystemIdentity::SystemName;
    const std::string lower = platform::text::Lower(name);
    // The position found in the lower-case copy is used on the original, which requires both to
    // have the same length. "ServerX64" becomes "Server"; only the first match is removed.
    if (size_t p = lower.find("x64"); p != std::string::npos) name.erase(p, 3);
    // Read once so that the id and its description agree. 0 gives "Producao", 1 gives
    // "Homologacao", and another value keeps its id with an empty description.
    const int ambiente = TServerSettings::Ambiente;
    json info = {
        {"msg", "Server is alive!"},
        {"osVersion", OsVersion()},
        {"serverVersion", TSystemIdentity::SystemName + ": " + version},
        {"versionDetail", {{"number", version}, {"plataforma", "x64"}, {"name", name}}},
        {"ambiente",
         {{"id", ambiente}, {"descricao", ambiente == 0 ? "Producao" : ambiente == 1 ? "Homologacao" : ""}}},
        {"baseVersion", "0-0"},
        {"logAtivo", LogServiceActive()},
        {"idSac", TSystemIdentity::CodigoEntidade.load()},
    };
    info["auditoria"] = AuditState();
    Res.Send(TReturnDefault::getReturn(TRequestRef(Req), true, &info, "")).Status(200);
}

void THorseAuth::notifyUpdate(horse::THorseRequest& Req, horse::THorseResponse& Res) {
    json own;
    const std::string text = Member(BodyObject(Req, own), "updateTime", false);
    TDateTime time = 0;
    // A missing or unreadable time leaves the stored one as it was; the answer is still 200 and
    // returns the text that was received.
    if (TBrFormat::TryStrToTime(text, time)) TReturnDefault::SetLastUpdateTime(time);
    Res.Send(TReturnDefault::getReturn(true, text, "")).Status(200);
}

void THorseAuth::checkVersion(horse::THorseRequest& Req, horse::THorseResponse& Res) {
    json own;
    const json& body = BodyObject(Req, own);
    const std::string name = Member(body, "name", true);
    const std::string version = Member(body, "version", true);
    const std::string system = Member(body, "idSistema", true);
    // Shared by two cases, a refused name and an installer that isn't on disk, so the caller can't
    // tell them apart from the answer.
    const json none = {{"status", false}, {"data", {{"hasUpdate", false}}}};
    if (!IsPlainName(name) || !IsPlainName(system)) {
        Res.Send(none).Status(200);
        return;
    }
    // With name "Modulo" and idSistema "3" the local path ends in "Files/S3/InstallModulo.exe" and
    // the repository path is "S3\InstallModulo.exe".
    const std::string local = TLibFunctions::GetExePath() + "Files/S" + system + "/Install" + name + ".exe";
    const std::string remote = "S" + system + "\\Install" + name + ".exe";
    // The answer doesn't wait for this refresh, so it may be based on the installer as it was
    // before; a later call sees the new one. The paths are captured by value because the task can
    // outlive the handler. A refused task isn't reported.
    horse::TWorkerPools::Pool(kCheckVersionPool)
        .Enqueue(TVars::AddThreadMonitor([remote, local] { TXvServer::UpdateFile(remote, local, true, TTypeFile::tfNone, true); }),
                 "checkVersion");
    std::error_code ec;
    // With the error code, a failing file check reads as "no such file" and does not raise.
    if (!std::filesystem::is_regular_file(local, ec)) {
        Res.Send(none).Status(200);
        return;
    }
    // Equal numbers mean no update. A caller's version that can't be read counts as 0, so an
    // installer with a positive number is then reported as newer. "status" repeats this result, so
    // false there is no sign of failure.
    const bool newer = VersionNumber(version) < VersionNumber(TLibFunctions::GetExeVersion(local));
    Res.Send(json{{"status", newer}, {"data", {{"hasUpdate", newer}}}}).Status(200);
}

void THorseAuth::testProtocol(horse::THorseRequest& Req, horse::THorseResponse& Res) {
    uint64_t generation;
    {
        std::lock_guard lock(gTestMutex);
        // Taken before the record is opened, so a stop that arrives while it is being opened or
        // queued still ends this test. If 4 is remembered here and a stop makes it 5, the task
        // returns at its first check.
        generation = gTestGeneration;
    }
    std::unique_ptr<TTblProtocoloRequisicoes> record = TProtocolRequestController::initializeProtocol(Req);
    // Copied before the task is queued, so the answer shows the record as it was opened, whatever
    // the loop writes later.
    json data = record->ToJson();
    auto snapshot = std::make_shared<TRequestContent>(&Req, true);
    // The loop goes on after this request is answered, so its snapshot must not lead back to Req.
    snapshot->DetachRequest();
    const std::string id = record->Fid;
    if (!horse::TWorkerPools::Pool(kProtocolTestPool)
             .Enqueue(TVars::AddThreadMonitor([snapshot, id, generation] { RunProtocolTest(snapshot, id, generation); }),
                      "testProtocol")) {
        // The record that was opened ends as refused, not left as running.
        record->Fstatus = 4;
        record->Fresponse_content = "Testes de protocolo demais em andamento; tente novamente mais tarde.";
        // Written before raising, because the exception leaves the handler and no loop exists that
        // would update the record.
        TStatusProtocolDAO(TLibFunctionsDatabase::newConnection()).AppendEditRecord(*record);
        throw std::runtime_error(record->Fresponse_content);
    }
    Res.Send(TReturnDefault::getReturn(TRequestRef(Req), true, &data, "")).Status(200);
}

void THorseAuth::StopProtocolTests() {
    {
        std::lock_guard lock(gTestMutex);
        // Changed under the mutex, so a loop can't check the old value and then fall asleep after
        // the notification has passed.
        ++gTestGeneration;
    }
    // Every sleeping loop must wake, not just one, since a stop applies to all of them. Notifying
    // after the lock is released lets them take the mutex straight away.
    gTestCv.notify_all();
}

void THorseAuth::endTestProtocol(horse::THorseRequest&, horse::THorseResponse& Res) {
    // Only signals the loops and doesn't wait for them, so an update already under way may still
    // finish after this answer. With no test running it has no effect on later ones.
    StopProtocolTests();
    Res.Send(TReturnDefault::getReturn(true, "Teste Interrompido", "")).Status(200);
}
