/*
 * Runs SQL on Firebird through the client library's object interface and moves values between its
 * message buffers and TValue rows. An attachment prepares a statement, builds the input message,
 * executes it or opens a cursor, and decodes fetched buffers into a dataset; TFbRows reads in
 * batches, and TFbPrepared repeats one command. Without an explicit transaction, a statement gets
 * one of its own that ends with it. One watch thread cancels calls that pass their deadline, and
 * thread-local scopes restrict work to reads or let it go on after a stop.
 */
#include "platform/db/Firebird.h"

#include "platform/db/SelectOnly.h"
#include "platform/db/StopGrace.h"
#include "platform/db/SqlScan.h"
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <firebird/Interface.h>
#include <dlfcn.h>
#include <iconv.h>

#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace Firebird;
using platform::text::Upper;

namespace platform::db {

namespace {

// ---- the client library ----------------------------------------------------------------------

struct TFbLibrary {
    void* handle = nullptr;
    IMaster* master = nullptr;
    IProvider* provider = nullptr;
    IUtil* util = nullptr;
};

// There is one entry per path, shared by the attachments and service managers that name it. The
// returned reference stays valid because map nodes do not move and the map is never destroyed. A
// load that fails throws before the entry is stored, so the next call tries again.
TFbLibrary& Library(const std::string& requested) {
    static std::mutex mutex;
    static std::map<std::string, TFbLibrary>* libs = new std::map<std::string, TFbLibrary>();  // for the process
    const std::string path = requested.empty() ? std::string("libfbclient.so.2") : requested;
    std::lock_guard lock(mutex);
    auto it = libs->find(path);
    if (it != libs->end()) return it->second;
    TFbLibrary lib;
    // RTLD_NOW resolves the library's symbols here, so a missing one fails at load and not in the
    // middle of a call; RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    lib.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) throw EDatabaseError("Não foi possível carregar a biblioteca cliente do Firebird " + path + ": " + dlerror());
    using TGetMaster = IMaster* (*)();
    auto getMaster = reinterpret_cast<TGetMaster>(dlsym(lib.handle, "fb_get_master_interface"));
    if (!getMaster) throw EDatabaseError("A biblioteca " + path + " não é uma biblioteca cliente do Firebird 3 ou posterior");
    lib.master = getMaster();
    lib.provider = lib.master->getDispatcher();
    lib.util = lib.master->getUtilInterface();
    return libs->emplace(path, lib).first->second;
}

// A status wrapper that disposes of its status object.
struct TStatus {
    // raw is declared before wrapper, so it exists when the wrapper is built over it.
    explicit TStatus(IMaster* master) : raw(master->getStatus()), wrapper(raw) {}
    ~TStatus() { raw->dispose(); }
    IStatus* raw;
    ThrowStatusWrapper wrapper;
    // The address-of operator gives the wrapper, so "&status" can go straight into calls that take
    // a ThrowStatusWrapper*. Such a call throws FbException on failure instead of leaving a code
    // to check.
    ThrowStatusWrapper* operator&() { return &wrapper; }
};

// formatStatus takes a non-const status, hence the cast; the length of the message is bounded by
// the fixed buffer.
std::string FormatStatus(IUtil* util, const IStatus* status) {
    char buf[4096];
    util->formatStatus(buf, sizeof buf, const_cast<IStatus*>(status));
    return buf;
}

// ---- character sets ----------------------------------------------------------------------------

int CharSetId(const std::string& name) {
    // The numbers are Firebird's own character set ids. An unknown name falls to 0, the id of
    // NONE, and so to ISO-8859-1 in WireEncoding.
    const std::string n = Upper(name);
    if (n.empty() || n == "NONE") return 0;
    if (n == "OCTETS") return 1;
    if (n == "ASCII") return 2;
    if (n == "UNICODE_FSS") return 3;
    if (n == "UTF8") return 4;
    if (n == "ISO8859_1") return 21;
    if (n == "WIN1252") return 53;
    return 0;
}

// The iconv name of the bytes that travel on a connection with this character set.
std::string WireEncoding(const std::string& charSet) {
    switch (CharSetId(charSet)) {
        case 3:
        case 4: return "UTF-8";
        case 53: return "WINDOWS-1252";
        case 2: return "ASCII";
        // NONE, OCTETS, ISO8859_1 and unknown names end here. ISO-8859-1 gives a character to each
        // of the 256 byte values, so reading with it meets no invalid byte.
        default: return "ISO-8859-1";
    }
}

// The code point of the UTF-8 sequence at `p` (for messages), or -1 when it is not one.
long CodePointAt(const char* p, size_t left) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    if (left == 0) return -1;
    if (u[0] < 0x80) return u[0];
    // The lead byte's high bits give the length of the sequence; a continuation byte or another
    // invalid lead gives 0.
    int n = (u[0] & 0xE0) == 0xC0 ? 2 : (u[0] & 0xF0) == 0xE0 ? 3 : (u[0] & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || static_cast<size_t>(n) > left) return -1;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C3 A9 the lead gives 3, and 3 << 6 | 0x29 is 233, which is U+00E9.
    long cp = u[0] & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((u[i] & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (u[i] & 0x3F);
    }
    return cp;
}

// Converts text between encodings, exactly. Text sent to the database never passes through
// transliteration: a character without an exact form in the connection's character set (a typographic
// apostrophe in ISO8859_1, say) could otherwise become a quote or a colon after the literal builders have
// done their work, and change what a statement says. Such text is refused. Text read from the database
// keeps a "?" in place of a byte that is not of its encoding.
std::string Convert(const std::string& text, const std::string& from, const std::string& to) {
    if (from == to || text.empty()) return text;
    // Every encoding of a connection (WireEncoding) writes ASCII as ASCII: such a text needs no converter.
    bool ascii = true;
    for (unsigned char c : text) ascii &= c < 0x80;
    if (ascii) return text;
    // One converter per direction and thread, closed when the thread ends.
    struct TConverters : std::map<std::pair<std::string, std::string>, iconv_t> {
        ~TConverters() {
            for (auto& [key, cd] : *this) iconv_close(cd);
        }
    };
    // A converter holds conversion state, so threads must not share one; with one set per thread
    // no lock is needed.
    thread_local TConverters converters;
    auto key = std::make_pair(from, to);
    auto it = converters.find(key);
    if (it == converters.end()) {
        iconv_t cd = iconv_open(to.c_str(), from.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) throw EDatabaseError("Conversão de texto indisponível: " + from + " -> " + to);
        it = converters.emplace(key, cd).first;
    }
    iconv_t cd = it->second;
    // Returns the converter to its initial state, since the conversion before may have ended
    // halfway in an exception.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A connection in UTF-8 returned at the top, so a UTF-8 source here means text on its way to
    // the server.
    const bool toDatabase = from == "UTF-8";
    std::string out;
    // Four output bytes per input byte cover the way from single-byte sets to UTF-8; the E2BIG
    // branch below handles what does not fit.
    out.resize(text.size() * 4 + 16);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                // resize may move the string, so the write pointer is computed again from the
                // bytes used. The input pointer already stands after what was converted, and the
                // loop goes on from there.
                size_t used = out.size() - outLeft;
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = out.size() - used;
                continue;
            }
            if (toDatabase) {
                // iconv leaves the input pointer at the character it refused, so that one can be
                // named: E2 80 99 decodes to 8217 and is shown as U+2019.
                long cp = CodePointAt(in, inLeft);
                char name[24];
                std::snprintf(name, sizeof name, "U+%04lX", cp < 0 ? 0L : cp);
                throw EDatabaseError(cp < 0 ? std::string("O texto enviado ao banco de dados não é UTF-8 válido")
                                            : "O texto contém o caractere " + std::string(name) +
                                                  ", que o conjunto de caracteres do banco de dados (" + to +
                                                  ") não representa");
            }
            // One bad byte is skipped and one "?" written, then conversion resumes with the next
            // byte, so the text around it survives.
            ++in;
            --inLeft;
            if (outLeft == 0) {
                size_t used = out.size();
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = out.size() - used;
            }
            *outPtr++ = '?';
            --outLeft;
        }
    }
    out.resize(out.size() - outLeft);
    return out;
}

// ---- operation deadlines ------------------------------------------------------------------------

// Watches the operations that run on attachments. When one passes its deadline it is cancelled
// (fb_cancel_raise: a live server stops the statement and the attachment stays usable); when the server
// does not answer even that (a stalled or stopped server), the connection is closed from this side
// (fb_cancel_abort) after a grace period, so that the waiting call returns. The thread runs while there
// are operations to watch and ends after a while without any.
const char* const kStopRefusal = "O servidor está parando; a operação no banco de dados foi cancelada";

// One mutex guards the entries, the stop time and the thread's state. Operation threads call Add
// and Remove around a blocking call; the watch thread moves an entry from stage 0 to 1 to 2 as its
// times pass, and Remove reads the stage to tell whether and why the operation was cut.
class TDeadlineWatch {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kAbortGrace{2};
    static constexpr std::chrono::seconds kStopGrace{1};
    enum class TCut { None, Deadline, Stop };

    static TDeadlineWatch& Instance() {
        static TDeadlineWatch watch;
        return watch;
    }

    // `seconds` <= 0: no deadline of its own (only the stop's, when one is set).
    uint64_t Add(IMaster* master, IAttachment* att, int seconds) {
        std::lock_guard lock(mutex_);
        const uint64_t id = next_++;
        const auto now = TClock::now();
        // max() stands for no deadline; Capped can still replace it with the stop's.
        const auto own = seconds > 0 ? now + std::chrono::seconds(seconds) : TClock::time_point::max();
        TEntry entry{master, att, own, now, 0, false};
        // Must come before the entry is stored and compared with wakeAt_, so that an operation
        // begun while a stop is set is watched by its capped time.
        Capped(entry);
        entries_.emplace(id, entry);
        if (!running_) {
            // The earlier thread ended by itself and must be joined before its object is assigned
            // again. Joining with the mutex held cannot deadlock: Run clears running_ under the
            // mutex and does not take it again.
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
        // A stage above 0 means that a cancel was sent, even if the operation finished on its own
        // just before it took effect.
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
            // Capped can only bring a deadline forward. Entries already cancelled keep their
            // times, because the grace before the abort is counted from them.
            for (auto& [id, e] : entries_)
                if (e.stage == 0) Capped(e);
        }
        // A capped deadline may now lie before the time the watch sleeps to.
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
            // Set under the mutex, so that the watch cannot miss it between testing it and
            // starting to wait.
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    struct TEntry {
        IMaster* master;
        IAttachment* att;
        // Capped may lower it; the abort is due kAbortGrace after it.
        TClock::time_point deadline;
        // Capped counts the stop's grace from this time.
        TClock::time_point started;
        int stage;    // 0 watched, 1 cancelled, 2 connection closed
        bool byStop;  // the deadline is the stop's
    };

    void Capped(TEntry& e) const {
        if (stopAt_ == TClock::time_point::max()) return;
        // With a stop at 10 s, an operation started at 3 s is capped at 10 s, one started at 9.7 s
        // at 10.7 s, and one started at 12 s at 13 s. If its own deadline falls earlier, that one
        // stays and byStop stays false.
        const auto cap = std::max(stopAt_, e.started + kStopGrace);
        if (cap < e.deadline) {
            e.deadline = cap;
            e.byStop = true;
        }
    }

    // The sum cannot overflow: a stage above 0 is reached after the deadline has passed, so the
    // deadline is then a real time and not max().
    TClock::time_point EventOf(const TEntry& e) const { return e.stage == 0 ? e.deadline : e.deadline + kAbortGrace; }

    TClock::time_point NextEvent() const {
        // Entries whose connection was closed need nothing more and do not count; a result of
        // max() means that nothing is due.
        auto next = TClock::time_point::max();
        for (auto& [id, e] : entries_)
            if (e.stage < 2) next = std::min(next, EventOf(e));
        return next;
    }

    // Waits until `until` at the latest (or a wake), saying when it will look again.
    void WaitUntil(std::unique_lock<std::mutex>& lock, TClock::time_point until) {
        // While the watch sleeps, Add compares new deadlines with this time. Afterwards min()
        // makes that comparison false, since an awake watch looks through the entries again before
        // it sleeps.
        wakeAt_ = until;
        wake_.wait_until(lock, until);
        wakeAt_ = TClock::time_point::min();
    }

    void Run() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (entries_.empty()) {
                // An idle thread waits ten seconds for new work before it ends, so operations in
                // close succession share one thread. An operation with a later deadline does not
                // wake it; it is found when the wait is over.
                WaitUntil(lock, TClock::now() + std::chrono::seconds(10));
                if (entries_.empty() || stop_) break;
                continue;
            }
            const auto next = NextEvent();
            // Entries remain, but there is nothing to do for them: they have no deadline or their
            // connection is closed already. The wait is bounded by a second, and an earlier
            // deadline or a new stop ends it sooner.
            if (next == TClock::time_point::max()) {
                WaitUntil(lock, TClock::now() + std::chrono::seconds(1));
                continue;
            }
            // A wake can come before the time that is due, from Add, from SetStop or spuriously,
            // so the clock decides.
            if (TClock::now() < next) {
                WaitUntil(lock, next);
                continue;
            }
            const auto now = TClock::now();
            for (auto& [id, e] : entries_) {
                if (e.stage >= 2 || now < EventOf(e)) continue;
                const int kind = e.stage == 0 ? fb_cancel_raise : fb_cancel_abort;
                // Advanced before the call, so a cancel that throws is not repeated and the abort
                // still follows two seconds after the deadline.
                ++e.stage;
                // The operation's thread waits inside the call; the entry keeps the attachment alive here.
                IStatus* raw = e.master->getStatus();
                // The watch uses a status object of its own, as the operation's is in use by its
                // blocked thread. It comes from the entry's master because attachments may use
                // different client libraries.
                ThrowStatusWrapper status(raw);
                try {
                    e.att->cancelOperation(&status, kind);
                } catch (const FbException&) {
                    // Nothing running to cancel, or the provider cannot: the next stage follows.
                }
                raw->dispose();
            }
        }
        // Cleared with the mutex still held since the last look at the entries, so the next Add
        // either finds a thread that will see its entry or starts a new one.
        running_ = false;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<uint64_t, TEntry> entries_;
    // Ids start at 1 because TOperationDeadline uses 0 for "not watched".
    uint64_t next_ = 1;
    std::thread thread_;
    bool running_ = false;
    bool stop_ = false;
    TClock::time_point stopAt_ = TClock::time_point::max();
    TClock::time_point wakeAt_ = TClock::time_point::min();  // when the waiting watch looks next
};

// One watched operation on an attachment, for the life of the object.
class TOperationDeadline {
public:
    TOperationDeadline(IMaster* master, IAttachment* att, int seconds) : seconds_(seconds) {
        // Without an attachment there is nothing to cancel, and id_ stays 0.
        if (att) id_ = TDeadlineWatch::Instance().Add(master, att, seconds);
    }
    ~TOperationDeadline() { End(); }
    TOperationDeadline(const TOperationDeadline&) = delete;
    TOperationDeadline& operator=(const TOperationDeadline&) = delete;

    // Stops watching; true when a deadline had passed and the operation was cancelled.
    bool End() {
        if (id_ != 0) {
            const auto cut = TDeadlineWatch::Instance().Remove(id_);
            // The cut is remembered here, so End and Message give the same answer when called
            // again after the entry is gone.
            if (cut != TDeadlineWatch::TCut::None) cut_ = cut;
            id_ = 0;
        }
        return cut_ != TDeadlineWatch::TCut::None;
    }
    // The failure to report: the deadline's when it passed (and `timedOut` is set), else the server's own
    // message.
    std::string Message(const std::string& serverMessage, bool& timedOut) {
        // A cancel makes the waiting call fail with a message about the cancellation, so a cut
        // replaces that text with its cause. A cut by the stop sets timedOut as well.
        if (!End()) return serverMessage;
        timedOut = true;
        if (cut_ == TDeadlineWatch::TCut::Stop) return kStopRefusal;
        return "O banco de dados não respondeu em " + std::to_string(seconds_) + " s; a operação foi cancelada";
    }

private:
    uint64_t id_ = 0;
    int seconds_;
    TDeadlineWatch::TCut cut_ = TDeadlineWatch::TCut::None;
};

// Once the stop's time has come, a transaction's work ends: no new one begins and an open one runs no further
// statement (a run of many short statements would otherwise go on, each within its grace), so its owner
// rolls it back. Statements with a transaction of their own, and all inside a TStopGraceScope, keep the grace.
thread_local int gStopGraceDepth = 0;

void RefuseAfterStop() {
    if (gStopGraceDepth == 0 && TDeadlineWatch::Instance().StopPassed()) throw EDatabaseError(kStopRefusal);
}

// Runs one operation of an attachment. A server failure marks the attachment (and, past the deadline, as
// timed out) and becomes EDatabaseError, the deadline's message when it passed; on any failure `abandon`
// first releases what the operation holds.
template <class Abandon, class Operation>
auto Guarded(TOperationDeadline& deadline, IUtil* util, bool& timedOut, bool& hadFailure, Abandon& abandon,
             Operation operation) {
    // For an FbException the message is built first: that ends the watch, so this deadline no
    // longer cancels the clean-up that follows. Other exceptions, such as a wrong number of
    // parameters, leave the attachment unmarked and pass on unchanged.
    try {
        return operation();
    } catch (const FbException& e) {
        std::string message = deadline.Message(FormatStatus(util, e.getStatus()), timedOut);
        hadFailure = true;
        abandon();
        throw EDatabaseError(message);
    } catch (...) {
        abandon();
        throw;
    }
}

}  // namespace

// The count is per thread and nests: leaving an inner scope keeps the outer one in force.
TStopGraceScope::TStopGraceScope() { ++gStopGraceDepth; }
TStopGraceScope::~TStopGraceScope() { --gStopGraceDepth; }
bool TStopGraceScope::Active() { return gStopGraceDepth > 0; }

// The watch is one for the process, so this reaches running operations as well as later ones,
// whichever attachment they are on.
void CancelOperationsAt(std::chrono::steady_clock::time_point at) { TDeadlineWatch::Instance().SetStop(at); }
void ClearOperationsStop() { TDeadlineWatch::Instance().SetStop(std::chrono::steady_clock::time_point::max()); }

namespace {

// ---- dates ------------------------------------------------------------------------------------

TDateTime DecodeDate(IUtil* util, ISC_DATE d) {
    unsigned y = 0, m = 0, day = 0;
    util->decodeDate(d, &y, &m, &day);
    return TBrFormat::EncodeDateTime(static_cast<int>(y), static_cast<int>(m), static_cast<int>(day));
}

TDateTime DecodeTime(IUtil* util, ISC_TIME t) {
    unsigned h = 0, mi = 0, s = 0, frac = 0;
    util->decodeTime(t, &h, &mi, &s, &frac);
    // Firebird counts fractions in ten-thousandths of a second, and frac / 10 cuts them to whole
    // milliseconds. The result is a part of a day: 18:00:00 gives 64800000 / 86400000 = 0.75.
    return (((h * 60.0 + mi) * 60.0 + s) * 1000.0 + frac / 10) / 86400000.0;
}

void SplitDateTime(TDateTime v, ISC_DATE& date, ISC_TIME& time, IUtil* util) {
    int y, m, d, h, n, s, z;
    TBrFormat::DecodeDateTime(v, y, m, d, h, n, s, z);
    date = util->encodeDate(static_cast<unsigned>(y), static_cast<unsigned>(m), static_cast<unsigned>(d));
    // Milliseconds go back to ten-thousandths of a second: 250 becomes 2500.
    time = util->encodeTime(static_cast<unsigned>(h), static_cast<unsigned>(n), static_cast<unsigned>(s),
                            static_cast<unsigned>(z) * 10);
}

// ---- output columns ---------------------------------------------------------------------------

// Where and how one output column lies in the message buffer, read from the metadata once per statement.
struct TColumn {
    unsigned type = 0;  // without the nullable bit
    int scale = 0;
    int subType = 0;
    unsigned charSet = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

// The offsets belong to the layout of this metadata object, so rows must be fetched with the same
// metadata into a buffer of its message length.
std::vector<TColumn> Columns(ThrowStatusWrapper* st, IMessageMetadata* meta) {
    std::vector<TColumn> cols(meta->getCount(st));
    for (unsigned i = 0; i < cols.size(); ++i) {
        TColumn& c = cols[i];
        // The low bit of an SQL type says "nullable"; without it the type can be compared with the
        // SQL_ constants.
        c.type = meta->getType(st, i) & ~1u;
        c.scale = meta->getScale(st, i);
        c.subType = meta->getSubType(st, i);
        c.charSet = meta->getCharSet(st, i);
        c.length = meta->getLength(st, i);
        c.offset = meta->getOffset(st, i);
        c.nullOffset = meta->getNullOffset(st, i);
    }
    return cols;
}

}  // namespace

// ---- attachment -------------------------------------------------------------------------------

struct TFbAttachment::TImpl {
    TFbLibrary* lib = nullptr;
    IAttachment* att = nullptr;
    ITransaction* tra = nullptr;  // the explicit transaction, when one is open
    std::string wire;             // iconv name of the connection's text
    int reuseDepth = 0;           // ReuseStatements
    std::unordered_map<std::string, IStatement*> kept;  // wire text -> statement, while reuse is on
    std::unordered_set<std::string> seen;  // texts run once while reuse is on: kept from their second run

    // Used when reuse ends and before the attachment is detached. The texts are forgotten with the
    // statements, so a later round counts its runs from the start.
    void ReleaseKept() noexcept {
        for (auto& [text, stmt] : kept) stmt->release();
        kept.clear();
        seen.clear();
    }
    // Whether the statement of a text prepared now is kept: a text is kept from its second run on, so that
    // texts run once (a value written into the text) do not take the room of those that repeat.
    bool Keeps(const std::string& text) {
        // Once the map is full, further texts are prepared anew at each run; nothing is evicted to
        // make room for them.
        if (reuseDepth <= 0 || kept.size() >= TFbAttachment::kReusedStatements) return false;
        // On the first run the text goes into seen and the answer is false. On the second it is
        // taken out and the answer is true; the caller then stores the statement in kept, where
        // Execute finds it from the third run on.
        if (seen.erase(text) > 0) return true;
        // Bounds the memory taken by texts that do not repeat; a text forgotten here needs two
        // more runs to be kept.
        if (seen.size() >= kSeenTexts) seen.clear();
        seen.insert(text);
        return false;
    }
    static constexpr size_t kSeenTexts = 1024;

    std::string ToWire(const std::string& s) const { return Convert(s, "UTF-8", wire); }
    std::string FromWire(const std::string& s) const { return Convert(s, wire, "UTF-8"); }

    // A new transaction, owned by the caller; a read-only one when asked.
    ITransaction* Start(ThrowStatusWrapper* st, int lockTimeout, bool readOnly = false) {
        IXpbBuilder* tpb = lib->util->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
        try {
            tpb->insertTag(st, readOnly ? isc_tpb_read : isc_tpb_write);
            // With rec_version a reader takes the latest committed version of a row instead of
            // waiting for a writer. isc_tpb_wait makes a write conflict wait for the other
            // transaction, with no time limit of its own when no lock timeout is added.
            tpb->insertTag(st, isc_tpb_read_committed);
            tpb->insertTag(st, isc_tpb_rec_version);
            tpb->insertTag(st, isc_tpb_wait);
            if (lockTimeout > 0) tpb->insertInt(st, isc_tpb_lock_timeout, lockTimeout);
            ITransaction* t = att->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
            tpb->dispose();
            return t;
        } catch (...) {
            tpb->dispose();
            throw;
        }
    }

    std::string ReadBlob(ThrowStatusWrapper* st, ITransaction* t, ISC_QUAD* id) {
        IBlob* blob = att->openBlob(st, t, id, 0, nullptr);
        std::string out;
        char buf[32768];
        for (;;) {
            unsigned got = 0;
            // RESULT_SEGMENT means that the buffer was full before the segment ended; the rest
            // comes with the next call. Both results carry data, and another one ends the reading.
            int rc = blob->getSegment(st, sizeof buf, buf, &got);
            if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) out.append(buf, got);
            else break;
        }
        blob->close(st);
        return out;
    }

    // The new blob is tied to transaction t until a statement stores its id, so that statement
    // must run in the same transaction.
    ISC_QUAD WriteBlob(ThrowStatusWrapper* st, ITransaction* t, const std::string& bytes) {
        ISC_QUAD id;
        IBlob* blob = att->createBlob(st, t, &id, 0, nullptr);
        size_t pos = 0;
        while (pos < bytes.size()) {
            // 70000 bytes go as 32768, 32768 and 4464, because a segment's length has to fit in 16
            // bits. Empty input writes no segment and still gives the id of an empty blob.
            unsigned n = static_cast<unsigned>(std::min<size_t>(32768, bytes.size() - pos));
            blob->putSegment(st, n, bytes.data() + pos);
            pos += n;
        }
        blob->close(st);
        return id;
    }

    // Builds the input message of the parameters over the statement's own description.
    IMessageMetadata* BuildInput(ThrowStatusWrapper* st, IStatement* stmt, ITransaction* t,
                                 const std::vector<TValue>& params, std::vector<unsigned char>& buffer) {
        // Works in two passes. The first describes each parameter after the kind of its value, the
        // second writes the values at the offsets of the finished metadata. The buffer is the
        // caller's and must live until the message is sent; the returned metadata is the caller's
        // to release.
        IMessageMetadata* described = stmt->getInputMetadata(st);
        unsigned count = described->getCount(st);
        if (count != params.size()) {
            described->release();
            throw EDatabaseError("O comando espera " + std::to_string(count) + " parâmetro(s) e recebeu " +
                                 std::to_string(params.size()));
        }
        // Without parameters, null tells the callers to pass neither metadata nor buffer.
        if (count == 0) {
            described->release();
            return nullptr;
        }
        IMetadataBuilder* b = described->getBuilder(st);
        std::vector<std::string> texts(count);
        for (unsigned i = 0; i < count; ++i) {
            const TValue& v = params[i];
            unsigned type = described->getType(st, i) & ~1u;
            switch (v.Kind()) {
                case TValue::TKind::Null:
                    // A null otherwise keeps the type that the server described, since just its
                    // flag matters. SQL_NULL is the type of a parameter that is only tested for
                    // null, and it is made nullable here.
                    if (type == SQL_NULL) b->setType(st, i, SQL_NULL | 1);
                    break;
                case TValue::TKind::Int:
                    // The value is declared as it is held, and nullable (| 1), whatever the
                    // column's type is; the server converts it.
                    b->setType(st, i, SQL_INT64 | 1);
                    b->setLength(st, i, 8);
                    b->setScale(st, i, 0);
                    break;
                case TValue::TKind::Decimal:
                    b->setType(st, i, SQL_INT64 | 1);
                    b->setLength(st, i, 8);
                    // The unscaled integer travels with its scale, so 12345 with scale -2 arrives
                    // as exactly 123.45 and passes through no double.
                    b->setScale(st, i, v.Scale());
                    break;
                case TValue::TKind::Float:
                    b->setType(st, i, SQL_DOUBLE | 1);
                    b->setLength(st, i, 8);
                    b->setScale(st, i, 0);
                    break;
                case TValue::TKind::Bool:
                    if (type == SQL_BOOLEAN) {
                        b->setType(st, i, SQL_BOOLEAN | 1);
                        b->setLength(st, i, 1);
                    } else {
                        // For a target that is not BOOLEAN, such as a numeric flag, the value goes
                        // as 1 or 0, and the second pass writes it in the SQL_INT64 case.
                        b->setType(st, i, SQL_INT64 | 1);
                        b->setLength(st, i, 8);
                        b->setScale(st, i, 0);
                    }
                    break;
                case TValue::TKind::Date:
                    b->setType(st, i, SQL_TYPE_DATE | 1);
                    b->setLength(st, i, 4);
                    break;
                case TValue::TKind::Time:
                    b->setType(st, i, SQL_TYPE_TIME | 1);
                    b->setLength(st, i, 4);
                    break;
                case TValue::TKind::DateTime:
                    b->setType(st, i, SQL_TIMESTAMP | 1);
                    b->setLength(st, i, 8);
                    break;
                case TValue::TKind::Text:
                case TValue::TKind::Bytes:
                    // Converted here because the length must be declared before the buffer exists;
                    // the second pass writes the same bytes. A Bytes value is not converted.
                    texts[i] = v.Kind() == TValue::TKind::Text ? ToWire(v.RawText()) : v.RawText();
                    if (type == SQL_BLOB) {
                        b->setType(st, i, SQL_BLOB | 1);
                        b->setLength(st, i, sizeof(ISC_QUAD));
                    } else {
                        b->setType(st, i, SQL_VARYING | 1);
                        // The declared length is at least 1 even for an empty text; the actual
                        // length, 0, is written in the second pass.
                        b->setLength(st, i, static_cast<unsigned>(std::max<size_t>(1, texts[i].size())));
                        // Character set 1 is OCTETS, so the server does not take the bytes for
                        // text in the connection's encoding.
                        if (v.Kind() == TValue::TKind::Bytes) b->setCharSet(st, i, 1);
                    }
                    break;
            }
        }
        // Offsets and message length must come from this object: the types changed above give a
        // layout different from that of "described".
        IMessageMetadata* meta = b->getMetadata(st);
        b->release();
        described->release();
        buffer.assign(meta->getMessageLength(st), 0);
        unsigned char* base = buffer.data();
        for (unsigned i = 0; i < count; ++i) {
            const TValue& v = params[i];
            unsigned char* p = base + meta->getOffset(st, i);
            // The flag is a 2-byte integer apart from the value: -1 for null, 0 otherwise. The
            // data bytes of a null keep the zeros that the buffer was filled with.
            auto* nullFlag = reinterpret_cast<short*>(base + meta->getNullOffset(st, i));
            *nullFlag = v.IsNull() ? -1 : 0;
            if (v.IsNull()) continue;
            unsigned type = meta->getType(st, i) & ~1u;
            switch (type) {
                case SQL_INT64: {
                    // Int, Decimal and a Bool sent as a number share this case: their value is in
                    // RawInt, and the scale is already in the metadata.
                    int64_t x = v.RawInt();
                    std::memcpy(p, &x, 8);
                    break;
                }
                case SQL_DOUBLE: {
                    double x = v.RawFloat();
                    std::memcpy(p, &x, 8);
                    break;
                }
                case SQL_BOOLEAN: *p = v.RawInt() ? 1 : 0; break;
                case SQL_TYPE_DATE: {
                    ISC_DATE d;
                    ISC_TIME t0;
                    SplitDateTime(v.RawFloat(), d, t0, lib->util);
                    std::memcpy(p, &d, 4);
                    break;
                }
                case SQL_TYPE_TIME: {
                    ISC_DATE d0;
                    ISC_TIME tm;
                    // Keeps the part of the day and sets it on a fixed day, so that the split gets
                    // a full date: 1.75 becomes 2.75, which is 18:00. The date in d0 is not used.
                    SplitDateTime(v.RawFloat() - std::floor(v.RawFloat()) + 2.0, d0, tm, lib->util);
                    std::memcpy(p, &tm, 4);
                    break;
                }
                case SQL_TIMESTAMP: {
                    ISC_TIMESTAMP ts;
                    SplitDateTime(v.RawFloat(), ts.timestamp_date, ts.timestamp_time, lib->util);
                    std::memcpy(p, &ts, sizeof ts);
                    break;
                }
                case SQL_BLOB: {
                    // The message carries just the blob's id, so the content has to be stored
                    // first.
                    ISC_QUAD id = WriteBlob(st, t, texts[i]);
                    std::memcpy(p, &id, sizeof id);
                    break;
                }
                case SQL_VARYING: {
                    // A VARYING value is a 2-byte length followed by the bytes, without a
                    // terminator.
                    auto len = static_cast<unsigned short>(texts[i].size());
                    std::memcpy(p, &len, 2);
                    std::memcpy(p + 2, texts[i].data(), texts[i].size());
                    break;
                }
                default: break;
            }
        }
        return meta;
    }

    void DescribeOutput(ThrowStatusWrapper* st, IMessageMetadata* meta, TMemDataSet& ds) {
        // Fields and rows of an earlier result are dropped, so one dataset can serve several
        // statements in turn.
        ds.Clear();
        unsigned count = meta->getCount(st);
        for (unsigned i = 0; i < count; ++i) {
            TFieldDef f;
            const char* alias = meta->getAlias(st, i);
            const char* field = meta->getField(st, i);
            // The alias wins over the column's name, and a column with neither gets an empty name.
            // AddField then tells repeated names apart with a suffix.
            f.Name = alias && *alias ? alias : (field ? field : "");
            const char* relation = meta->getRelation(st, i);
            f.RelationName = relation ? relation : "";
            f.OriginName = field ? field : "";
            unsigned type = meta->getType(st, i) & ~1u;
            int scale = meta->getScale(st, i);
            unsigned len = meta->getLength(st, i);
            switch (type) {
                // A negative scale marks an exact decimal held as an integer: SQL_INT64 with scale
                // -2 becomes ftBCD with Scale 2, and with scale 0 it becomes ftLargeint.
                case SQL_SHORT: f.DataType = scale < 0 ? TFieldType::ftBCD : TFieldType::ftSmallint; break;
                case SQL_LONG: f.DataType = scale < 0 ? TFieldType::ftBCD : TFieldType::ftInteger; break;
                case SQL_INT64: f.DataType = scale < 0 ? TFieldType::ftBCD : TFieldType::ftLargeint; break;
                case SQL_FLOAT:
                case SQL_DOUBLE:
                case SQL_D_FLOAT: f.DataType = TFieldType::ftFloat; break;
                case SQL_TEXT: f.DataType = TFieldType::ftFixedChar; break;
                case SQL_VARYING: f.DataType = TFieldType::ftString; break;
                // Subtype 1 is text; ReadRowInto makes the same test to choose between Text and
                // Bytes.
                case SQL_BLOB: f.DataType = meta->getSubType(st, i) == 1 ? TFieldType::ftMemo : TFieldType::ftBlob; break;
                case SQL_TYPE_DATE: f.DataType = TFieldType::ftDate; break;
                case SQL_TYPE_TIME: f.DataType = TFieldType::ftTime; break;
                case SQL_TIMESTAMP: f.DataType = TFieldType::ftDateTime; break;
                case SQL_BOOLEAN: f.DataType = TFieldType::ftBoolean; break;
                default: f.DataType = TFieldType::ftUnknown; break;
            }
            f.Scale = scale < 0 ? -scale : 0;
            // 18 is the number of decimal digits that a 64-bit integer can hold in full; this
            // metadata does not give the declared precision.
            f.Precision = f.DataType == TFieldType::ftBCD ? 18 : 0;
            f.Size = static_cast<int>(len);
            ds.AddField(std::move(f));
        }
    }

    std::vector<TValue> ReadRow(ThrowStatusWrapper* st, ITransaction* t, const std::vector<TColumn>& cols,
                                const unsigned char* buf) {
        std::vector<TValue> row;
        ReadRowInto(st, t, cols, buf, row);
        return row;
    }

    // The same into a row of values already there, whose texts keep their room: a cursor read a batch at
    // a time refills the rows of the batch before.
    void ReadRowInto(ThrowStatusWrapper* st, ITransaction* t, const std::vector<TColumn>& cols,
                     const unsigned char* buf, std::vector<TValue>& row) {
        // Values beyond the column count are dropped and missing ones are added as null; the
        // others are overwritten in place below.
        row.resize(cols.size());
        for (size_t i = 0; i < cols.size(); ++i) {
            const TColumn& col = cols[i];
            TValue& v = row[i];
            const unsigned char* p = buf + col.offset;
            short isNull = 0;
            // The flag is tested before the value, because the data bytes of a null carry no
            // meaning.
            std::memcpy(&isNull, buf + col.nullOffset, sizeof isNull);
            if (isNull) {
                v.AssignPlain(TValue::Null());
                continue;
            }
            const int scale = col.scale;
            switch (col.type) {
                case SQL_SHORT: {
                    int16_t x;
                    std::memcpy(&x, p, 2);
                    v.AssignPlain(scale < 0 ? TValue::Decimal(x, scale) : TValue::Int(x));
                    break;
                }
                case SQL_LONG: {
                    int32_t x;
                    std::memcpy(&x, p, 4);
                    v.AssignPlain(scale < 0 ? TValue::Decimal(x, scale) : TValue::Int(x));
                    break;
                }
                case SQL_INT64: {
                    int64_t x;
                    std::memcpy(&x, p, 8);
                    v.AssignPlain(scale < 0 ? TValue::Decimal(x, scale) : TValue::Int(x));
                    break;
                }
                case SQL_FLOAT: {
                    float x;
                    std::memcpy(&x, p, 4);
                    v.AssignPlain(TValue::Float(static_cast<double>(x)));
                    break;
                }
                case SQL_DOUBLE:
                case SQL_D_FLOAT: {
                    double x;
                    std::memcpy(&x, p, 8);
                    v.AssignPlain(TValue::Float(x));
                    break;
                }
                case SQL_TEXT: {
                    const char* text = reinterpret_cast<const char*>(p);
                    size_t len = col.length;
                    // In OCTETS data a trailing blank cannot be told from content, so the full
                    // length is kept.
                    if (col.charSet == 1) {
                        v.AssignText(text, len, true);
                    } else {
                        // Fixed-length text comes padded with blanks; the padding is not part of the value.
                        while (len > 0 && text[len - 1] == ' ') --len;
                        AssignFromWire(v, text, len);
                    }
                    break;
                }
                case SQL_VARYING: {
                    // Just len bytes of the column's space belong to the value; what follows them
                    // in the buffer is not part of it.
                    unsigned short len;
                    std::memcpy(&len, p, 2);
                    const char* text = reinterpret_cast<const char*>(p + 2);
                    if (col.charSet == 1) v.AssignText(text, len, true);
                    else AssignFromWire(v, text, len);
                    break;
                }
                case SQL_BLOB: {
                    ISC_QUAD id;
                    std::memcpy(&id, p, sizeof id);
                    // The row holds the blob's id; the content takes further calls to the server,
                    // so the transaction must still be open.
                    std::string bytes = ReadBlob(st, t, &id);
                    v = col.subType == 1 ? TValue::Text(FromWire(bytes)) : TValue::Bytes(std::move(bytes));
                    break;
                }
                case SQL_TYPE_DATE: {
                    ISC_DATE d;
                    std::memcpy(&d, p, 4);
                    v.AssignPlain(TValue::Date(DecodeDate(lib->util, d)));
                    break;
                }
                case SQL_TYPE_TIME: {
                    ISC_TIME tm;
                    std::memcpy(&tm, p, 4);
                    v.AssignPlain(TValue::Time(DecodeTime(lib->util, tm)));
                    break;
                }
                case SQL_TIMESTAMP: {
                    ISC_TIMESTAMP ts;
                    std::memcpy(&ts, p, sizeof ts);
                    // Days and the part of a day are added: a date of 2.0 at 06:00 gives 2.25.
                    v.AssignPlain(TValue::DateTime(DecodeDate(lib->util, ts.timestamp_date) +
                                                   DecodeTime(lib->util, ts.timestamp_time)));
                    break;
                }
                case SQL_BOOLEAN: v.AssignPlain(TValue::Bool(*p != 0)); break;
                // A type without a case here, which DescribeOutput marks as ftUnknown, reads as
                // null.
                default: v.AssignPlain(TValue::Null()); break;
            }
        }
    }

    // A text of the connection's encoding made the value's UTF-8 text. ASCII, and any text of a UTF-8
    // connection, is the same in both (as Convert has it) and goes in as it is.
    void AssignFromWire(TValue& v, const char* text, size_t len) const {
        bool asIs = wire == "UTF-8";
        if (!asIs) {
            asIs = true;
            // The scan stops at the first byte above 0x7F; a text without one is assigned straight
            // from the buffer, with no temporary string.
            for (size_t i = 0; i < len && asIs; ++i) asIs = static_cast<unsigned char>(text[i]) < 0x80;
        }
        if (asIs) {
            v.AssignText(text, len);
            return;
        }
        const std::string converted = FromWire(std::string(text, len));
        v.AssignText(converted.data(), converted.size());
    }
};

std::string TFbAttachParams::AttachString() const {
    // An embedded database is opened by its path alone; a host and port would make the client
    // connect over the network.
    if (Embedded) return Database;
    return Host + "/" + std::to_string(Port) + ":" + Database;
}

TFbAttachment::TFbAttachment(const TFbAttachParams& params) : params_(params), impl_(std::make_unique<TImpl>()) {
    // The library and the encoding come first, because the status object and ToWire below need
    // them.
    impl_->lib = &Library(params.ClientLibrary);
    impl_->wire = WireEncoding(params.CharSet);
    TStatus status(impl_->lib->master);
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = impl_->lib->util->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        // User name and password are converted to the connection's encoding; role and character
        // set go as they are.
        dpb->insertString(&status, isc_dpb_user_name, impl_->ToWire(params.UserName).c_str());
        dpb->insertString(&status, isc_dpb_password, impl_->ToWire(params.Password).c_str());
        if (!params.Role.empty()) dpb->insertString(&status, isc_dpb_sql_role_name, params.Role.c_str());
        if (!params.CharSet.empty()) dpb->insertString(&status, isc_dpb_lc_ctype, params.CharSet.c_str());
        // No deadline watches this call, since the watch cancels through an attachment and there
        // is none yet. The client gets this limit instead.
        if (params.ConnectTimeoutSeconds > 0) dpb->insertInt(&status, isc_dpb_connect_timeout, params.ConnectTimeoutSeconds);
        std::string target = params.AttachString();
        impl_->att = impl_->lib->provider->attachDatabase(&status, target.c_str(), dpb->getBufferLength(&status),
                                                          dpb->getBuffer(&status));
        dpb->dispose();
    } catch (const FbException& e) {
        // dpb is still null when creating the builder is the step that failed.
        if (dpb) dpb->dispose();
        throw EDatabaseError(FormatStatus(impl_->lib->util, e.getStatus()));
    }
}

TFbAttachment::~TFbAttachment() {
    if (!impl_ || !impl_->att) return;
    TStatus status(impl_->lib->master);
    TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    // Statements go first, then the open transaction, then the attachment they belong to. A step
    // that fails with FbException is answered by releasing the object on this side, and closing
    // goes on.
    impl_->ReleaseKept();
    try {
        if (impl_->tra) {
            impl_->tra->rollback(&status);
            impl_->tra = nullptr;
        }
    } catch (const FbException&) {
        if (impl_->tra) impl_->tra->release();
        impl_->tra = nullptr;
    }
    try {
        impl_->att->detach(&status);
    } catch (const FbException&) {
        impl_->att->release();
    }
    impl_->att = nullptr;
}

bool TFbAttachment::InTransaction() const { return impl_->tra != nullptr; }

void TFbAttachment::ReuseStatements(bool on) {
    // Calls are counted, so users of reuse can nest; the statements are released when the last of
    // them turns it off. A surplus "off" is ignored.
    if (on) {
        ++impl_->reuseDepth;
    } else if (impl_->reuseDepth > 0 && --impl_->reuseDepth == 0 && !impl_->kept.empty()) {
        TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
        impl_->ReleaseKept();
    }
}

void TFbAttachment::StartTransaction() {
    if (impl_->tra) throw EDatabaseError("Já existe uma transação ativa nesta conexão");
    RefuseAfterStop();
    TStatus status(impl_->lib->master);
    TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    try {
        // While tra is set, Execute, OpenRows and the prepared commands run in this transaction
        // instead of starting their own.
        impl_->tra = impl_->Start(&status, params_.LockTimeoutSeconds);
    } catch (const FbException& e) {
        hadFailure_ = true;
        throw EDatabaseError(deadline.Message(FormatStatus(impl_->lib->util, e.getStatus()), timedOut_));
    }
}

void TFbAttachment::Commit() {
    // Having nothing to commit is no error. The stop is not tested here, so work already done may
    // still be committed within the deadline.
    if (!impl_->tra) return;
    TStatus status(impl_->lib->master);
    TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    try {
        // A commit that succeeds frees the transaction object, so the pointer is dropped without a
        // release().
        impl_->tra->commit(&status);
        impl_->tra = nullptr;
    } catch (const FbException& e) {
        // A refused commit leaves the transaction open; its owner rolls it back.
        hadFailure_ = true;
        throw EDatabaseError(deadline.Message(FormatStatus(impl_->lib->util, e.getStatus()), timedOut_));
    }
}

void TFbAttachment::Rollback() {
    if (!impl_->tra) return;
    TStatus status(impl_->lib->master);
    TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    try {
        impl_->tra->rollback(&status);
        impl_->tra = nullptr;
    } catch (const FbException& e) {
        hadFailure_ = true;
        // Unlike a failed commit, a failed rollback gives the transaction up: the object is
        // released, and the attachment counts as outside a transaction.
        impl_->tra->release();
        impl_->tra = nullptr;
        throw EDatabaseError(deadline.Message(FormatStatus(impl_->lib->util, e.getStatus()), timedOut_));
    }
}

namespace {
// Read-only scopes open on this thread. Above 0, Execute and OpenRows accept just SELECTs and run
// them in read-only transactions, while Prepare and TFbPrepared::Execute refuse outright.
thread_local int gSelectOnlyDepth = 0;
}  // namespace

TSelectOnlyScope::TSelectOnlyScope() { ++gSelectOnlyDepth; }
TSelectOnlyScope::~TSelectOnlyScope() { --gSelectOnlyDepth; }
bool TSelectOnlyScope::Active() { return gSelectOnlyDepth > 0; }

// Runs one statement from start to end and returns the number of rows kept for a SELECT, or of
// affected records otherwise. It works in the explicit transaction when there is one, else in
// "own", which is committed at the end or rolled back by abandon.
int TFbAttachment::Execute(const std::string& sql, const std::vector<TValue>& params, TMemDataSet* result, int maxRows) {
    TStatus status(impl_->lib->master);
    TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    ITransaction* own = nullptr;
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    IResultSet* cursor = nullptr;
    const std::string* keptText = nullptr;  // the key of a statement kept for reuse
    // Pointers are set to null so that a second call finds nothing to release. A kept statement
    // belongs to the map and is left alone.
    auto cleanup = [&] {
        if (cursor) cursor->release();
        if (outMeta) outMeta->release();
        if (inMeta) inMeta->release();
        if (stmt && !keptText) stmt->release();
        cursor = nullptr;
        outMeta = inMeta = nullptr;
        stmt = nullptr;
    };
    // After a failure: the statement's objects are released and the statement's own transaction undone;
    // a kept statement is not run again.
    auto abandon = [&] {
        if (keptText) {
            // Taken out of the map first; with keptText null, cleanup then releases the statement
            // like one that was not kept.
            impl_->kept.erase(*keptText);
            keptText = nullptr;
        }
        cleanup();
        // An explicit transaction is not touched: its owner decides on it after the exception.
        if (!own) return;
        try {
            own->rollback(&status);
        } catch (const FbException&) {
            own->release();
        }
    };
    return Guarded(deadline, impl_->lib->util, timedOut_, hadFailure_, abandon, [&] {
        const bool readOnly = TSelectOnlyScope::Active();
        if (readOnly) {
            // What a read-only transaction would still let change is refused before it reaches the server.
            if (const std::string hazard = SqlReadOnlyHazard(sql); !hazard.empty())
                throw EDatabaseError("Consulta recusada: " + hazard + " não é permitido em uma consulta somente de leitura");
            // The open transaction can write, so a query run inside it would lack the server's own
            // read-only guard.
            if (impl_->tra)
                throw EDatabaseError("Consulta somente de leitura recusada: há uma transação de escrita aberta na conexão");
        }
        ITransaction* t = impl_->tra;
        if (t) RefuseAfterStop();
        if (!t) t = own = impl_->Start(&status, params_.LockTimeoutSeconds, readOnly);
        std::string wireSql = impl_->ToWire(sql);
        if (impl_->reuseDepth > 0) {
            // Statements are found by their converted text. keptText points to the key inside the
            // map, which stays in place when the map grows.
            if (auto it = impl_->kept.find(wireSql); it != impl_->kept.end()) {
                stmt = it->second;
                keptText = &it->first;
            }
        }
        if (!stmt) {
            stmt = impl_->att->prepare(&status, t, static_cast<unsigned>(wireSql.size()), wireSql.c_str(),
                                       SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
            // Keeps is asked after the prepare has succeeded, so a text that does not prepare is
            // not counted as a run. wireSql may be moved because it is not used again.
            if (impl_->Keeps(wireSql)) keptText = &impl_->kept.emplace(std::move(wireSql), stmt).first->first;
        }
        std::vector<unsigned char> inBuf;
        inMeta = impl_->BuildInput(&status, stmt, t, params, inBuf);
        outMeta = stmt->getOutputMetadata(&status);
        unsigned outCount = outMeta->getCount(&status);
        unsigned type = stmt->getType(&status);
        // Here the server's classification decides, not the text; a statement it reports as
        // select-for-update is refused too.
        if (TSelectOnlyScope::Active() && type != isc_info_sql_stmt_select)
            throw EDatabaseError("Somente consultas (SELECT) podem ser executadas nesta operação");
        int affected = 0;
        if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
            TMemDataSet scratch;
            // Without a result dataset the rows are still read and counted, into one that is
            // thrown away.
            TMemDataSet& ds = result ? *result : scratch;
            impl_->DescribeOutput(&status, outMeta, ds);
            const std::vector<TColumn> cols = Columns(&status, outMeta);
            std::vector<unsigned char> outBuf(outMeta->getMessageLength(&status));
            cursor = stmt->openCursor(&status, t, inMeta, inMeta ? inBuf.data() : nullptr, outMeta, 0);
            while (cursor->fetchNext(&status, outBuf.data()) == IStatus::RESULT_OK) {
                // One row past the limit is fetched to learn that more exist: with maxRows 100, a
                // result of 100 rows is not marked, and one of 101 keeps 100 and is.
                if (ds.RecordCount() >= maxRows) {
                    ds.SetTruncated(true);
                    break;
                }
                ds.AppendRow(impl_->ReadRow(&status, t, cols, outBuf.data()));
            }
            // A close that succeeds frees the cursor, so it must not be released as well. If it
            // throws, the pointer is still set and abandon releases it.
            cursor->close(&status);
            cursor = nullptr;
            affected = ds.RecordCount();
            ds.First();
        } else {
            std::vector<unsigned char> outBuf(outCount ? outMeta->getMessageLength(&status) : 0);
            // A command with output columns, such as a procedure call, gives its single row here
            // without a cursor. Without columns both output arguments are null.
            stmt->execute(&status, t, inMeta, inMeta ? inBuf.data() : nullptr, outCount ? outMeta : nullptr,
                          outCount ? outBuf.data() : nullptr);
            if (result) {
                // Describing clears the dataset, so a command without output leaves it with no
                // fields and no rows.
                impl_->DescribeOutput(&status, outMeta, *result);
                if (outCount) result->AppendRow(impl_->ReadRow(&status, t, Columns(&status, outMeta), outBuf.data()));
                result->First();
            }
            long long n = stmt->getAffectedRecords(&status);
            affected = n < 0 ? 0 : static_cast<int>(n);
        }
        cleanup();
        if (own) {
            // own becomes null after the commit has succeeded; if the commit throws, abandon still
            // finds it and rolls it back.
            own->commit(&status);
            own = nullptr;
        }
        return affected;
    });
}

// Holds the state of an open cursor between two Fetch calls. It points to the attachment and its
// implementation without owning them, so the attachment must outlive it. "t" is the transaction in
// use; "own" is the same one when it was started for these rows, and null when the caller's
// explicit transaction is used.
struct TFbRows::TImpl {
    TFbAttachment* owner = nullptr;
    TFbAttachment::TImpl* att = nullptr;
    ITransaction* own = nullptr;
    ITransaction* t = nullptr;
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    IResultSet* cursor = nullptr;
    TMemDataSet fields;  // the fields, without rows
    std::vector<TColumn> cols;
    std::vector<unsigned char> outBuf;

    // Releases the statement's objects and ends its own transaction: committed once the rows were read
    // whole, rolled back otherwise.
    void End(bool commit) {
        TStatus status(att->lib->master);
        // A step that fails does not keep the later ones from running. The pointers end as null,
        // so a second End, such as the destructor's, does nothing more.
        auto quietly = [](auto&& step) {
            try {
                step();
                return true;
            } catch (const FbException&) {
                return false;
            }
        };
        if (cursor && !quietly([&] { cursor->close(&status); })) cursor->release();
        cursor = nullptr;
        if (outMeta) outMeta->release();
        if (inMeta) inMeta->release();
        if (stmt) stmt->release();
        outMeta = inMeta = nullptr;
        stmt = nullptr;
        if (own) {
            const bool ended = commit ? quietly([&] { own->commit(&status); }) : quietly([&] { own->rollback(&status); });
            // A failed commit is followed by a rollback, and a failed rollback by a release, so
            // the transaction object does not outlive this call.
            if (!ended && !(commit && quietly([&] { own->rollback(&status); }))) own->release();
            own = nullptr;
        }
    }
};

TFbRows::TFbRows() : impl_(std::make_unique<TImpl>()) {}

TFbRows::~TFbRows() {
    // Does something just when the cursor was not read to its end: a transaction started for the
    // rows is then rolled back.
    if (impl_) impl_->End(false);
}

bool TFbRows::Fetch(TMemDataSet& into, int max) {
    // A dataset of an earlier batch keeps its fields and gives its rows' room to the new rows.
    if (into.FieldDefs() == impl_->fields.FieldDefs()) {
        into.SetTruncated(false);
    } else {
        into.Clear();
        // Repeated names were told apart when the cursor was opened, so AddField adds these
        // unchanged and the comparison above holds for the next batch.
        for (auto& f : impl_->fields.FieldDefs()) into.AddField(f);
    }
    int read = 0;
    // However the batch ends (its end, the cursor's, a failure), the dataset holds the rows read in it.
    struct TKeep {
        TMemDataSet& into;
        int& read;
        // After a batch of 100, a last batch of 3 drops the 97 old rows behind them. The guard
        // stands before the early return, so a finished cursor leaves the dataset empty.
        ~TKeep() {
            into.TruncateRows(read);
            into.First();
        }
    } keep{into, read};
    if (!impl_->cursor) return false;
    TFbAttachment::TImpl& a = *impl_->att;
    TStatus status(a.lib->master);
    // A batch has a deadline of its own; the time that the caller spends between batches does not
    // count.
    TOperationDeadline deadline(a.lib->master, a.att, impl_->owner->params_.StatementTimeoutSeconds);
    try {
        while (read < max) {
            if (impl_->cursor->fetchNext(&status, impl_->outBuf.data()) != IStatus::RESULT_OK) {
                // The end of the rows commits at once and clears the cursor, which makes the
                // result false. With max 100, 250 rows give true, true, and then false with 50
                // rows; 200 rows give a third batch that is empty.
                impl_->End(true);
                break;
            }
            // Rows left from the batch before are refilled in place; more are appended when this
            // batch is longer.
            if (read < into.RecordCount()) a.ReadRowInto(&status, impl_->t, impl_->cols, impl_->outBuf.data(), into.Row(read));
            else into.AppendRow(a.ReadRow(&status, impl_->t, impl_->cols, impl_->outBuf.data()));
            ++read;
        }
        return impl_->cursor != nullptr;
    } catch (const FbException& e) {
        // Built before End, because it also ends the watch: the clean-up is then no longer
        // cancelled by this deadline.
        std::string message = deadline.Message(FormatStatus(a.lib->util, e.getStatus()), impl_->owner->timedOut_);
        impl_->owner->hadFailure_ = true;
        impl_->End(false);
        throw EDatabaseError(message);
    }
}

std::unique_ptr<TFbRows> TFbAttachment::OpenRows(const std::string& sql, const std::vector<TValue>& params) {
    // The statement is prepared anew and not taken from "kept": its cursor stays open after this
    // returns, while a kept statement may be run again in the meantime.
    std::unique_ptr<TFbRows> rows(new TFbRows());
    TFbRows::TImpl& r = *rows->impl_;
    r.owner = this;
    r.att = impl_.get();
    TStatus status(impl_->lib->master);
    TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    try {
        const bool readOnly = TSelectOnlyScope::Active();
        if (readOnly) {
            if (const std::string hazard = SqlReadOnlyHazard(sql); !hazard.empty())
                throw EDatabaseError("Consulta recusada: " + hazard + " não é permitido em uma consulta somente de leitura");
            if (impl_->tra)
                throw EDatabaseError("Consulta somente de leitura recusada: há uma transação de escrita aberta na conexão");
        }
        // With an explicit transaction the rows are read inside it, so they must be fetched before
        // it ends.
        r.t = impl_->tra;
        if (r.t) RefuseAfterStop();
        if (!r.t) r.t = r.own = impl_->Start(&status, params_.LockTimeoutSeconds, readOnly);
        std::string wireSql = impl_->ToWire(sql);
        r.stmt = impl_->att->prepare(&status, r.t, static_cast<unsigned>(wireSql.size()), wireSql.c_str(), SQL_DIALECT_V6,
                                     IStatement::PREPARE_PREFETCH_METADATA);
        const unsigned type = r.stmt->getType(&status);
        // Tested outside a read-only scope as well, because Fetch reads from a cursor and other
        // statements have none.
        if (type != isc_info_sql_stmt_select && type != isc_info_sql_stmt_select_for_upd)
            throw EDatabaseError("Somente consultas (SELECT) podem ser executadas nesta operação");
        // The input message is used up by openCursor and can go when this returns; outBuf stays in
        // r, because Fetch reads its rows through it.
        std::vector<unsigned char> inBuf;
        r.inMeta = impl_->BuildInput(&status, r.stmt, r.t, params, inBuf);
        r.outMeta = r.stmt->getOutputMetadata(&status);
        impl_->DescribeOutput(&status, r.outMeta, r.fields);
        r.cols = Columns(&status, r.outMeta);
        r.outBuf.resize(r.outMeta->getMessageLength(&status));
        r.cursor = r.stmt->openCursor(&status, r.t, r.inMeta, r.inMeta ? inBuf.data() : nullptr, r.outMeta, 0);
        return rows;
    } catch (const FbException& e) {
        std::string message = deadline.Message(FormatStatus(impl_->lib->util, e.getStatus()), timedOut_);
        hadFailure_ = true;
        // Releases and nulls what was obtained so far, so the destructor of "rows" has nothing
        // left to do.
        r.End(false);
        throw EDatabaseError(message);
    } catch (...) {
        r.End(false);
        throw;
    }
}

void TFbAttachment::Query(const std::string& sql, const std::vector<TValue>& params, TMemDataSet& result, int maxRows) {
    // The returned count is dropped; the dataset itself tells how many rows were kept and whether
    // more existed.
    Execute(sql, params, &result, maxRows);
}

// ---- prepared statements -------------------------------------------------------------------------

struct TFbPrepared::TStatement {
    IStatement* stmt = nullptr;
};

namespace {

const char* const kSelectOnlyRefusal = "Somente consultas (SELECT) podem ser executadas nesta operação";

// Takes the pointer by reference and nulls it, so a second call does nothing. A failed rollback is
// swallowed, since the failure that led here is the one to report.
void RollbackOwn(ThrowStatusWrapper* st, ITransaction*& own) {
    if (!own) return;
    try {
        own->rollback(st);
    } catch (const FbException&) {
        own->release();
    }
    own = nullptr;
}

}  // namespace

std::unique_ptr<TFbPrepared> TFbAttachment::Prepare(const std::string& sql) {
    TStatus status(impl_->lib->master);
    TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    ITransaction* own = nullptr;
    IStatement* stmt = nullptr;
    IMessageMetadata* outMeta = nullptr;
    auto abandon = [&] {
        if (outMeta) outMeta->release();
        if (stmt) stmt->release();
        outMeta = nullptr;
        stmt = nullptr;
        RollbackOwn(&status, own);
    };
    return Guarded(deadline, impl_->lib->util, timedOut_, hadFailure_, abandon, [&] {
        // Commands prepared here return no rows, so in a read-only scope none could be run and the
        // server is not asked.
        if (TSelectOnlyScope::Active()) throw EDatabaseError(kSelectOnlyRefusal);
        ITransaction* t = impl_->tra;
        if (t) RefuseAfterStop();
        // Preparing needs a transaction, but the statement is not tied to it: this one is
        // committed below, and TFbPrepared::Execute brings another.
        if (!t) t = own = impl_->Start(&status, params_.LockTimeoutSeconds);
        const std::string wireSql = impl_->ToWire(sql);
        stmt = impl_->att->prepare(&status, t, static_cast<unsigned>(wireSql.size()), wireSql.c_str(), SQL_DIALECT_V6,
                                   IStatement::PREPARE_PREFETCH_METADATA);
        outMeta = stmt->getOutputMetadata(&status);
        const unsigned outCount = outMeta->getCount(&status);
        outMeta->release();
        // Null keeps abandon from releasing it a second time if a later step throws.
        outMeta = nullptr;
        const unsigned type = stmt->getType(&status);
        // TFbPrepared::Execute passes no output buffer, so a statement that gives columns back is
        // refused here.
        if (outCount > 0 || type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd)
            throw EDatabaseError("Somente comandos sem resultado podem ser preparados para várias execuções");
        if (own) {
            own->commit(&status);
            own = nullptr;
        }
        auto statement = std::make_unique<TFbPrepared::TStatement>();
        statement->stmt = stmt;
        // The wrapper owns the statement from here on, so abandon must no longer see it.
        stmt = nullptr;
        return std::unique_ptr<TFbPrepared>(new TFbPrepared(*this, std::move(statement)));
    });
}

// Keeps a reference to the attachment, which must therefore live as long as commands are executed
// through this object.
TFbPrepared::TFbPrepared(TFbAttachment& att, std::unique_ptr<TStatement> statement)
    : att_(att), statement_(std::move(statement)) {}

TFbPrepared::~TFbPrepared() {
    if (statement_ && statement_->stmt) statement_->stmt->release();
}

int TFbPrepared::Execute(const std::vector<TValue>& params) {
    TFbAttachment::TImpl& impl = *att_.impl_;
    TStatus status(impl.lib->master);
    TOperationDeadline deadline(impl.lib->master, impl.att, att_.params_.StatementTimeoutSeconds);
    ITransaction* own = nullptr;
    IMessageMetadata* inMeta = nullptr;
    auto abandon = [&] {
        if (inMeta) inMeta->release();
        inMeta = nullptr;
        RollbackOwn(&status, own);
    };
    return Guarded(deadline, impl.lib->util, att_.timedOut_, att_.hadFailure_, abandon, [&] {
        // Asked again at each run, because a read-only scope may have begun after Prepare.
        if (TSelectOnlyScope::Active()) throw EDatabaseError(kSelectOnlyRefusal);
        ITransaction* t = impl.tra;
        if (t) RefuseAfterStop();
        if (!t) t = own = impl.Start(&status, att_.params_.LockTimeoutSeconds);
        std::vector<unsigned char> inBuf;
        // The message is built anew for each run, because its types and lengths follow the values
        // given.
        inMeta = impl.BuildInput(&status, statement_->stmt, t, params, inBuf);
        statement_->stmt->execute(&status, t, inMeta, inMeta ? inBuf.data() : nullptr, nullptr, nullptr);
        const long long n = statement_->stmt->getAffectedRecords(&status);
        if (inMeta) inMeta->release();
        inMeta = nullptr;
        if (own) {
            // As in TFbAttachment::Execute, own stays set if the commit throws, and abandon rolls
            // it back.
            own->commit(&status);
            own = nullptr;
        }
        return n < 0 ? 0 : static_cast<int>(n);
    });
}

bool TFbAttachment::Ping() {
    TStatus status(impl_->lib->master);
    // The deadline makes a stalled server count as one that does not answer. A failure gives false
    // and does not mark the attachment as failed.
    TOperationDeadline deadline(impl_->lib->master, impl_->att, params_.StatementTimeoutSeconds);
    try {
        impl_->att->ping(&status);
        return true;
    } catch (const FbException&) {
        return false;
    }
}

// Turns named parameters into the "?" that Firebird takes and lists in "order" the name behind
// each one. "A = :x OR B = :X" with the name x gives "A = ? OR B = ?" and the order X, X, so a
// repeated parameter needs its value once per place.
std::string TFbAttachment::BindNamedParams(const std::string& sql, const std::vector<std::string>& names,
                                           std::vector<std::string>& order) {
    std::vector<std::string> wanted;
    // Names are compared in upper case, so :id and :ID are the same parameter, and "order" gets
    // the upper-case form.
    for (auto& n : names) wanted.push_back(Upper(n));
    std::string out;
    order.clear();
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        // Stretches that SqlNonCodeEnd reports as not code are copied whole, so a colon inside one
        // does not start a parameter.
        if (size_t end = SqlNonCodeEnd(sql, i); end != std::string::npos) {
            out.append(sql, i, end - i);
            i = end;
        } else if (c == ':' && i + 1 < sql.size() && (std::isalpha(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '_') &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(sql[i - 1])) || sql[i - 1] == ':'))) {
            // A name starts with a letter or underscore and goes on with letters, digits, "_" or
            // "$". A colon right after a letter, a digit or another colon does not get here and is
            // copied as it is.
            size_t j = i + 1;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' || sql[j] == '$')) ++j;
            std::string name = Upper(sql.substr(i + 1, j - i - 1));
            bool known = false;
            for (auto& w : wanted) known = known || w == name;
            if (known) {
                out += '?';
                order.push_back(name);
            } else {
                // A name that is not listed stays as written, colon included, so a variable
                // reference inside a procedural block keeps its meaning.
                out.append(sql, i, j - i);
            }
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---- services ---------------------------------------------------------------------------------

struct TFbServiceManager::TImpl {
    TFbLibrary* lib = nullptr;
    IService* svc = nullptr;
};

TFbServiceManager::TFbServiceManager(const std::string& clientLibrary, const std::string& hostAndPort,
                                     const std::string& user, const std::string& password)
    : impl_(std::make_unique<TImpl>()) {
    impl_->lib = &Library(clientLibrary);
    TStatus status(impl_->lib->master);
    IXpbBuilder* spb = nullptr;
    try {
        spb = impl_->lib->util->getXpbBuilder(&status, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        spb->insertString(&status, isc_spb_user_name, user.c_str());
        spb->insertString(&status, isc_spb_password, password.c_str());
        // service_mgr is the fixed name under which a Firebird server offers its services, in the
        // place where a database would stand.
        std::string target = hostAndPort + ":service_mgr";
        impl_->svc = impl_->lib->provider->attachServiceManager(&status, target.c_str(), spb->getBufferLength(&status),
                                                                spb->getBuffer(&status));
        spb->dispose();
    } catch (const FbException& e) {
        if (spb) spb->dispose();
        throw EDatabaseError(FormatStatus(impl_->lib->util, e.getStatus()));
    }
}

TFbServiceManager::~TFbServiceManager() {
    if (!impl_ || !impl_->svc) return;
    TStatus status(impl_->lib->master);
    try {
        // A detach that succeeds frees the service object; when it fails, release() does.
        impl_->svc->detach(&status);
    } catch (const FbException&) {
        impl_->svc->release();
    }
}

namespace {

// Writes the tag, the length in two bytes with the low one first, and the text without a
// terminator: a length of 300 goes as 2C 01. The value must be shorter than 65536 bytes.
void PutString(std::vector<unsigned char>& spb, unsigned char tag, const std::string& value) {
    spb.push_back(tag);
    auto len = static_cast<unsigned short>(value.size());
    spb.push_back(static_cast<unsigned char>(len & 0xFF));
    spb.push_back(static_cast<unsigned char>(len >> 8));
    spb.insert(spb.end(), value.begin(), value.end());
}

}  // namespace

bool TFbServiceManager::UserExists(const std::string& userName) {
    // The action code comes first in the block, and its arguments follow.
    std::vector<unsigned char> spb{isc_action_svc_display_user};
    PutString(spb, isc_spb_sec_username, userName);
    TStatus status(impl_->lib->master);
    try {
        impl_->svc->start(&status, static_cast<unsigned>(spb.size()), spb.data());
        const unsigned char items[] = {isc_info_svc_get_users};
        unsigned char buf[8192];
        impl_->svc->query(&status, 0, nullptr, sizeof items, items, sizeof buf, buf);
        // isc_info_svc_get_users, 2-byte length, then isc_spb_sec_username entries; any entry means found.
        if (buf[0] != isc_info_svc_get_users) return false;
        // The length has its low byte first, as in PutString. Entries start at index 3, after the
        // tag and the length, and the second bound of the loop keeps the scan inside buf whatever
        // length came back.
        unsigned len = static_cast<unsigned>(buf[1]) | (static_cast<unsigned>(buf[2]) << 8);
        for (unsigned i = 3; i < 3 + len && i < sizeof buf; ++i)
            if (buf[i] == isc_spb_sec_username) return true;
        return false;
    } catch (const FbException& e) {
        throw EDatabaseError(FormatStatus(impl_->lib->util, e.getStatus()));
    }
}

void TFbServiceManager::AddUser(const std::string& userName, const std::string& password, const std::string& firstName) {
    std::vector<unsigned char> spb{isc_action_svc_add_user};
    PutString(spb, isc_spb_sec_username, userName);
    PutString(spb, isc_spb_sec_password, password);
    PutString(spb, isc_spb_sec_firstname, firstName);
    PutString(spb, isc_spb_sec_middlename, "");
    PutString(spb, isc_spb_sec_lastname, "");
    // The group id is a plain 4-byte number right after its tag, without the length that PutString
    // writes.
    spb.push_back(isc_spb_sec_groupid);
    for (int k = 0; k < 4; ++k) spb.push_back(0);
    TStatus status(impl_->lib->master);
    try {
        impl_->svc->start(&status, static_cast<unsigned>(spb.size()), spb.data());
        // Wait for the service to finish the action.
        const unsigned char items[] = {isc_info_svc_line};
        unsigned char buf[1024];
        impl_->svc->query(&status, 0, nullptr, sizeof items, items, sizeof buf, buf);
    } catch (const FbException& e) {
        throw EDatabaseError(FormatStatus(impl_->lib->util, e.getStatus()));
    }
}

}  // namespace platform::db
