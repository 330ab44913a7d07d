// Text conversions at the program's edges: UTF-8 inside the program, code points for character-wise
// work, ISO-8859-1 towards the database, Base64 and Base64url for tokens and bodies.
#pragma once

#include <string>

class TTextCodec {
public:
    // Invalid UTF-8 bytes are taken as ISO-8859-1 characters, so no text is lost.
    static std::u32string Utf8ToCodePoints(const std::string& text);
    static std::string CodePointsToUtf8(const std::u32string& cps);
    static std::string Latin1ToUtf8(const std::string& text);
    // Characters outside ISO-8859-1 become "?".
    static std::string Utf8ToLatin1(const std::string& text);
    // Number of characters (code points) of a UTF-8 text.
    static size_t Length(const std::string& text);

    static std::string EncodeBase64(const std::string& bytes);
    // The standard Base64 of `size` bytes appended to `out` (padded); pieces of a multiple of 3 bytes join
    // into the Base64 of the whole.
    static void AppendBase64(const char* bytes, size_t size, std::string& out);
    // Standard alphabet; blanks and line breaks are skipped, padding optional. Throws std::runtime_error
    // on characters outside the alphabet.
    static std::string DecodeBase64(const std::string& text);
    // URL-safe alphabet of RFC 4648 ("-" and "_"), padding optional.
    static std::string DecodeBase64Url(const std::string& text);
    static std::string EncodeBase64Url(const std::string& bytes);
};
