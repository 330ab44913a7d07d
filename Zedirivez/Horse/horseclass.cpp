#include "Zedirivez/Horse/horseclass.h"
#include "Zedirivez/lib/singletonStorageclass.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/Horse/PendingRoutes.h"
#include "Zedirivez/Horse/ServerSettings.h"
#include "Zedirivez/Horse/ezavodo/EzavodoSettings.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"
#include "Zedirivez/Horse/controllers/WebSocketMessage.h"
#include "Zedirivez/Horse/controllers/HorseAuth.h"
#include "Zedirivez/Horse/controllers/HorseGuardian.h"
#include "Zedirivez/Horse/controllers/executeDatabase.h"
#include "Zedirivez/Horse/middlewares/Authorization.h"
#include "Zedirivez/Horse/service/JwksValidator.h"
#include "Zedirivez/Horse/service/SwaggerDoc.h"
#include "Zedirivez/Horse/middlewares/AsyncLocalStorage.h"
#include "Zedirivez/Horse/middlewares/HorseStandard.h"
#include "Zedirivez/Horse/middlewares/xvServerCustomGet.h"
#include "Zedirivez/Horse/middlewares/xvserver.h"
#include "Zedirivez/Horse/view/ConsoleLogBox.h"
#include "Zedirivez/connections/FireDAC.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/interfaces/product.h"
#include "Zedirivez/lib/AuditQueue.h"
#include "Zedirivez/lib/LibFunctionsAudit.h"
#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/Vars.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/db/Firebird.h"
#include "platform/http/HttpClient.h"
#include "platform/text/SecretText.h"
#include "platform/desktop/Display.h"
#include "platform/ini/IniFile.h"
#include "platform/service/MainThread.h"
#include "platform/service/ServiceWrapper.h"
#include "platform/web/AsyncLocalStorage.h"
#include "platform/web/Horse.h"
#include "platform/web/AnswerBudget.h"
#include "platform/web/WorkerPool.h"

#include <cxxabi.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

using platform::text::Lower;
using platform::text::Trim;

using horse::THorse;
namespace fs = std::filesystem;

namespace {

std::string ClassName(const std::exception& e) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(e).name());
}

// Deletes the files under `folder` (and its subfolders) whose name ends with `suffix` and that were last
// changed `days` days ago or earlier. Failures are ignored.
void DeleteOlderThan(const fs::path& folder, const std::string& suffix, int days) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24 * days);
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        std::string name = Lower(it->path().filename().string());
        if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        auto changed = it->last_write_time(fe);
        if (!fe && changed <= limit) fs::remove(it->path(), fe);
    }
}

// Whether the text is 27 letters "A" to "Z".
bool IsScramblerKey(const std::string& key) {
    if (key.size() != 27) return false;
    for (char c : key)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

}  // namespace

std::string Tserver::SettingsFileName() { return TServerPlaces::SettingsFile(); }

std::string Tserver::SettingsSection() { return TSystemIdentity::SettingsSection(); }

void Tserver::setConfigSystem() {
    TServerProduct::Get().setConfigSystem();
    TSystemIdentity::ServiceName = TSystemIdentity::SystemName;
}

void Tserver::ClearLog() {
    fs::path folder = TLibFunctions::GetExePath();
    DeleteOlderThan(folder, ".log", 10);
    DeleteOlderThan(folder, ".log3", 10);
    DeleteOlderThan(folder / "Files", ".pdf", 30);
}

void Tserver::initializeVars() {
    SettingsNotes.clear();
    SettingsError.clear();
    platform::TIniFile ini(SettingsFileName());
    // The lines name the file an administrator edits: the one behind a link (the package's state folder links
    // to the file under /etc).
    const std::string fileName = ini.RealFileName();
    const std::string section = SettingsSection();
    std::error_code ec;
    if (!fs::exists(fileName, ec))
        SettingsNotes.push_back("arquivo de configurações " + fileName + " não encontrado; usados os valores padrão");
    else if (!ini.SectionExists(section))
        SettingsNotes.push_back("seção [" + section + "] não encontrada em " + fileName + "; usados os valores padrão");
    else if (const auto headers = ini.SectionLines(section); headers.size() > 1) {
        std::string numbers;
        for (size_t i = 0; i < headers.size(); ++i)
            numbers += (i == 0 ? "" : i + 1 == headers.size() ? " e " : ", ") + std::to_string(headers[i].Number);
        SettingsNotes.push_back(fileName + ": a seção [" + section + "] aparece " + std::to_string(headers.size()) +
                                " vezes (linhas " + numbers + "); só as chaves da primeira são lidas");
    }
    // Every setting, from the one table; a value out of its bounds stops the start.
    TSettingsReport report = ReadSettings(ini, section, ServerSettings());
    SettingsNotes.insert(SettingsNotes.end(), report.Notes.begin(), report.Notes.end());
    SettingsError = report.Error;
    // The requests that wait on outside peers, all together, must leave workers for those that do not.
    if (TServerSettings::PeerWorkersTotal >= TServerSettings::HttpWorkerThreads)
        SettingsNotes.push_back(fileName + " [" + section + "] PeerWorkersTotal=" + std::to_string(TServerSettings::PeerWorkersTotal) +
                                " não é menor que HttpWorkerThreads=" + std::to_string(TServerSettings::HttpWorkerThreads) +
                                ": não sobra reserva de workers para as requisições que não esperam por um serviço externo");
    TAuthSettings::EnsureKeys();
    // The framework scrambler's key: 27 upper-case letters; anything else is noted (without the value) and
    // the key kept in the config folder is used.
    if (!TFrameworkSettings::RandomHashKey.empty() && !IsScramblerKey(TFrameworkSettings::RandomHashKey)) {
        SettingsNotes.push_back(fileName + " [" + section +
                                "] RandomHashKey não tem 27 letras maiúsculas; usada a chave guardada na pasta de configuração");
        TFrameworkSettings::RandomHashKey.clear();
    }
    // The configured secrets: the table's secret entries, never shown in what leaves the process.
    platform::text::SetConfiguredSecrets(std::move(report.Secrets));
    // The embedded engine keeps its lock files in the config folder, which the server's user writes,
    // whatever user that is (the system's lock folder may belong to another).
    if (TDatabaseSettings::Embedded) platform::db::UseEngineLockFolder(TLibFunctions::GetExePath() + "firebird-lock");

    // The environment and the custom database hold only on the makers' development machines; a line says
    // when the machine decides the environment against the file.
    const int asRead = TServerSettings::Ambiente;
    const char* why = nullptr;
    if (!TXvServer::IsMaquinaOrvane()) {
        TServerSettings::Ambiente = 0;
        TServerSettings::customPath.clear();
        why = "esta máquina não é uma máquina de desenvolvimento";
    } else if (RunMode == 1) {
        TServerSettings::Ambiente = 1;
        why = "máquina de desenvolvimento executando como serviço";
    }
    if (TServerSettings::Ambiente != asRead)
        SettingsNotes.push_back(fileName + " [" + section + "] Ambiente=" + std::to_string(asRead) + ": " + why + "; usado " +
                                (TServerSettings::Ambiente == 1 ? "1 (homologação)" : "0 (produção)"));
    // Elsewhere the desktop question "A Aplicação está executando no Ambiente Produção. Deseja continuar?"
    // needs the main form; in the foreground the environment stays as the file says.
}

void Tserver::SaveInitialParams() {
    // The entries of the table with a place, in its order; those of a development machine only there.
    std::vector<const TSetting*> saved;
    for (const TSetting& s : ServerSettings())
        if (s.SavePlace > 0 && (!s.DevelopmentOnly || TXvServer::IsMaquinaOrvane())) saved.push_back(&s);
    std::sort(saved.begin(), saved.end(), [](const TSetting* a, const TSetting* b) { return a->SavePlace < b->SavePlace; });
    platform::TIniFile ini(SettingsFileName());
    const std::string section = SettingsSection();
    for (const TSetting* s : saved) ini.WriteString(section, s->Key, SettingValue(*s));
}

bool Tserver::PreloadFromParams() {
    // The first argument of the product's own command line: the program's place options are not part of it.
    const std::string first = FCommandLine.Switches.empty() ? std::string() : FCommandLine.Switches.front();
    std::string lower = Lower(first);
    if (lower == "-runservice" || lower == "/install") return false;
    if (!Trim(first).empty()) {
        setConfigSystem();
        initializeVars();
        setConfigSystem();
        TXvServer::pathDatabase(false);
        TVars::GetTablePropertsFields(true);
    }
    TServerProduct::Get().CheckParams();
    return false;
}

void Tserver::ExceptionInterceptor(const std::exception& E, horse::THorseRequest&, horse::THorseResponse& Res) {
    TLibFunctions::PrintLogs(Tlogs{"[HandleException - excecao nao tratada na rota]", ClassName(E), E.what()}, true);
    Res.Send(TReturnDefault::getReturn(false, "Falha ao processar a requisicao.", E.what())).Status(500);
}

void Tserver::ValidateJsonBody(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next) {
    auto m = Req.MethodType();
    bool checked = m == horse::TMethodType::mtPut || m == horse::TMethodType::mtPost || m == horse::TMethodType::mtPatch;
    if (checked && Req.ContentType().find("application/json") != std::string::npos) {
        // Checked without building the tree: the JSON body middleware builds it once, after this.
        if (!horse::json::accept(Req.Body())) {
            auto envelope = TReturnDefault::getReturn(false, "", "Corpo da requisicao nao e um JSON valido.");
            Res.ContentType("application/json; charset=UTF-8");
            Res.Status(400);
            Res.SetContent(std::nullopt);
            Res.SetBody(envelope.is_discarded() ? std::string() : envelope.dump());
            throw horse::EHorseCallbackInterrupted();
        }
    }
    Next();
}

void Tserver::DiagMemory(horse::THorseRequest&, horse::THorseResponse& Res) {
    // glibc keeps small and medium blocks in its heap arenas and serves large ones by mmap; the arenas
    // are reported as medium blocks, the mapped regions as large ones.
    struct mallinfo2 mi = mallinfo2();
    const long long smallAllocated = 0, smallReserved = 0;
    const long long mediumAllocated = static_cast<long long>(mi.uordblks);
    const long long mediumReserved = static_cast<long long>(mi.arena);
    const long long largeAllocated = static_cast<long long>(mi.hblkhd);
    const long long largeReserved = static_cast<long long>(mi.hblkhd);
    const long long allocated = smallAllocated + mediumAllocated + largeAllocated;
    const long long reserved = smallReserved + mediumReserved + largeReserved;
    constexpr long long MB = 1048576;
    horse::json j = horse::json::object();
    j["allocatedMB"] = allocated / MB;
    j["totalReservedMB"] = reserved / MB;
    j["retidoMB"] = (reserved - allocated) / MB;
    j["allocatedBytes"] = allocated;
    j["totalReservedBytes"] = reserved;
    j["retidoBytes"] = reserved - allocated;
    j["smallAllocatedBytes"] = smallAllocated;
    j["smallReservedBytes"] = smallReserved;
    j["mediumAllocatedBytes"] = mediumAllocated;
    j["mediumReservedBytes"] = mediumReserved;
    j["largeAllocatedBytes"] = largeAllocated;
    j["largeReservedBytes"] = largeReserved;
    j["mediumBlockCount"] = static_cast<long long>(mi.ordblks);
    j["largeBlockCount"] = static_cast<long long>(mi.hblks);
    Res.Send(std::move(j)).Status(200);
}

void Tserver::ConfigureWorkerPools() {
    horse::TWorkerPools::Configure("log", 15, horse::TWorkerPools::kDefaultQueue);
    horse::TWorkerPools::Configure("socketSendMessage", 10, horse::TWorkerPools::kDefaultQueue);
    horse::TWorkerPools::Configure("customPath", 1, horse::TWorkerPools::kDefaultQueue);
}

void Tserver::initialize() {
    FStartError.clear();
    ConfigureWorkerPools();
    try {
        TLibFunctions::PrintLogs(Tlogs{"[Tserver.initialize:] start"}, true);
        setConfigSystem();
        initializeVars();
        for (auto& note : SettingsNotes) TLibFunctions::PrintLogs(Tlogs{"[Tserver.initializeVars]", note}, true);
        if (!SettingsError.empty()) throw EStartupError(SettingsError);
        // One sender posts the audit records in order (TAuditQueue); they wait in its queue, not the pool's.
        horse::TWorkerPools::Configure("audit", 1, 16);
        TAuditQueue::Resume();
        ConfigureFront();
        TXvServer::pathDatabase(false);
        horse::TCORSSettings cors;
        cors.AllowedOrigin = TServerSettings::CorsAllowedOrigins;
        cors.AllowedCredentials = "true";
        cors.AllowedHeaders = "*";
        cors.AllowedMethods = "*";
        cors.ExposedHeaders = "*";

        if (!FChainBuilt) {
            FChainBuilt = true;
            THorse::Use(horse::HandleException(ExceptionInterceptor));
            THorse::Use(horse::HorseDecompression(67108864));
            THorse::Use(horse::HorseCORS(cors));
            // At the audit spool's bound an audited request is refused here, before its body is parsed.
            THorse::Use(AuditSpoolGuard);
            THorse::Use(horse::HorseCompression(1024));
            THorse::Use(ValidateJsonBody);
            THorse::Use(horse::HorseJhonson());
            THorse::Use(horse::AsyncLocalStorage());
            THorse::Use(RequestIdMiddleware);
            THorse::Use(RequestLogMiddleware);
            THorse::Use(horse::HorseOctetStream());
            THorse::Use(AfterResponseMiddleware);
            if (TServerSettings::useSwagger) THorse::Use(TSwaggerDoc::Middleware());

            THorseAuth::Registry();
            TWebSocketMessage::Registry();
            THorse::Get("/diag/memory", DiagMemory);
            {
                TRouteDoc memory;
                memory.Summary = "Memória do processo";
                memory.Description = "A memória que o processo tem alocada e reservada, em MB e em bytes. Não pede token.";
                horse::json bytes = horse::json::object();
                for (const char* name : {"allocatedMB", "totalReservedMB", "retidoMB", "allocatedBytes", "totalReservedBytes",
                                         "retidoBytes", "smallAllocatedBytes", "smallReservedBytes", "mediumAllocatedBytes",
                                         "mediumReservedBytes", "largeAllocatedBytes", "largeReservedBytes",
                                         "mediumBlockCount", "largeBlockCount"})
                    bytes[name] = {{"type", "integer"}, {"format", "int64"}};
                memory.Answer = {{"type", "object"}, {"properties", std::move(bytes)}};
                TSwaggerDoc::DescribeRoute("get", "/diag/memory", std::move(memory));
            }
            // Paths answered without the database, also by the reserved workers.
            for (const char* path : {"/diag/memory", "/testeLocalStorage", "/swagger/doc/json", "/swagger/doc/html"})
                THorse::LightRoute(path);
            THorse::Use(TServerHorseAuthorization::Authorization);
            TEzavodoConfigControllerClass::Registry();
            TExecuteDatabase::Registry();
            TServerProduct::Get().Registry();
            TTesteAsyncLocal::Registry();
        }

        PreloadFromParams();
        if (RunMode != 2) StartSever(TSystemIdentity::HttpPort);
    } catch (const EStartupError& e) {
        FStartError = e.what();
        TLibFunctions::PrintLogs(Tlogs{"[Tserver.initialize:EStartupError]", e.what()}, true);
    } catch (const horse::EHorseException& e) {
        // A service that cannot listen cannot serve: its start fails (the console's start is StartSever's).
        FStartError = std::string("O servidor não foi iniciado: ") + e.what();
        TLibFunctions::PrintLogs(Tlogs{"[Tserver.initialize:EHorseException]", e.what()}, true);
    } catch (const std::exception& e) {
        FStartError = std::string("O servidor não foi iniciado: ") + e.what();
        TLibFunctions::PrintLogs(Tlogs{"[Tserver.initialize:Exception]", e.what()}, true);
    }
}

void Tserver::ConfigureFront() {
    THorse::MaxConnections(1000);
    THorse::ConnectionsPerAddress(TServerSettings::HttpConnectionsPerAddress);
    THorse::WorkerThreads(TServerSettings::HttpWorkerThreads);
    THorse::RequestTimeouts(TServerSettings::HttpHeadTimeout, TServerSettings::HttpBodyTimeout);
    THorse::BodyMinRate(TServerSettings::HttpBodyMinRate);
    horse::TAnswerBudget::SetLimit(static_cast<size_t>(TServerSettings::AnswerMemoryBudgetMB) << 20);
    horse::TAnswerBudget::SetRetryAfter(TServerSettings::AnswerBudgetRetryAfter);
    horse::TAnswerBudget::SetRefusalWriter([](const std::string& message) {
        return TReturnDefault::getReturn(false, "Servidor ocupado", message)
            .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    });
}

void Tserver::StartSever(int APort) {
    int entity = 0;
    try {
        entity = TXvServer::getCodigoEntidade();
    } catch (const std::exception& e) {
        throw EStartupError(e.what());
    }
    if (entity == 0)
        throw EStartupError("o servidor de aplicação legado respondeu sem um código de entidade; informe ENT_CODIGO em " +
                            platform::RealFileName(TXvServer::ClientSettingsFileName()));
    TSystemIdentity::CodigoEntidade = entity;
    TSystemIdentity::HttpPort = APort;
    TLibFunctions::ResumeLogPosts();
    THorseGuardian::ServiceName = TSystemIdentity::UpdateServiceName;
    // Everything requests read is in place before the server answers: the connection string is re-read here
    // (a start after a stop reloads the client settings), never while requests run.
    Reconfig(false);
    THorse::KeepConnectionAlive(false);
    TLibFunctions::PrintLogs(Tlogs{"wellcome!"}, true);
    THorse::Listen(APort, TServerSettings::ListenAddress, ListenCallback);
}

void Tserver::ListenCallback() {
    // Requests may already run: nothing here changes what they read (the port is only news when the server
    // was asked for any free one).
    const int port = THorse::Port();
    TSystemIdentity::HttpPort = port;
    TVars::GetTablePropertsFields(false);
    auto banner = [](const Tlogs& items) { TLibFunctions::PrintLogs(items, true); };
    banner({"Server rodando na porta " + std::to_string(port)});
    banner({"Protocolo HTTP"});
    banner({""});
    banner({"*************** URL SERVER ******************"});
    banner({"http://localhost:" + std::to_string(port) + "/"});
    banner({"[Tserver.StartSever - AMBIENTE]", TServerSettings::Ambiente == 1 ? "*** HOMOLOGACAO ***" : "*** PRODUCAO ***"});
    banner({"Versão " + GetServerVersion()});
    banner({""});
    if (TServerSettings::useSwagger) {
        banner({"********** URL DOC-API SWAGGER ***************"});
        banner({"http://localhost:" + std::to_string(port) + "/swagger/doc/html"});
        const std::string missing = TSwaggerDoc::UiMissingNote();
        if (!missing.empty()) banner({"[Tserver.StartSever - SWAGGER]", missing});
        banner({""});
    }
    // The database is tried once, in the background: a database that is missing, down or stalled is told at
    // start, not first met as a failed login.
    horse::TWorkerPools::Pool("default").Enqueue(TVars::AddThreadMonitor(CheckDatabase), "CheckDatabase");
    THorseGuardian::Registry();
    if (TServerSettings::AutoStartGuardian) THorseGuardian::doStartGuardian();
    TServerProduct::Get().AfterStart();
    TLibFunctions::Clear();
    // Hub registration in the background; its failures stay inside it.
    horse::TWorkerPools::Pool("default").Enqueue(TVars::AddThreadMonitor([] { TVars::getXvScokect(); }), "getXvScokect");
    horse::TWorkerPools::Pool("default").SetOnError(
        [](const std::string& pool, const std::string& job, const std::string& message) {
            TLibFunctions::PrintLogs(Tlogs{"O worker [" + pool + "] \"" + job + "\" falhou: " + message}, true);
        });
    platform::TMainThread::SetOnError([](const std::string& message) {
        TLibFunctions::PrintLogs(Tlogs{"[TMainThread]", "Uma tarefa da thread principal falhou: " + message}, true);
    });
    horse::TWorkerPools::Pool("customPath").Enqueue(
        [] {
            // Applying the custom connection string is an action of the main form; without the form the
            // job has nothing to apply.
            platform::TMainThread::Queue([] {});
        },
        "customPath");
}

void Tserver::CheckDatabase() {
    const std::string name = Trim(TDatabaseSettings::ConnectionString).empty()
                                 ? std::string("(sem conexão configurada)")
                                 : TDatabaseSettings::ConnectionString;
    try {
        TConnectionParams params = TLibFunctionsDatabase::LoadFileIni("");
        params.usePool = false;
        auto db = TLibFunctionsDatabase::Open(params);
        db->GetDataSet("SELECT 1 AS OK FROM RDB$DATABASE", true);
        TLibFunctions::PrintLogs(Tlogs{"[Tserver.CheckDatabase]", "Banco de dados " + name + ": conectado."}, true);
    } catch (const std::exception& e) {
        std::string message = Trim(e.what());
        for (size_t p; (p = message.find('\n')) != std::string::npos;) message.replace(p, 1, " / ");
        for (char& c : message)
            if (c == '\r') c = ' ';
        TLibFunctions::PrintLogs(
            Tlogs{"[Tserver.CheckDatabase]", "Banco de dados " + name + " não pôde ser aberto: " + message}, true);
    }
}

// Runs while the server does not answer (StartSever calls it just before listening): requests read the
// connection string without a lock.
void Tserver::Reconfig(bool ACustomPath) {
    try {
        // The Firebird and OpenSSL client libraries come from the system's packages on Linux.
        TLibFunctions::PrintLogs(
            Tlogs{"[Tserver.Reconfig]", "Bibliotecas cliente vêm dos pacotes do sistema; nada a atualizar."},
            TServerSettings::ShowLogs);
        TXvServer::pathDatabase(ACustomPath);
    } catch (const std::exception&) {
        TLibFunctions::PrintLogs(Tlogs{"", "Servidor Orvane não respondeu."}, true);
    }
}

void Tserver::Stop() {
    TLibFunctions::printMemo("- Stopping Server", "", false);
    // Requests in flight and background runs have StopTimeout seconds; database operations and outgoing
    // calls still running then are cancelled (transactions roll back), requests not yet begun are answered 503.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TServerSettings::StopTimeoutSeconds);
    TLibFunctions::EndLogPostsAt(deadline);
    platform::db::CancelOperationsAt(deadline);
    platform::THttpClient::CancelAt(deadline);
    THorse::StopListen(deadline);
    THorseGuardian::finalize();
    THorseAuth::StopProtocolTests();
    TServerProduct::Get().OnDestroy();
    // A hub that is down would hold the senders in their retry pauses: they end now.
    TVars::closeXvScokect();
    TAuditQueue::Stop();
    // Background work of every pool (audit records, background SQL runs, personnel-acts sends, ...) may end
    // until the stop's time; then each pool stops: queued jobs are dropped and running ones, their
    // operations cancelled, are joined. The log's pool writes until the end: to the log service until the
    // stop's time, then to standard output.
    horse::TWorkerPools::CloseAllAt(deadline, {"log"});
    if (!horse::TWorkerPools::DrainAll(deadline, {"log"}))
        TLibFunctions::PrintLogs(Tlogs{"[Tserver.Stop]", "Trabalhos em segundo plano ainda em curso no fim do prazo da parada; "
                                                         "os que esperavam foram descartados"},
                                 true);
    horse::TWorkerPools::StopAll({"log"});
    TAuditQueue::Park();
    // The background results kept for later requests go with the server.
    TSingletonStorage::ReleaseInstance();
    TPoolManager::finalize();
    platform::db::ClearOperationsStop();
    platform::THttpClient::ClearCancel();
    TXvServer::clear();
    TVars::clear();
    TLibFunctions::Clear();
}

bool Tserver::ServeIsRun() { return THorse::IsRunning(); }

void Tserver::FlushLog() {
    // Log lines are written by the "log" pool and shown through the main thread's queue.
    horse::TWorkerPools::Pool("log").WaitIdle();
    platform::TMainThread::ProcessQueued();
}

int Tserver::runApplication(int argc, char** argv) {
    FCommandLine = TCommandLine::Parse(argc, argv);
    const std::string bkp = TLibFunctions::GetExePath() + "log/NIMBREL.BKP";
    std::error_code ec;
    if (!fs::exists(bkp, ec)) {
        std::string repo = TServerPlaces::ToLocalPath(TXvServer::pathRepositorio());
        if (!repo.empty() && repo.back() != '/') repo += '/';
        fs::copy_file(repo + "PADRAO/Vidazori/NIMBREL.LOG", bkp, fs::copy_options::overwrite_existing, ec);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    ClearLog();
    PreloadFromParams();
    setConfigSystem();

    // The wrapper sees the switches only, not the folders given to the place options.
    std::vector<std::string> args{argc > 0 && argv[0] ? argv[0] : "nimbrel_pyx"};
    args.insert(args.end(), FCommandLine.Switches.begin(), FCommandLine.Switches.end());
    std::vector<char*> serviceArgv;
    for (auto& a : args) serviceArgv.push_back(a.data());
    serviceArgv.push_back(nullptr);

    // A display variable that names no display that opens leaves the console to serve (Qt would abort).
    const bool wantsDisplay = !FCommandLine.Console && platform::desktop::HasDisplay();
    const std::string displayProblem = wantsDisplay ? platform::desktop::DisplayProblem() : std::string();

    int exitCode = 0;
    try {
        RunMode = 1;
        platform::TServiceWrapper service;
        service.ServiceName(TSystemIdentity::ServiceName)
            .DisplayName(TSystemIdentity::ServiceName)
            .Description("Serviço de integração " + TSystemIdentity::SystemName)
            .OnStart([] {
                // The journal is the console of a service: every log line goes to standard output too.
                TLibFunctions::SetLogToStdout(true);
                initialize();
                if (FStartError.empty()) return;
                // A service that cannot serve ends, so that the service manager reports it.
                std::cerr << FStartError << std::endl;
                platform::TMainThread::Quit();
            })
            .OnStop(Stop)
            .ServiceArguments({"--config-dir", TServerPlaces::ConfigDir, "--product-dir", TServerPlaces::ProductDir})
            // The service runs as a user of its own (a system user named after the system unless the operator
            // names one), in its configuration folder, which must hold the settings file.
            .WorkingFolder(TServerPlaces::ConfigDir)
            .ProductFolder(TServerPlaces::ProductDir)
            .RequiredFile("Vidazori.ini")
            .ServiceUser(FCommandLine.ServiceUser)
            .DefaultServiceUser(Lower(TSystemIdentity::SystemName));
        if (service.RunAsService(static_cast<int>(args.size()), serviceArgv.data())) {
            // A service that could not start, or a switch whose systemctl step failed, ends non-zero.
            if (!FStartError.empty() || service.Failed()) exitCode = 1;
        } else if (DesktopMode && wantsDisplay && displayProblem.empty()) {
            RunMode = 2;
            exitCode = DesktopMode(argc, argv);
            FlushLog();
        } else {
            // Foreground: the console stands in for the main form's log box.
            RunMode = 2;
            TConsoleLogBox console;
            TLibFunctions::SetLogBox(&console);
            if (!displayProblem.empty())
                TLibFunctions::PrintLogs(Tlogs{"[Tserver.runApplication]", displayProblem + ": o servidor serve no console, "
                                               "sem o formulário principal (--console serve no console sem tentar o display)."},
                                         true);
            initialize();
            if (!FStartError.empty()) {
                std::cerr << FStartError << std::endl;
                exitCode = 1;
            } else {
                try {
                    StartSever(TSystemIdentity::HttpPort);
                    platform::TMainThread::Run();
                } catch (const std::exception& e) {
                    TLibFunctions::PrintLogs(Tlogs{"[Application.OnException]", ClassName(e), e.what()}, true);
                    std::cerr << "O servidor não foi iniciado: " << e.what() << std::endl;
                    exitCode = 1;
                }
            }
            Stop();
            FlushLog();
            TLibFunctions::SetLogBox(nullptr);
        }
    } catch (const std::exception& e) {
        TLibFunctions::PrintLogs(Tlogs{"[Tserver.runApplication:]", e.what()}, true);
    }
    FlushLog();
    return exitCode;
}
