// Context added to an exception's message keeps the exception's class when the handler names it.
#include "platform/RethrowWithMessage.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace {

// Adds nothing to its base but a type of its own, so a test can see whether the derived class or
// only the base survives.
class EDerived : public platform::db::EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// The class name and message of what `rethrow` raises while `original` is being handled.
std::pair<std::string, std::string> Raised(const std::function<void()>& original,
                                           const std::function<void(const std::exception&)>& rethrow) {
    // The inner handler calls `rethrow` while the original exception is still current, and the
    // outer one catches what comes out. typeid on the reference gives the actual class of the
    // object, not std::exception.
    try {
        try {
            original();
        } catch (const std::exception& e) {
            rethrow(e);
        }
    } catch (const std::exception& e) {
        return {typeid(e).name(), e.what()};
    }
    // Reached when `original` throws nothing or `rethrow` returns. The text is no class name, so
    // the comparison fails clearly.
    return {"<no exception>", ""};
}

}  // namespace

TEST(RethrowWithMessage, KeepsANamedClassAndMakesAnyOtherARuntimeError) {
    using platform::db::EDatabaseError;
    auto database = [] { throw EDatabaseError("Table unknown"); };
    auto derived = [] { throw EDerived("refused"); };
    auto other = [] { throw std::invalid_argument("bad"); };
    // Copies what() into a new string, so the message no longer depends on the exception being
    // handled.
    auto context = [](const std::exception& e) { return std::string("ctx: ") + e.what(); };
    // The class thrown is the one named, not the one caught: an EDerived handled with only
    // EDatabaseError named comes out as EDatabaseError. To keep the derived class it must be
    // named, here ahead of its base. With no match, or an empty list, the result is a
    // runtime_error with the same message.
    const struct {
        const char* name;
        std::function<void()> original;
        std::function<void(const std::exception&)> rethrow;
        // Held by reference because type_info cannot be copied. The object typeid refers to lives
        // until the program ends.
        const std::type_info& expected;
        std::string message;
    } cases[] = {
        {"named class", database, [&](const std::exception& e) { platform::RethrowWithMessage<EDatabaseError>(context(e)); },
         typeid(EDatabaseError), "ctx: Table unknown"},
        {"derived class named first", derived,
         [&](const std::exception& e) { platform::RethrowWithMessage<EDerived, EDatabaseError>(context(e)); },
         typeid(EDerived), "ctx: refused"},
        {"derived class under its base", derived,
         [&](const std::exception& e) { platform::RethrowWithMessage<EDatabaseError>(context(e)); },
         typeid(EDatabaseError), "ctx: refused"},
        {"class not named", other, [&](const std::exception& e) { platform::RethrowWithMessage<EDatabaseError>(context(e)); },
         typeid(std::runtime_error), "ctx: bad"},
        {"nothing named", database, [&](const std::exception& e) { platform::RethrowWithMessage<>(context(e)); },
         typeid(std::runtime_error), "ctx: Table unknown"},
    };
    for (const auto& c : cases) {
        auto [type, message] = Raised(c.original, c.rethrow);
        // The text of name() depends on the compiler, so it is compared with another name() and
        // never with a literal.
        EXPECT_EQ(type, c.expected.name()) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
}
