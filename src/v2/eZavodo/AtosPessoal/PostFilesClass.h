// The repository files of the records being posted on this thread, written into a post's body where the
// body names them. A document row holds, instead of its file's Base64 text, a short mark of the checked
// file; the body's writer puts the file's Base64 text in the mark's place, reading the file in pieces, so
// that a post holds its files once, in its body. A mark is known only on the thread that made it, until
// it is forgotten; the writer refuses a mark it does not know (a mark never leaves in a body).
#pragma once

#include <cstdint>
#include <string>

class TPostFiles {
public:
    // The mark of a file `ABytes` long (a name the repository check gave).
    static std::string Mark(const std::string& APath, uint64_t ABytes);
    // Whether the text has the form of a mark (known or not).
    static bool IsMark(const std::string& AText);
    // The length of the Base64 text of the file a known mark names; 0 for any other text.
    static size_t Base64Size(const std::string& AText);
    // Appends the Base64 text of the file a known mark names, in quotes; raises for a mark it does not
    // know and for a file that cannot be read whole at its checked length.
    static void WriteQuoted(const std::string& AMark, std::string& AOut);
    static void Forget(const std::string& AMark) noexcept;
};
