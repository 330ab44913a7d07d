#include "platform/db/firebird/Deadline.h"

#include "platform/db/Firebird.h"
#include "platform/db/StopGrace.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace Firebird;

namespace platform::db::fb {

namespace {

const char* const kStopRefusal = "O servidor está parando; a operação no banco de dados foi cancelada";

// Watches the operations that run on attachments (see Deadline.h). The thread runs while there are
// operations to watch and ends after a while without any.
class TDeadlineWatch {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kAbortGrace{2};
    static constexpr std::chrono::seconds kStopGrace{1};
    using TCut = TDeadlineCut;

    static TDeadlineWatch& Instance() {
        static TDeadlineWatch watch;
        return watch;
    }

    // `seconds` <= 0: no deadline of its own (only the stop's, when one is set).
    uint64_t Add(IMaster* master, IAttachment* att, int seconds) {
        std::lock_guard lock(mutex_);
        const uint64_t id = next_++;
        const auto now = TClock::now();
        const auto own = seconds > 0 ? now + std::chrono::seconds(seconds) : TClock::time_point::max();
        TEntry entry{master, att, own, now, 0, false};
        Capped(entry);
        entries_.emplace(id, entry);
        if (!running_) {
            if (thread_.joinable()) thread_.join();
            running_ = true;
            thread_ = std::thread([this] { Run(); });
        } else if (entry.deadline < wakeAt_) {
            // The watch is woken only when it would look too late for this deadline: most operations end
            // long before it looks, and a wake for each (a list reads its rows in many short ones) costs
            // more than they do.
            wake_.notify_one();
        }
        return id;
    }

    // Ends watching an operation: what cut it short, if anything.
    TCut Remove(uint64_t id) {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(id);
        if (it == entries_.end()) return TCut::None;
        const TCut cut = it->second.stage == 0 ? TCut::None : it->second.byStop ? TCut::Stop : TCut::Deadline;
        entries_.erase(it);
        return cut;
    }

    // From `at` on no operation runs longer (one started shortly before or after still gets kStopGrace, so
    // that a rollback or a closing record can be written); time_point::max() lifts it.
    void SetStop(TClock::time_point at) {
        {
            std::lock_guard lock(mutex_);
            stopAt_ = at;
            for (auto& [id, e] : entries_)
                if (e.stage == 0) Capped(e);
        }
        wake_.notify_all();
    }

    // True once the stop's time has come.
    bool StopPassed() {
        std::lock_guard lock(mutex_);
        return stopAt_ != TClock::time_point::max() && TClock::now() >= stopAt_;
    }

    ~TDeadlineWatch() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    struct TEntry {
        IMaster* master;
        IAttachment* att;
        TClock::time_point deadline;
        TClock::time_point started;
        int stage;    // 0 watched, 1 cancelled, 2 connection closed
        bool byStop;  // the deadline is the stop's
    };

    void Capped(TEntry& e) const {
        if (stopAt_ == TClock::time_point::max()) return;
        const auto cap = std::max(stopAt_, e.started + kStopGrace);
        if (cap < e.deadline) {
            e.deadline = cap;
            e.byStop = true;
        }
    }

    TClock::time_point EventOf(const TEntry& e) const { return e.stage == 0 ? e.deadline : e.deadline + kAbortGrace; }

    TClock::time_point NextEvent() const {
        auto next = TClock::time_point::max();
        for (auto& [id, e] : entries_)
            if (e.stage < 2) next = std::min(next, EventOf(e));
        return next;
    }

    // Waits until `until` at the latest (or a wake), saying when it will look again.
    void WaitUntil(std::unique_lock<std::mutex>& lock, TClock::time_point until) {
        wakeAt_ = until;
        wake_.wait_until(lock, until);
        wakeAt_ = TClock::time_point::min();
    }

    void Run() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (entries_.empty()) {
                WaitUntil(lock, TClock::now() + std::chrono::seconds(10));
                if (entries_.empty() || stop_) break;
                continue;
            }
            const auto next = NextEvent();
            if (next == TClock::time_point::max()) {
                WaitUntil(lock, TClock::now() + std::chrono::seconds(1));
                continue;
            }
            if (TClock::now() < next) {
                WaitUntil(lock, next);
                continue;
            }
            const auto now = TClock::now();
            for (auto& [id, e] : entries_) {
                if (e.stage >= 2 || now < EventOf(e)) continue;
                const int kind = e.stage == 0 ? fb_cancel_raise : fb_cancel_abort;
                ++e.stage;
                // The operation's thread waits inside the call; the entry keeps the attachment alive here.
                IStatus* raw = e.master->getStatus();
                ThrowStatusWrapper status(raw);
                try {
                    e.att->cancelOperation(&status, kind);
                } catch (const FbException&) {
                    // Nothing running to cancel, or the provider cannot: the next stage follows.
                }
                raw->dispose();
            }
        }
        running_ = false;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<uint64_t, TEntry> entries_;
    uint64_t next_ = 1;
    std::thread thread_;
    bool running_ = false;
    bool stop_ = false;
    TClock::time_point stopAt_ = TClock::time_point::max();
    TClock::time_point wakeAt_ = TClock::time_point::min();  // when the waiting watch looks next
};

// The TStopGraceScopes that live on the thread.
thread_local int gStopGraceDepth = 0;

}  // namespace

TOperationDeadline::TOperationDeadline(IMaster* master, IAttachment* att, int seconds) : seconds_(seconds) {
    if (att) id_ = TDeadlineWatch::Instance().Add(master, att, seconds);
}

bool TOperationDeadline::End() {
    if (id_ != 0) {
        const auto cut = TDeadlineWatch::Instance().Remove(id_);
        if (cut != TDeadlineCut::None) cut_ = cut;
        id_ = 0;
    }
    return cut_ != TDeadlineCut::None;
}

std::string TOperationDeadline::Message(const std::string& serverMessage, bool& timedOut) {
    if (!End()) return serverMessage;
    timedOut = true;
    if (cut_ == TDeadlineCut::Stop) return kStopRefusal;
    return "O banco de dados não respondeu em " + std::to_string(seconds_) + " s; a operação foi cancelada";
}

void RefuseAfterStop() {
    if (gStopGraceDepth == 0 && TDeadlineWatch::Instance().StopPassed()) throw EDatabaseError(kStopRefusal);
}

}  // namespace platform::db::fb

namespace platform::db {

TStopGraceScope::TStopGraceScope() { ++fb::gStopGraceDepth; }
TStopGraceScope::~TStopGraceScope() { --fb::gStopGraceDepth; }
bool TStopGraceScope::Active() { return fb::gStopGraceDepth > 0; }

void CancelOperationsAt(std::chrono::steady_clock::time_point at) { fb::TDeadlineWatch::Instance().SetStop(at); }
void ClearOperationsStop() { fb::TDeadlineWatch::Instance().SetStop(std::chrono::steady_clock::time_point::max()); }

}  // namespace platform::db
