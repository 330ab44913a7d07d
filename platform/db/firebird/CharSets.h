// Text between UTF-8 and a connection's character set.
#pragma once

#include <string>

namespace platform::db::fb {

// The iconv name of the bytes that travel on a connection with this character set (ISO-8859-1 when it is
// empty or unknown).
std::string WireEncoding(const std::string& charSet);

// Converts text between encodings, exactly. Text sent to the database (from "UTF-8") never passes through
// transliteration: a character without an exact form in the connection's character set (a typographic
// apostrophe in ISO8859_1, say) could otherwise become a quote or a colon after the literal builders have
// done their work, and change what a statement says. Such text is refused with EDatabaseError. Text read
// from the database keeps a "?" in place of a byte that is not of its encoding.
std::string Convert(const std::string& text, const std::string& from, const std::string& to);

}  // namespace platform::db::fb
