/*
 * Counts answer bytes in one process-wide atomic total and a per-thread share. A scope starts the
 * share at zero, Cover raises share and total together, and the scope's end subtracts the share
 * from the total. Scopes therefore must not nest on a thread: opening one overwrites the share.
 */
#include "platform/web/AnswerBudget.h"

#include "platform/text/JsonText.h"

#include <atomic>
#include <mutex>

namespace horse {

namespace {

std::atomic<size_t> gLimit{0};
std::atomic<size_t> gHeld{0};
std::atomic<int> gRetryAfter{5};
std::mutex gWriterMutex;
std::function<std::string(const std::string&)> gWriter;

struct TShare {
    bool active = false;
    bool refused = false;
    size_t bytes = 0;
};
thread_local TShare tShare;

}  // namespace

void TAnswerBudget::SetLimit(size_t bytes) { gLimit = bytes; }
size_t TAnswerBudget::Limit() { return gLimit; }
size_t TAnswerBudget::Held() { return gHeld; }
void TAnswerBudget::SetRetryAfter(int seconds) { gRetryAfter = seconds > 0 ? seconds : 1; }
int TAnswerBudget::RetryAfter() { return gRetryAfter; }

void TAnswerBudget::SetRefusalWriter(std::function<std::string(const std::string&)> writer) {
    std::lock_guard lock(gWriterMutex);
    gWriter = std::move(writer);
}

std::string TAnswerBudget::RefusalBody(const std::string& message) {
    std::function<std::string(const std::string&)> writer;
    {
        std::lock_guard lock(gWriterMutex);
        // Copied so that the writer runs outside the lock and may itself call SetRefusalWriter.
        writer = gWriter;
    }
    if (writer) return writer(message);
    std::string body = "{\"status\":false,\"data\":null,\"error\":";
    platform::text::AppendJsonString(body, message);
    return body + "}";
}

void TAnswerBudget::Cover(size_t bytes) {
    TShare& share = tShare;
    if (!share.active || bytes <= share.bytes) return;
    // Only growth is charged: with limit 100, held 70 and share 20, Cover(50) adds 30 and fits
    // exactly, while Cover(51) throws and leaves both counts unchanged.
    const size_t more = bytes - share.bytes;
    const size_t limit = gLimit;
    size_t held = gHeld.load();
    // A failed exchange reloads held, so the limit is checked again against other threads'
    // additions.
    do {
        if (limit != 0 && held + more > limit) {
            share.refused = true;
            throw EAnswerBudget();
        }
    } while (!gHeld.compare_exchange_weak(held, held + more));
    share.bytes = bytes;
}

size_t TAnswerBudget::Share() { return tShare.active ? tShare.bytes : 0; }

bool TAnswerBudget::Refused() { return tShare.active && tShare.refused; }

TAnswerScope::TAnswerScope() { tShare = TShare{true, false, 0}; }

TAnswerScope::~TAnswerScope() {
    gHeld -= tShare.bytes;
    tShare = TShare{};
}

}  // namespace horse
