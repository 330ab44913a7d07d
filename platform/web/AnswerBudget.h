// The memory budget of answers in flight: the bytes of the answers that requests hold at once, process-wide.
//
// A request served by a worker runs inside a TAnswerScope; its answer is covered by the budget as it grows
// (code that holds the rows of a long answer covers them, its writer adds its text as it grows; the server
// covers every answer's body once the route has run) and is released when the scope ends, after the answer was written. A Cover that would
// take the answers held past the limit throws EAnswerBudget and marks the request as refused: the server
// then answers 503 with a Retry-After header and the body the refusal writer makes (the system's envelope)
// instead of what the route answered. Outside a scope (background work, tests calling routes directly)
// nothing is counted. A limit of 0 means no budget.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

namespace horse {

class EAnswerBudget : public std::runtime_error {
public:
    EAnswerBudget() : std::runtime_error("O servidor está ocupado com outras respostas grandes; tente novamente em instantes") {}
};

class TAnswerBudget {
public:
    static void SetLimit(size_t bytes);
    static size_t Limit();
    // Bytes held now by all requests.
    static size_t Held();
    // Seconds that a refused client is told to wait (Retry-After).
    static void SetRetryAfter(int seconds);
    static int RetryAfter();
    // The body of the refusal (JSON text) from the refusal's message; by default {"status":false,...}.
    static void SetRefusalWriter(std::function<std::string(const std::string& message)> writer);
    static std::string RefusalBody(const std::string& message);

    // Makes the calling request's share at least `bytes`; throws EAnswerBudget when the budget has no room.
    static void Cover(size_t bytes);
    // The calling request's share now (0 outside a request's scope).
    static size_t Share();
    // Whether the calling request was refused by the budget.
    static bool Refused();
};

class TAnswerScope {
public:
    TAnswerScope();
    ~TAnswerScope();
    TAnswerScope(const TAnswerScope&) = delete;
    TAnswerScope& operator=(const TAnswerScope&) = delete;
};

}  // namespace horse
