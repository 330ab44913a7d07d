// JSON string text in its two forms: the library's (compared with the JSON library's own dump) and the
// payloads' ASCII form, byte for byte; each text also deep inside a long one, past the first blocks that
// the writer copies whole.
#include "platform/text/JsonText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using platform::text::AppendJsonString;
using platform::text::TJsonStringForm;

std::string Written(const std::string& text, TJsonStringForm form) {
    std::string out = "x";  // appended to what is there
    AppendJsonString(out, text, form);
    return out.substr(1);
}

std::string Dumped(const std::string& text) {
    return nlohmann::ordered_json(text).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

struct TCase {
    std::string text;
    std::string ascii;  // the inside of the ASCII form's string
};

const std::vector<TCase>& Cases() {
    static const std::vector<TCase> cases = {
        {"", ""},
        {"plain text 0-9", "plain text 0-9"},
        {"a/b", "a\\/b"},
        {"\"q\" \\", "\\\"q\\\" \\\\"},
        {std::string("\x01\x1F\b\f\n\r\t", 7), "\\u0001\\u001F\\b\\f\\n\\r\\t"},
        {"\x7F", "\\u007F"},
        {"é€", "\\u00E9\\u20AC"},
        {"\xF0\x9F\x98\x80", "\\uD83D\\uDE00"},
        {"a\xFFz", "a\\uFFFDz"},      // not UTF-8
        {"\xC3", "\\uFFFD"},          // cut short
        {"\xE0\x80\xAF", "\\uFFFD"},  // overlong: one replacement for the whole sequence
        {"\xED\xA0\x80", "\\uFFFD"},  // a surrogate
    };
    return cases;
}

}  // namespace

TEST(JsonText, LibraryFormIsTheLibrarysDump) {
    const std::string before(700, 'A'), after(300, 'B');
    for (const TCase& c : Cases()) {
        EXPECT_EQ(Written(c.text, TJsonStringForm::Library), Dumped(c.text)) << c.text;
        const std::string longer = before + c.text + after;
        EXPECT_EQ(Written(longer, TJsonStringForm::Library), Dumped(longer)) << c.text;
    }
    const std::string base64(1 << 20, 'Q');
    EXPECT_EQ(Written(base64, TJsonStringForm::Library), "\"" + base64 + "\"");
}

TEST(JsonText, AsciiFormEscapesTheSolidusAndEveryCharacterOutsideAscii) {
    const std::string before(700, 'A'), after(300, 'B');
    for (const TCase& c : Cases()) {
        EXPECT_EQ(Written(c.text, TJsonStringForm::Ascii), "\"" + c.ascii + "\"") << c.text;
        EXPECT_EQ(Written(before + c.text + after, TJsonStringForm::Ascii), "\"" + before + c.ascii + after + "\"")
            << c.text;
    }
}
