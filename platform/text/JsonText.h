// JSON string text, in the two byte forms the program writes.
#pragma once

#include <string>
#include <string_view>

namespace platform::text {

enum class TJsonStringForm {
    // As the JSON library's dump() writes it: UTF-8 kept; '"', '\' and the control characters escaped (\b \f
    // \n \r \t, the others as \u00xx in lower case); text that is not UTF-8 goes through the library, which
    // replaces what it cannot read with U+FFFD.
    Library,
    // ASCII only, the eZavodo payloads' form: also "/" as "\/", and every character outside printable ASCII
    // (DEL included) as \uXXXX in upper case, a UTF-16 pair above U+FFFF; a byte that starts no valid UTF-8
    // sequence as \uFFFD.
    Ascii,
};

// Appends `text` as a quoted JSON string. Printable ASCII without a character to escape (the Base64 text of
// a file, most names) is copied whole.
void AppendJsonString(std::string& out, std::string_view text, TJsonStringForm form = TJsonStringForm::Library);

}  // namespace platform::text
