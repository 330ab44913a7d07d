// What a call raises, for the tests of failure messages.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace testing_support {

// The message of what `fn` raises, or `none` when it raises nothing.
template <typename Fn>
std::string RaisedMessage(Fn&& fn, const std::string& none = "<no exception>") {
    try {
        std::forward<Fn>(fn)();
    } catch (const std::exception& e) {
        return e.what();
    }
    return none;
}

// The message of what `f` raises, or "(no failure)".
inline std::string MessageOf(const std::function<void()>& f) { return RaisedMessage(f, "(no failure)"); }

}  // namespace testing_support
