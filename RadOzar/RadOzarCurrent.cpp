/*
 * Each thread holds one pointer to the innermost live scope's state, so scopes must end in reverse
 * order on the thread that opened them.
 */
#include "RadOzar/RadOzarCurrent.h"

#include <stdexcept>

namespace {

thread_local const TRadOzarCurrentState* tCurrent = nullptr;

}  // namespace

const TRadOzarCurrentState* TRadOzarCurrent::Get() { return tCurrent; }

const TRadOzarCurrentState& TRadOzarCurrent::Require() {
    if (!tCurrent) throw std::runtime_error("As variáveis do framework não foram inicializadas.");
    return *tCurrent;
}

TRadOzarCurrent::TScope::TScope(const TRadOzarCurrentState& AState) : state_(AState), previous_(tCurrent) {
    // Publishes the scope's own copy, so AState may die first.
    tCurrent = &state_;
}

TRadOzarCurrent::TScope::~TScope() { tCurrent = previous_; }
