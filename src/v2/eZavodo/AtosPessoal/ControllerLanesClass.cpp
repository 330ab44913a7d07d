#include "src/v2/eZavodo/AtosPessoal/ControllerRunClass.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "platform/http/HttpClient.h"
#include "platform/text/SecretText.h"
#include "src/v2/eZavodo/AtosPessoal/DAO/EZAVODO_REMESSA_CTRClass.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace atospessoal {

namespace {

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
        // The lane works for the run that made it: its calls' secrets stay out of what the run lets leave.
        platform::text::TCallSecretsScope joined(FSecrets);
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
    std::shared_ptr<platform::text::TCallSecretsScope::TWork> FSecrets = platform::text::TCallSecretsScope::Share();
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

}  // namespace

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
        own->Connection = TAtosPessoalController::NewConnection(W);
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
                        params, std::move(request), AClassName,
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

}  // namespace atospessoal
