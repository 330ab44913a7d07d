// RethrowWithMessage: for a handler that adds context to the message of the exception it handles. Called
// inside a catch block, it raises the handled exception again with `message` as its text, as an exception
// of the same class when that class is one of `Kinds` (the first that matches: list derived classes before
// their bases), otherwise as a std::runtime_error. Each of `Kinds` must be constructible from a message.
//
//   catch (const std::exception& e) { platform::RethrowWithMessage<EDatabaseError>("context: " + ...); }
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

namespace detail {

template <typename Kind, typename... Rest>
[[noreturn]] void RethrowAs(const std::string& message) {
    try {
        throw;
    } catch (const Kind&) {
        throw Kind(message);
    } catch (...) {
        if constexpr (sizeof...(Rest) > 0) RethrowAs<Rest...>(message);
        else throw std::runtime_error(message);
    }
}

}  // namespace detail

template <typename... Kinds>
[[noreturn]] void RethrowWithMessage(const std::string& message) {
    if constexpr (sizeof...(Kinds) == 0) throw std::runtime_error(message);
    else detail::RethrowAs<Kinds...>(message);
}

}  // namespace platform
