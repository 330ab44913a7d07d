#include "src/v2/eZavodo/AtosPessoal/ControllerClass.h"

#include "RadOzar/VarsPYXClass.h"
#include "Zedirivez/Horse/controllers/WebSocketMessage.h"
#include "Zedirivez/Horse/ezavodo/ezavodo_configControllerClass.h"
#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsAudit.h"
#include "Zedirivez/lib/ReturnDefault.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "platform/http/HttpClient.h"
#include "platform/text/TextUtil.h"
#include "platform/web/WorkerPool.h"
#include "src/v2/eZavodo/AtosPessoal/Controller/RemessaLogClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/EZAVODO_REMESSA_CTRClass.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/DocumentoAtosPessoalDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/LibraryMapClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/FinalizarEnvioDTOClass.h"
#include "src/v2/eZavodo/AtosPessoal/Model/WebSocketClass.h"
#include "src/v2/eZavodo/AtosPessoal/PostFilesClass.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using json = nlohmann::ordered_json;
using TPE = TTypeProcessError;
using TWS = TTypeWebSocket;

namespace {

const char* const kFail = "Não foi possível enviar o evento para o sistema eZavodo.";
const char* const kStopping = "O servidor está parando; o envio foi interrompido.";
const char* const kPoolName = "atosPessoal";
// At most this many background sends run at once, and this many wait; a send beyond them is refused.
constexpr size_t kPoolWorkers = 4;
constexpr size_t kPoolQueue = 100;

bool IsBadRequest(const std::string& AMessage) { return AMessage.find("BAD_REQUEST") != std::string::npos; }

void LogStep(const std::string& AClassName, const std::string& AStep, const std::string& AMessage) {
    if (!IsBadRequest(AMessage)) TAtosPessoalLib::PrintLogEx(AClassName + AStep, AMessage, TServerSettings::ShowLogs);
}

// A text as dump() writes it: one that needs no escape (printable ASCII without quote or backslash, as the
// Base64 of a file is) is copied whole instead of escaped byte by byte.
void WriteText(const std::string& AText, std::string& AOut) {
    // A document's file is written where its mark stands.
    if (TPostFiles::IsMark(AText)) return TPostFiles::WriteQuoted(AText, AOut);
    const auto* text = reinterpret_cast<const unsigned char*>(AText.data());
    for (size_t at = 0; at < AText.size(); at += 4096) {
        const size_t end = std::min(AText.size(), at + 4096);
        bool escape = false;  // a block at a time, without a branch per byte
        for (size_t i = at; i < end; ++i) {
            const unsigned char c = text[i];
            escape |= (c < 0x20) | (c >= 0x7F) | (c == '"') | (c == '\\');
        }
        if (escape) {
            AOut += json(AText).dump();
            return;
        }
    }
    AOut += '"';
    AOut += AText;
    AOut += '"';
}

// About the length of a value's compact text: its texts and a little for everything else.
size_t TextSize(const json& AValue) {
    size_t size = 8;
    if (AValue.is_string()) {
        const std::string& text = AValue.get_ref<const std::string&>();
        return size + text.size() + TPostFiles::Base64Size(text);
    }
    if (AValue.is_object())
        for (auto it = AValue.begin(); it != AValue.end(); ++it) size += it.key().size() + TextSize(it.value());
    else if (AValue.is_array())
        for (const auto& item : AValue) size += TextSize(item);
    return size;
}

// The compact text of a payload, the same as dump() gives.
void WriteJson(const json& AValue, std::string& AOut) {
    if (AValue.is_object()) {
        AOut += '{';
        for (auto it = AValue.begin(); it != AValue.end(); ++it) {
            if (it != AValue.begin()) AOut += ',';
            WriteText(it.key(), AOut);
            AOut += ':';
            WriteJson(it.value(), AOut);
        }
        AOut += '}';
    } else if (AValue.is_array()) {
        AOut += '[';
        for (auto it = AValue.begin(); it != AValue.end(); ++it) {
            if (it != AValue.begin()) AOut += ',';
            WriteJson(*it, AOut);
        }
        AOut += ']';
    } else if (AValue.is_string()) {
        WriteText(AValue.get_ref<const std::string&>(), AOut);
    } else {
        AOut += AValue.dump();
    }
}

json Failure(const std::string& AData) { return TReturnDefault::getReturn(false, AData, kFail); }

json Success(TRequestRef ARequest, const TEzavodoRetornoList& AList) {
    json data = AList.ToJson();
    return TReturnDefault::getReturn(ARequest, true, &data, "");
}

bool Accepted(const TEzavodoRetornoList& AList, int32_t& AId) {
    AId = AList.Count() > 0 ? AList.Items[0].FIdControleInterno : 0;
    return AId > 0;
}

// The error log of a failed step: one submission-log row, the step's log line, the items as JSON text.
// A submission log that cannot be written is logged too; the step's failure is answered all the same.
std::string ErrorLog(const TRecParamsAtosPessoal& W, const std::string& AMessage, const std::string& AClassName,
                     const std::string& AStep) {
    LogStep(AClassName, AStep, AMessage);
    try {
        TReturnError items =
            TRemessaLog_Controller::GetErrRemessaLog(W.Connection, -1, "", W.Constants.TXT_EVENTO, AMessage, W.Request);
        return items.error(TCastJson::tcJson);
    } catch (const std::exception& e) {
        TAtosPessoalLib::PrintLogEx(AClassName + AStep + ".RemessaLog", e.what(), true);
        TReturnError items;
        items.New();
        items.add(nullptr, W.Constants.TXT_EVENTO, AMessage);
        return items.error(TCastJson::tcJson);
    }
}


// What a run owns; freed when the run ends, the framework state last.
struct TRunState {
    std::unique_ptr<TVarsPYX> Vars;
    std::unique_ptr<TAtosPessoalDAOBase> Master;
    std::unique_ptr<TModelListBase> List;
    std::unique_ptr<TRetornoInicioEnvioDTO_Model> Start;
    bool Finished = false;  // eZavodo closed the package
    ~TRunState() {
        Start.reset();
        List.reset();
        Master.reset();
        Vars.reset();
    }
};

void StepList(TRecParamsAtosPessoal& W, TRunState& S) {
    W.Process.Error = TPE::tpeErrorEmpty;
    W.DAO.ModelList = nullptr;
    try {
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsGroupStart, "Buscando informações.", "");
        S.Master->setObjectcs(W.DAO.Model, W.Connection, W.Request);
        S.Master->FParams = W;
        S.List = S.Master->GetList();
        W = S.Master->FParams;
        W.DAO.Master = S.Master.get();
        W.DAO.ModelList = S.List.get();
        if (S.List) W.Process.Error = S.List->Count() > 0 ? TPE::tpeErrorOK : TPE::tpeErrorSpecial;
        if (W.Process.Error != TPE::tpeErrorOK) throw std::runtime_error("Nenhum registro encontrado.");
        if (W.DAO.TotalRegistros <= 0) W.DAO.TotalRegistros = S.List->Count();
        W = TAtosPessoalController::DoThreadCallback(
            W, TWS::twsList, "Total de registros para processar: " + std::to_string(W.DAO.TotalRegistros), "");
    } catch (const std::exception& e) {
        if (W.Process.Error != TPE::tpeErrorSpecial) W.Process.Error = TPE::tpeErrorException;
        W.Result = Failure(e.what());
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsListError, kFail, e.what());
    }
    W.DAO.Master = S.Master.get();
    W.DAO.ModelList = S.List.get();
}

// The open key that a refused key request names: the first element of its "objetoErro" array.
std::string OpenKeyOf(const std::string& AMessage) {
    json error = json::parse(AMessage, nullptr, false);
    if (!error.is_object()) return std::string();
    auto it = error.find("objetoErro");
    if (it == error.end() || !it->is_array() || it->empty()) return std::string();
    const json& first = (*it)[0];
    if (first.is_string()) return first.get<std::string>();
    if (first.is_object() && !first.empty() && first.begin().value().is_string())
        return first.begin().value().get<std::string>();
    return std::string();
}

void StepStart(TRecParamsAtosPessoal& W, TRunState& S, const std::string& AClassName) {
    if (W.Constants.API_NIMBREL_EXTERNAL_START.empty()) return;
    W.Process.Error = TPE::tpeErrorEmpty;
    W.DAO.Model = nullptr;
    W.SetObjects.ModelStart = nullptr;
    TModelBase* finish = W.SetObjects.ModelEnd;  // what the DAO's list handed over
    W.SetObjects.ModelEnd = nullptr;
    W.Process.Number = 1;
    try {
        if (TAtosPessoalController::Stopping()) throw std::runtime_error(kStopping);
        auto preSend = [&W, &S](int AIndex) {
            if (!W.Events.OnPreSendStart) return;
            W.DAO.Model = S.List->ModelList().at(AIndex).get();
            W = TAtosPessoalController::DoPreSend(W);
            W.DAO.Model = nullptr;
        };
        preSend(0);
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsSend, "Solicitando ao TCE chave para envio.", "");
        try {
            S.Start = TAtosPessoalController::eZavodoSendStart(W.Request, W.Constants.API_NIMBREL_EXTERNAL_START,
                                                               AClassName);
        } catch (const std::exception& e) {
            const std::string key = OpenKeyOf(e.what());
            if (!key.empty()) {
                W = TAtosPessoalController::DoThreadCallback(
                    W, TWS::twsSend, "Solicitando ao TCE cancelamento da chave de envio.", "");
                TAtosPessoalController::eZavodoSendCancel(W.Request, W.Constants.API_NIMBREL_EXTERNAL_CANCEL, key,
                                                          AClassName);
            }
        }
        if (!S.Start) {
            preSend(W.Process.Number - 1);
            W = TAtosPessoalController::DoThreadCallback(W, TWS::twsSend,
                                                         "Segunda solicitação ao TCE da chave de envio.", "");
            S.Start = TAtosPessoalController::eZavodoSendStart(W.Request, W.Constants.API_NIMBREL_EXTERNAL_START,
                                                               AClassName);
        }
        if (S.Start) {
            W.SetObjects.ModelStart = S.Start.get();
            // The finish body: the frame's, or a family's own that has a field chavePacote.
            const TFieldMeta* key = finish ? finish->GetMeta().ByName("FchavePacote") : nullptr;
            if (auto* end = dynamic_cast<TFinalizarEnvioDTO_Model*>(finish)) {
                end->FchavePacote = S.Start->FchavePacote;
            } else if (key) {
                key->Set(*finish, TValue::Text(S.Start->FchavePacote));
            } else {
                throw std::runtime_error("Modelo de finalização do envio não definido.");
            }
            W.SetObjects.ModelEnd = finish;
            W.Process.Error = TPE::tpeErrorOK;
        }
    } catch (const std::exception& e) {
        W.Process.Error = TPE::tpeErrorException;
        const std::string items = ErrorLog(W, e.what(), AClassName, ".eZavodoExecute.Start");
        W.Result = Failure(items);
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsSendError, kFail, items);
    }
}

// One record's post: its body posted and the submission recorded.
struct TPostJob {
    size_t At = 0;  // the record's place in the list
    TModelBase* Record = nullptr;
    TEzavodoRetornoList Answer;
    std::exception_ptr Error;
};

// A thread of a run that does one piece of work at a time.
class TPostLane {
public:
    TPostLane() : FThread([this] { Loop(); }) {}
    // Lets the work under way end.
    ~TPostLane() {
        {
            std::lock_guard lock(FMutex);
            FStop = true;
        }
        FCv.notify_all();
        FThread.join();
    }
    TPostLane(const TPostLane&) = delete;
    TPostLane& operator=(const TPostLane&) = delete;

    // Work for an idle lane.
    void Start(std::function<void()> AWork) {
        {
            std::lock_guard lock(FMutex);
            FWork = std::move(AWork);
            FBusy = true;
        }
        FCv.notify_all();
    }
    void Wait() {
        std::unique_lock lock(FMutex);
        FCv.wait(lock, [this] { return !FBusy; });
    }

private:
    void Loop() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(FMutex);
                FCv.wait(lock, [this] { return FStop || FWork; });
                if (!FWork) return;
                work = std::move(FWork);
                FWork = nullptr;
            }
            work();  // catches what it raises
            {
                std::lock_guard lock(FMutex);
                FBusy = false;
            }
            FCv.notify_all();
        }
    }

    std::mutex FMutex;
    std::condition_variable FCv;
    std::function<void()> FWork;
    bool FBusy = false;
    bool FStop = false;
    std::thread FThread;  // last: it starts once the rest is there
};

// What a lane of a run keeps from one post to the next: its connections (the request's user's for the
// control rows, the server's for the submissions' records) with their statements kept.
struct TLaneOwn {
    IConnectionPtr Connection;
    IConnectionPtr Saving;
    std::unique_ptr<TStatementReuse> Reuse, SavingReuse;  // go before the connections
    TEZAVODO_REMESSA_CTR_Writer Writer;
};

// Which records' exchanges with eZavodo ended, and how.
class TExchanges {
public:
    enum TState : char { Pending, Accepted, Failed };
    explicit TExchanges(size_t ARecords) : FState(ARecords, Pending) {}
    void End(size_t ARecord, TState AState) {
        {
            std::lock_guard lock(FMutex);
            FState[ARecord] = AState;
        }
        FCv.notify_all();
    }
    // Waits for the exchange of a record to end; true when it did not fail.
    bool Wait(size_t ARecord) {
        std::unique_lock lock(FMutex);
        FCv.wait(lock, [&] { return FState[ARecord] != Pending; });
        return FState[ARecord] == Accepted;
    }

private:
    std::mutex FMutex;
    std::condition_variable FCv;
    std::vector<TState> FState;
};

// The records of a run without a package, their exchanges with eZavodo up to PostsAtOnce at once. The run's
// thread writes each body (its files read into it), one at a time, so that the memory of a body goes back
// where the next one is written, and hands it to a lane of the run, which posts it and records it: the
// submission on the server's connection, the control rows on the request's (each in a transaction of its
// own). There are twice as many lanes as exchanges at once, so that the recording of some overlaps the
// exchanges of others; the bodies held at once stay PostsAtOnce: record k's body is written once the
// exchange of record k - PostsAtOnce ended. The answers are taken in the records' order on the run's thread:
// AfterSend and the run's answer as the one-by-one send has them. A failure ends the starting of posts: the
// run's failure taken, the server's stop, or the exchange of record k - PostsAtOnce refused. The posts
// already under way are awaited, and those that eZavodo accepted are still recorded.
void SendAtOnce(TRecParamsAtosPessoal& W, TRunState& S, const std::string& AClassName, size_t AAtOnce) {
    auto& records = S.List->ModelList();
    std::deque<std::unique_ptr<TPostJob>> flight;
    TExchanges exchanges(records.size());
    const size_t laneCount = std::min(2 * AAtOnce, records.size());
    std::vector<std::unique_ptr<TLaneOwn>> owns;
    for (size_t i = 0; i < laneCount; ++i) {
        auto own = std::make_unique<TLaneOwn>();
        own->Connection = TAtosPessoalController::NewConnection(W.Request);
        own->Reuse = std::make_unique<TStatementReuse>(*own->Connection);
        own->Saving = TLibFunctionsDatabase::newConnection();
        own->SavingReuse = std::make_unique<TStatementReuse>(*own->Saving);
        owns.push_back(std::move(own));
    }
    // Declared after the jobs and what the lanes keep: no post outlives the run or its job, whatever ends it.
    std::vector<std::unique_ptr<TPostLane>> lanes;
    for (size_t i = 0; i < laneCount; ++i) lanes.push_back(std::make_unique<TPostLane>());
    std::exception_ptr failure;
    bool refused = false;  // an exchange that the next ones wait for failed
    TEzavodoRetornoList last;  // the answer of the last record taken: the run's answer
    size_t next = 0;
    // Record k goes to lane k % lanes: the lane of the record taken last, idle once its answer was taken.
    auto laneOf = [&lanes](size_t ARecord) -> TPostLane& { return *lanes[ARecord % lanes.size()]; };
    auto start = [&] {
        const size_t at = next++;
        auto job = std::make_unique<TPostJob>();
        job->At = at;
        job->Record = records[at].get();
        W.DAO.Model = job->Record;
        S.Master->FParams = W;
        S.Master->PrepareSend();
        TPostJob* posting = job.get();
        flight.push_back(std::move(job));
        TLaneOwn& own = *owns[at % owns.size()];
        TRecParamsAtosPessoal params = W;  // the record's, on the lane's connection
        params.Connection = own.Connection;
        params.Result.reset();
        // A body that cannot be written is the record's failure, taken in its turn.
        TRecSendRequest request;
        try {
            struct TPosted {
                TAtosPessoalDAOBase& Master;
                TModelBase& Record;
                ~TPosted() { Master.ReleaseSend(Record); }
            } posted{*S.Master, *posting->Record};
            S.Master->BeforeSend(*posting->Record);
            request = TAtosPessoalController::eZavodoRequest(params, AClassName);
        } catch (const std::exception&) {
            posting->Error = std::current_exception();
            exchanges.End(at, TExchanges::Failed);
            return;
        }
        laneOf(at).Start([at, posting, params = std::move(params), request = std::move(request), &own, &exchanges,
                          &AClassName]() mutable {
            bool exchanged = false;
            try {
                {
                    platform::THttpStopCut cut(platform::THttpStopCut::Deadline);
                    posting->Answer = TAtosPessoalController::eZavodoPost(
                        params.Request, std::move(request), AClassName,
                        [&] {
                            exchanged = true;
                            exchanges.End(at, TExchanges::Accepted);
                        },
                        own.Saving);
                }
                int32_t id = 0;
                if (Accepted(posting->Answer, id)) {
                    params.DAO.RemessaID = id;
                    params.DAO.Master->UpdateIDRemessaOn(params, own.Writer);
                }
            } catch (...) {
                posting->Error = std::current_exception();  // raised again on the run's thread
                if (!exchanged) exchanges.End(at, TExchanges::Failed);
            }
        });
    };
    auto refill = [&] {
        while (!failure && !refused && next < records.size() && flight.size() < laneCount) {
            // The exchange that this record's waits for: one of the AAtOnce before it.
            if (next >= AAtOnce && !exchanges.Wait(next - AAtOnce)) {
                refused = true;
                break;
            }
            // A stopping server posts nothing more.
            if (TAtosPessoalController::Stopping()) {
                failure = std::make_exception_ptr(std::runtime_error(kStopping));
                break;
            }
            try {
                start();
            } catch (const std::exception&) {
                failure = std::current_exception();  // the run's failure, raised once the posts under way ended
            }
        }
    };
    refill();
    while (!flight.empty()) {
        laneOf(flight.front()->At).Wait();
        std::unique_ptr<TPostJob> job = std::move(flight.front());
        flight.pop_front();
        try {
            if (job->Error) std::rethrow_exception(job->Error);
            W.DAO.Model = job->Record;
            int32_t id = 0;
            if (Accepted(job->Answer, id)) W.DAO.RemessaID = id;
            S.Master->FParams = W;
            S.Master->AfterSend();
            if (!failure) last = std::move(job->Answer);
        } catch (const std::exception& e) {
            // The first failure is the run's; a later one was logged where it happened (the post, the
            // control rows).
            if (!failure) failure = std::current_exception();
            else LogStep(AClassName, ".eZavodoExecute.Send", e.what());
        }
        refill();
    }
    if (failure) std::rethrow_exception(failure);
    W.Result = Success(W.Request, last);
}

void StepSend(TRecParamsAtosPessoal& W, TRunState& S, const std::string& AClassName) {
    if (W.Constants.API_NIMBREL_EXTERNAL.empty()) return;
    W.DAO.ChavePacote.clear();
    W.Process.Error = TPE::tpeErrorOK;
    W.DAO.Model = nullptr;
    if (S.Start) W.DAO.ChavePacote = S.Start->FchavePacote;
    try {
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsSend, "Enviando dados ao TCE.", "");
        const size_t atOnce = S.Master->PostsAtOnce();
        if (!S.Start && W.Constants.API_NIMBREL_EXTERNAL_END.empty() && atOnce > 1) {
            SendAtOnce(W, S, AClassName, atOnce);
        } else {
            // A list read while it is sent grows by a record once the ones before were posted.
            auto& records = S.List->ModelList();
            for (size_t at = 0; at < records.size() || S.Master->ReadNext(*S.List); ++at) {
                // A stopping server posts nothing more; an open package is cancelled.
                if (TAtosPessoalController::Stopping()) throw std::runtime_error(kStopping);
                auto& record = records[at];
                W.DAO.Model = record.get();
                S.Master->FParams = W;
                S.Master->PrepareSend();
                // What the record reads only for its post (its files) is let go as soon as it was posted.
                struct TPosted {
                    TAtosPessoalDAOBase& Master;
                    TModelBase& Record;
                    ~TPosted() { Master.ReleaseSend(Record); }
                } posted{*S.Master, *record};
                S.Master->BeforeSend(*record);
                // A part of a package is worth nothing once the stop begins (the package will be cancelled):
                // its post ends then, leaving the stop's time to the cancellation.
                TEzavodoRetornoList answer = [&] {
                    platform::THttpStopCut cut(S.Start ? platform::THttpStopCut::Now : platform::THttpStopCut::Deadline);
                    return TAtosPessoalController::eZavodoSend(W, AClassName);
                }();
                int32_t id = 0;
                if (W.Constants.API_NIMBREL_EXTERNAL_END.empty() && Accepted(answer, id)) {
                    W.DAO.RemessaID = id;
                    S.Master->FParams = W;
                    S.Master->UpdateIDRemessa();
                }
                S.Master->AfterSend();
                W.Result = Success(W.Request, answer);
            }
        }
    } catch (const std::exception& e) {
        W.Process.Error = TPE::tpeErrorException;
        const std::string items = ErrorLog(W, e.what(), AClassName, ".eZavodoExecute.Send");
        W.Result = Failure(items);
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsSendError, kFail, items);
    }
    W.DAO.Model = nullptr;
}

void StepEnd(TRecParamsAtosPessoal& W, TRunState& S, const std::string& AClassName) {
    W.Process.Error = TPE::tpeErrorOK;
    W.DAO.Model = nullptr;
    if (W.Constants.API_NIMBREL_EXTERNAL_END.empty()) return;
    try {
        TEzavodoRetornoList answer = TAtosPessoalController::eZavodoSendEnd(
            W.Request, W.Constants.API_NIMBREL_EXTERNAL_END, W.SetObjects.ModelEnd, AClassName);
        S.Finished = true;
        W.Result = Success(W.Request, answer);
        int32_t id = 0;
        if (Accepted(answer, id)) {
            // The package is closed at eZavodo: a mark that fails now is logged and is the run's failure, and
            // the package is not cancelled.
            try {
                for (auto& record : S.List->ModelList()) {
                    W.DAO.Model = record.get();
                    W.DAO.RemessaID = id;
                    S.Master->FParams = W;
                    S.Master->UpdateIDRemessa();
                }
            } catch (const std::exception& e) {
                W.DAO.Model = nullptr;
                W.Process.Error = TPE::tpeErrorException;
                const std::string items = ErrorLog(W, e.what(), AClassName, ".eZavodoExecute.Mark");
                W.Result = Failure(items);
                W = TAtosPessoalController::DoThreadCallback(W, TWS::twsGroupEnd, kFail, items);
                return;
            }
            W.DAO.Model = nullptr;
        }
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsGroupEnd, "Término de processo de envio.", "");
    } catch (const std::exception& e) {
        // A finish that eZavodo accepted closed the package, though its local record failed.
        if (dynamic_cast<const EEzavodoAcceptedNotSaved*>(&e)) S.Finished = true;
        W.Process.Error = TPE::tpeErrorException;
        const std::string items = ErrorLog(W, e.what(), AClassName, ".eZavodoExecute.End");
        W.Result = Failure(items);
        W = TAtosPessoalController::DoThreadCallback(W, TWS::twsGroupEnd, kFail, items);
    }
}

// One run at a time per management unit and family.
std::mutex gRunsMutex;
std::condition_variable gRunsIdle;
std::set<std::string> gRuns;
size_t gBackground = 0;

class TRunLock {
public:
    explicit TRunLock(std::string AKey) : FKey(std::move(AKey)) {
        std::lock_guard lock(gRunsMutex);
        FOwned = gRuns.insert(FKey).second;
    }
    ~TRunLock() { Release(); }
    bool Owned() const { return FOwned; }
    void Release() {
        if (!FOwned) return;
        std::lock_guard lock(gRunsMutex);
        gRuns.erase(FKey);
        FOwned = false;
    }
    // Hands the lock to another owner (the background job).
    std::string Detach() {
        FOwned = false;
        return FKey;
    }

private:
    std::string FKey;
    bool FOwned = false;
};

void ReleaseRun(const std::string& AKey) {
    std::lock_guard lock(gRunsMutex);
    gRuns.erase(AKey);
    if (gBackground > 0) --gBackground;
    gRunsIdle.notify_all();
}

void Audit(THorseRequest& Req, int AStatus, const json& ABody) {
    TRecSendRequest none;
    TLibFunctions::SendLogGw(Req, none, ABody.dump(), AStatus, "EZAVODO_ATOSPESSOAL");
}

}  // namespace

void TWebSocket_Model::SetTag(TTypeWebSocket ATag) {
    static const char* const kActions[] = {"start", "group_start", "list", "list_error", "send",
                                           "send_record", "send_error", "group_end", "end"};
    FTag = ATag;
    FAction = kActions[static_cast<int>(ATag)];
    FOrder = ATag == TTypeWebSocket::twsEnd ? 99 : static_cast<int32_t>(ATag);
}

TAtosPessoalOutcome TAtosPessoalController::Run(TRecParamsAtosPessoal AParams, const TDAOFactory& AFactory,
                                                const std::string& AClassName) {
    TRecParamsAtosPessoal W = std::move(AParams);
    TAtosPessoalOutcome outcome;
    {
        TRunState S;
        try {
            const int32_t perEnvelope = W.DAO.RegistrosPorEnvio;
            W.DAO.Clear();
            W.DAO.RegistrosPorEnvio = perEnvelope;
            S.Master = AFactory();
            W.DAO.Master = S.Master.get();
            W.SetObjects.Clear();
            W.Process.Error = TPE::tpeErrorOK;
            W.Connection = TAtosPessoalController::NewConnection(W.Request);
            // A run sends the same few statements for every row (child queries, control rows).
            TStatementReuse reuse(*W.Connection);
            // ... and asks the naming service for the same few documents' names.
            TDocumentoAtosPessoalDTO_DAO::TNames names;
            W.Result.reset();
            S.Vars = std::make_unique<TVarsPYX>(W.Connection);
            W = DoThreadCallback(W, TWS::twsGroupStart, "Inicio de processo de envio.", "");
            StepList(W, S);
            if (W.Process.Error == TPE::tpeErrorOK) StepStart(W, S, AClassName);
            if (W.Process.Error == TPE::tpeErrorOK) StepSend(W, S, AClassName);
            if (W.Process.Error == TPE::tpeErrorOK) StepEnd(W, S, AClassName);
            if (W.Process.Error != TPE::tpeErrorOK && !S.Finished && S.Start && !S.Start->FchavePacote.empty())
                eZavodoSendCancel(W.Request, W.Constants.API_NIMBREL_EXTERNAL_CANCEL, S.Start->FchavePacote,
                                  AClassName);
            if (W.Process.Error == TPE::tpeErrorEmpty) outcome.Message = "A chave de envio não foi recebida do TCE.";
        } catch (const std::exception& e) {
            W.Process.Error = TPE::tpeErrorException;
            outcome.Message = e.what();
            W.DAO.Clear();
            W.SetObjects.Clear();
            W = DoThreadCallback(W, TWS::twsSendError, "Erro no fim do processo de envio.", e.what());
        }
        outcome.Answer = W.Result;
        outcome.Error = W.Process.Error;
        W.DAO.Clear();
        W.SetObjects.Clear();
        W.Result.reset();
    }
    return outcome;
}

TRecSendRequest TAtosPessoalController::eZavodoRequest(const TRecParamsAtosPessoal& W, const std::string& AClassName) {
    try {
        if (!W.DAO.Model) throw std::runtime_error("Dados inválidos.");
        std::string path = W.Constants.API_NIMBREL_EXTERNAL;
        if (!W.DAO.ChavePacote.empty()) path += "?chavePacote=" + platform::text::PercentEncode(W.DAO.ChavePacote);
        path = TAtosPessoalLib::GeteZavodoPathByNimbrelPath(W.Constants.API_NIMBREL_PATH, path);
        auto* model = dynamic_cast<const TAtosPessoalModel*>(W.DAO.Model);
        json payload = model ? model->PayloadJson() : TAtosPessoalModel::WithoutEmpty(W.DAO.Model->ToJson());
        if (!payload.is_object()) throw std::runtime_error("JSON não definido.");
        payload = W.DAO.Master ? W.DAO.Master->UpdateJSONByVersion(std::move(payload), W.eZavodoVersion) : payload;
        TRecSendRequest request;
        {
            // The payload is moved, never copied: it may carry the Base64 text of files.
            json body = payload.contains("dados") ? std::move(payload["dados"]) : std::move(payload);
            payload = json();
            TReturnDefault::ReplaceNoValue(body);
            std::string text;
            text.reserve(TextSize(body));
            WriteJson(body, text);
            request.Body = platform::text::ReplaceAll(std::move(text), "\\/", "/");
        }
        request.TipoRequisicao = TTipoRequisicao::trPost;
        request.EndPoint = path;
        request.TerminarComBarra = false;
        return request;
    } catch (const std::exception& e) {
        LogStep(AClassName, ".eZavodoSend", e.what());
        throw;
    }
}

TEzavodoRetornoList TAtosPessoalController::eZavodoPost(TRequestRef ARequest, TRecSendRequest ARequestToSend,
                                                        const std::string& AClassName,
                                                        const std::function<void()>& AExchanged,
                                                        const IConnectionPtr& ASaving) {
    try {
        return TEzavodoConfigControllerClass::send(ARequest, std::move(ARequestToSend), true, AExchanged, ASaving);
    } catch (const std::exception& e) {
        LogStep(AClassName, ".eZavodoSend", e.what());
        throw;
    }
}

TEzavodoRetornoList TAtosPessoalController::eZavodoSend(const TRecParamsAtosPessoal& W, const std::string& AClassName) {
    return eZavodoPost(W.Request, eZavodoRequest(W, AClassName), AClassName);
}

std::unique_ptr<TRetornoInicioEnvioDTO_Model> TAtosPessoalController::eZavodoSendStart(TRequestRef ARequest,
                                                                                      const std::string& APath,
                                                                                      const std::string& AClassName) {
    try {
        TRecSendRequest request;
        request.TipoRequisicao = TTipoRequisicao::trGet;
        request.EndPoint = APath;
        request.TerminarComBarra = false;
        // The key, the finish and the cancellation of a package each end halfway to the stop's time, so that
        // a package whose finish could not end is still cancelled within it.
        platform::THttpStopCut cut(platform::THttpStopCut::Halfway);
        json answer = TEzavodoConfigControllerClass::sendJson(ARequest, request, true);
        auto model = std::make_unique<TRetornoInicioEnvioDTO_Model>();
        if (auto it = answer.find("chavePacote"); it != answer.end() && !it->is_null())
            model->FchavePacote = it->is_string() ? it->get<std::string>() : it->dump();
        if (model->FchavePacote.empty()) throw std::runtime_error("Chave de envio não informada pelo TCE.");
        return model;
    } catch (const std::exception& e) {
        LogStep(AClassName, ".eZavodoSendStart", e.what());
        throw std::runtime_error(e.what());
    }
}

TEzavodoRetornoList TAtosPessoalController::eZavodoSendEnd(TRequestRef ARequest, const std::string& APath,
                                                           TModelBase* AModelEnd, const std::string& AClassName) {
    try {
        if (!AModelEnd) throw std::runtime_error("Modelo de finalização do envio não definido.");
        json body = AModelEnd->ToJson();
        TReturnDefault::ReplaceNoValue(body);
        TRecSendRequest request;
        request.TipoRequisicao = TTipoRequisicao::trPost;
        request.EndPoint = APath;
        request.Body = platform::text::ReplaceAll(body.dump(), "\\/", "/");
        platform::THttpStopCut cut(platform::THttpStopCut::Halfway);
        return TEzavodoConfigControllerClass::send(ARequest, request, true);
    } catch (const std::exception& e) {
        LogStep(AClassName, ".eZavodoSendEnd", e.what());
        throw;
    }
}

void TAtosPessoalController::eZavodoSendCancel(TRequestRef ARequest, const std::string& APath, const std::string& AKey,
                                               const std::string& AClassName) {
    if (AKey.empty()) return;
    try {
        TRecSendRequest request;
        request.TipoRequisicao = TTipoRequisicao::trPost;
        request.EndPoint = APath + "?chavePacote=" + platform::text::PercentEncode(AKey);
        request.TerminarComBarra = false;
        platform::THttpStopCut cut(platform::THttpStopCut::Halfway);
        TEzavodoConfigControllerClass::sendJson(ARequest, request, true);
    } catch (const std::exception& e) {
        LogStep(AClassName, ".eZavodoSendCancel", e.what());
    }
}

TRecParamsAtosPessoal TAtosPessoalController::DoThreadCallback(TRecParamsAtosPessoal AParams, TTypeWebSocket ATag,
                                                               const std::string& AMessage, const std::string& AData) {
    if (!AParams.Events.OnThreadCallback) return AParams;
    auto callback = AParams.Events.OnThreadCallback;
    TParamsAtosPessoal sender(std::move(AParams));
    callback(sender, ATag, AMessage, AData);
    return std::move(sender.FParams);
}

TRecParamsAtosPessoal TAtosPessoalController::DoPreSend(TRecParamsAtosPessoal AParams) {
    if (!AParams.Events.OnPreSendStart) return AParams;
    auto callback = AParams.Events.OnPreSendStart;
    TParamsAtosPessoal sender(std::move(AParams));
    callback(sender);
    return std::move(sender.FParams);
}

std::string TAtosPessoalController::GetWebSocket(TTypeWebSocket ATag, const std::string& AMessage,
                                                 const std::string& AData) {
    json parsed = json::parse(AData, nullptr, false);
    TWebSocket_Model model;
    model.SetTag(ATag);
    model.FData = AData;
    model.FMessage = AMessage;
    json out = json::object();
    out["action"] = model.FAction;
    out["order"] = model.FOrder;
    out["data"] = model.FData;
    out["message"] = model.FMessage;
    if (!parsed.is_discarded()) {
        out.erase("data");
        out["data"] = parsed;
    }
    return out.dump();
}

void TAtosPessoalController::SendProgress(TParamsAtosPessoal& ASender, TTypeWebSocket ATag, const std::string& AMessage,
                                          const std::string& AData, const std::string& AClassName) {
    const std::string text = json::parse(GetWebSocket(ATag, AMessage, AData)).dump();
    if (ASender.FParams.Request.IsSnapshot())
        TWebSocketMessage::sendMessage(text, *ASender.FParams.Request.snapshot, TtypeMessage::tmPrivate, true);
    TAtosPessoalLib::PrintLogEx(AClassName + ".ThreadExecuteSend", text, TServerSettings::ShowLogs);
}

std::string TAtosPessoalController::GroupedProgress(const TRecParamsAtosPessoal& AParams, TTypeWebSocket ATag,
                                                   const std::string& AMessage, const std::string& AData) {
    std::string suffix;
    const auto& numbers = AParams.Arrays.ArrInteger;
    if (numbers.size() >= 2 && numbers[1] >= 2) {
        char pass[16];
        std::snprintf(pass, sizeof pass, ".%03d", numbers[1] - 1);
        suffix = pass;
    }
    const std::string label = AParams.Constants.TXT_SUB_TITLE + suffix + ": ";
    const bool plain = ATag == TTypeWebSocket::twsStart || ATag == TTypeWebSocket::twsEnd;
    json progress = json::parse(GetWebSocket(ATag, plain ? AMessage : label + AMessage, AData));
    if (AParams.Constants.TXT_SUB_GROUP.empty()) return progress.dump();
    progress["status"] = AData.empty();
    return json{{AParams.Constants.TXT_SUB_GROUP, progress}}.dump();
}

void TAtosPessoalController::SendGroupedProgress(TParamsAtosPessoal& ASender, TTypeWebSocket ATag,
                                                 const std::string& AMessage, const std::string& AData,
                                                 const std::string& AClassName) {
    const std::string text = GroupedProgress(ASender.FParams, ATag, AMessage, AData);
    if (ASender.FParams.Request.IsSnapshot())
        TWebSocketMessage::sendMessage(text, *ASender.FParams.Request.snapshot, TtypeMessage::tmPrivate, true);
    TAtosPessoalLib::PrintLogEx(AClassName + ".ThreadExecuteSend", text, TServerSettings::ShowLogs);
}

TRecParamsAtosPessoal TAtosPessoalController::MakeParams(const TAtosPessoalFamily& AFamily, TRequestRef ARequest) {
    std::string pathInfo;
    TAtosPessoalLib::GetRequestValue(ARequest, TRequestProperty::trpProperty, "PathInfo", pathInfo);
    TRecParamsPath path;
    path.SetDefault();
    path.Resource = AFamily.Resource;
    path.Service = "enviar";
    path.Params = ":codigo_ug";
    path.NimbrelVersion = TAtosPessoalLib::GetNimbrelVersionByNimbrelPath(pathInfo);
    TRecParamsAtosPessoal params;
    params.Clear();
    params.eZavodoVersion = TAtosPessoalLib::GeteZavodoVersionByNimbrelVersion(path.NimbrelVersion);
    params.Request = ARequest;
    params.Constants.API_NIMBREL_EXTERNAL_CANCEL = AFamily.Cancel;
    params.Constants.API_NIMBREL_EXTERNAL_START = AFamily.Start;
    params.Constants.API_NIMBREL_EXTERNAL = AFamily.Send;
    params.Constants.API_NIMBREL_EXTERNAL_END = AFamily.End;
    params.Constants.API_NIMBREL_PATH = TAtosPessoalLib::GetNimbrelPathByParams(path);
    params.Constants.API_NIMBREL_SERVICE = "enviar";
    params.Constants.TXT_EVENTO = AFamily.Evento;
    params.DAO.RegistrosPorEnvio = 50;
    return params;
}

std::pair<int, json> TAtosPessoalController::RouteAnswer(TRequestRef ARequest, const TAtosPessoalOutcome& AOutcome) {
    if (AOutcome.Error == TPE::tpeErrorOK && AOutcome.Answer) {
        json data = *AOutcome.Answer;
        return {200, TReturnDefault::getReturn(ARequest, true, &data, "")};
    }
    // A failed run answers its own failure envelope; one that produced none answers what went wrong.
    if (AOutcome.Answer && AOutcome.Answer->value("status", true) == false) return {400, *AOutcome.Answer};
    return {400, Failure(AOutcome.Message.empty() ? std::string(kFail) : AOutcome.Message)};
}

std::pair<int, json> TAtosPessoalController::RunPasses(TRequestRef ARequest, const TAtosPessoalFamily& AFamily,
                                                       const TDAOFactory& AFactory) {
    std::string id;
    const bool withId = TAtosPessoalLib::GetRequestValue(ARequest, TRequestProperty::trpQuery, "id", id);
    json data = json::object();
    bool failed = false;
    bool sent = false;
    for (const auto& pass : AFamily.Passes) {
        if (withId && pass.OnlyWithoutId) continue;
        TRecParamsAtosPessoal params = MakeParams(AFamily, ARequest);
        if (!pass.Movimento.empty()) params.Arrays.ArrString = {pass.Movimento};
        const TAtosPessoalOutcome outcome = Run(std::move(params), AFactory, AFamily.ClassName);
        if (outcome.Error == TPE::tpeErrorOK && outcome.Answer) {
            data[pass.Key] = *outcome.Answer;
            sent = true;
            continue;
        }
        if (outcome.Error != TPE::tpeErrorSpecial) failed = true;
        data[pass.Key] = outcome.Answer && outcome.Answer->value("status", true) == false
                             ? *outcome.Answer
                             : Failure(outcome.Message.empty() ? std::string(kFail) : outcome.Message);
    }
    const bool ok = sent && !failed;
    return {ok ? 200 : 400, TReturnDefault::getReturn(ARequest, ok, &data, ok ? "" : kFail)};
}

void TAtosPessoalController::Route(THorseRequest& Req, THorseResponse& Res, const TAtosPessoalFamily& AFamily,
                                   const TDAOFactory& AFactory) {
    std::string unit;
    TAtosPessoalLib::GetRequestValue(TRequestRef(Req), TRequestProperty::trpParams, "codigo_ug", unit);
    TRunLock lock(unit + "|" + AFamily.Resource);
    if (!lock.Owned()) {
        json body = Failure("Já existe um envio em andamento para esta unidade gestora.");
        Res.Send(body).Status(409);
        Audit(Req, 409, body);
        return;
    }
    if (!AFamily.Background && !AFamily.Passes.empty()) {
        auto [status, body] = RunPasses(TRequestRef(Req), AFamily, AFactory);
        Res.Send(body).Status(status);
        Audit(Req, status, body);
        return;
    }
    if (!AFamily.Background) {
        TAtosPessoalOutcome outcome = Run(MakeParams(AFamily, TRequestRef(Req)), AFactory, AFamily.ClassName);
        auto [status, body] = RouteAnswer(TRequestRef(Req), outcome);
        Res.Send(body).Status(status);
        Audit(Req, status, body);
        return;
    }
    auto copy = std::make_shared<TRequestContent>(&Req);
    copy->DetachRequest();
    {
        std::lock_guard guard(gRunsMutex);
        ++gBackground;
    }
    // The job owns the run's lock: it is released when the job ends, or when a stopping pool drops it.
    auto release = std::shared_ptr<void>(nullptr, [key = lock.Detach()](void*) { ReleaseRun(key); });
    TAtosPessoalFamily family = AFamily;
    static std::once_flag configured;
    std::call_once(configured, [] { horse::TWorkerPools::Configure(kPoolName, kPoolWorkers, kPoolQueue); });
    const bool queued = horse::TWorkerPools::Pool(kPoolName).Enqueue(
        [copy, release, family, AFactory]() {
            try {
                if (family.Armazena) copy->header.AddOrSetValue("armazena", "true");
                TRecParamsAtosPessoal params = MakeParams(family, TRequestRef(*copy));
                params.Events.OnThreadCallback = [className = family.ClassName](
                                                     TParamsAtosPessoal& ASender, TTypeWebSocket ATag,
                                                     const std::string& AMessage, const std::string& AData) {
                    SendProgress(ASender, ATag, AMessage, AData, className);
                };
                if (family.Job) {
                    family.Job(std::move(params), AFactory);
                    return;
                }
                TParamsAtosPessoal points(params);
                if (!family.FirstMessage.empty())
                    SendProgress(points, TTypeWebSocket::twsStart, family.FirstMessage, "", family.ClassName);
                Run(std::move(params), AFactory, family.ClassName);
                if (!family.LastMessage.empty())
                    SendProgress(points, TTypeWebSocket::twsEnd, family.LastMessage, "", family.ClassName);
            } catch (const std::exception& e) {
                TAtosPessoalLib::PrintLogEx(family.ClassName + ".ThreadExecuteSend", e.what(), true);
                if (family.Job || !family.FirstMessage.empty())
                    TWebSocketMessage::sendMessage(e.what(), *copy, TtypeMessage::tmPrivate, true);
            }
        },
        AFamily.ClassName);
    if (!queued) {
        json body = Failure("O servidor não pode iniciar o envio agora; tente novamente.");
        Res.Send(body).Status(503);
        Audit(Req, 503, body);
        return;
    }
    json body = TReturnDefault::getReturn(true, AFamily.Started.empty() ? "Envio iniciado." : AFamily.Started, "");
    Res.Send(body).Status(200);
    Audit(Req, 200, body);
}

bool TAtosPessoalController::Stopping() { return platform::THttpClient::Stopping(); }

IConnectionPtr TAtosPessoalController::NewConnection(TRequestRef ARequest) {
    if (ARequest.IsLive()) return TLibFunctionsDatabase::newConnection(*ARequest.live);
    if (ARequest.IsSnapshot()) return TLibFunctionsDatabase::newConnection(*ARequest.snapshot);
    throw std::runtime_error("Requisição não informada.");
}

bool TAtosPessoalController::WaitIdle(int ATimeoutMs) {
    std::unique_lock lock(gRunsMutex);
    return gRunsIdle.wait_for(lock, std::chrono::milliseconds(ATimeoutMs), [] { return gBackground == 0; });
}
