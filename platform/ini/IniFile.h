// INI files in the form the product's tools write: "[section]" lines and "key=value" lines, section and
// key names compared without regard to case.
//
// A missing file, section or key reads as the default. Integers are decimal text; Booleans are written
// as "1" and "0" and read as true for any non-zero integer, the default for text that is not an integer.
// Writes keep every other section, key, comment and blank line of the file and save at once; the file and
// its folder are created when first written; a file reached through a link is written where the link points,
// and the link stays. A failure to write raises std::runtime_error.
//
// A section or a key written more than once reads as its first: the first "[section]" line of the name, and
// in it the first line of the key.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The file behind a name: where the name is a link (or a chain of links), the file it points to (the last
// link's target, made absolute), whether that file exists or not; otherwise the name as given. What an administrator edits,
// and what messages about a settings file name.
std::string RealFileName(const std::string& fileName);

// One line of the file: its number (from 1) and its text.
struct TIniLine {
    size_t Number;
    std::string Text;
};

class TIniFile {
public:
    explicit TIniFile(std::string fileName);

    const std::string& FileName() const { return fileName_; }
    // The file behind the name (platform::RealFileName).
    std::string RealFileName() const { return platform::RealFileName(fileName_); }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    // True, with the value in `out`, when the key is there and holds an integer (the text ReadInteger and
    // ReadBool take); false when it is missing or holds anything else.
    bool TryReadInteger(const std::string& section, const std::string& key, int& out) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    bool SectionExists(const std::string& section) const;
    std::vector<std::string> ReadSection(const std::string& section) const;
    // Every "[section]" line of the name, and every line of the key in the sections of that name, in the
    // file's order: the first is the one read.
    std::vector<TIniLine> SectionLines(const std::string& section) const;
    std::vector<TIniLine> KeyLines(const std::string& section, const std::string& key) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void DeleteKey(const std::string& section, const std::string& key);

private:
    void Load();
    void Save() const;
    // Index of the "[section]" line, or -1.
    long FindSection(const std::string& section) const;
    // Index of the key line within the section starting at sectionLine, or -1.
    long FindKey(long sectionLine, const std::string& key) const;

    std::string fileName_;
    std::vector<std::string> lines_;
};

}  // namespace platform
