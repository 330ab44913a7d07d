/*
 * Keeps an INI file as its list of text lines and answers reads by searching those lines anew each
 * time. The file is read once, on construction; lookups find the section line first and then the
 * key line below it. A write changes or inserts single lines and then saves the whole list, which
 * is how comments, blank lines and unknown text survive. The saved text goes to a temporary file
 * that is renamed over the real one.
 */
#include "platform/ini/IniFile.h"
#include "platform/text/TextUtil.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <stdexcept>

using platform::text::IsBlank;
using platform::text::SameText;
using platform::text::Trim;

namespace platform {

namespace {

// "[ Main ]" gives the name "Main" and "[]" an empty name. Pass null for name to test only whether
// a section begins here.
bool IsSectionLine(const std::string& line, std::string* name) {
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    if (name) *name = Trim(t.substr(1, t.size() - 2));
    return true;
}

// The key of a "key=value" line (not a comment), trimmed; false for any other line.
bool IsKeyLine(const std::string& line, std::string* key) {
    // Only the first "=" counts, so "a=b=c" has the key "a". The comment test runs on the trimmed
    // text, so an indented ";" or "#" is a comment too.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') return false;
    if (key) *key = Trim(line.substr(0, eq));
    return true;
}

// The whole trimmed text has to be a decimal number in int's range: "12x" fails because parsing
// stops before the end, and an overflow fails through ec. Use out only when the result is true,
// since "12x" has already stored 12 there.
bool ParseInt(const std::string& text, int& out) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    const char* b = t.data();
    const char* e = t.data() + t.size();
    // from_chars does not accept a leading "+", so it is skipped here.
    if (*b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) { Load(); }

void TIniFile::Load() {
    lines_.clear();
    std::ifstream in(fileName_, std::ios::binary);
    // A file that cannot be opened leaves no lines, so reads give their defaults.
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) {
        // Save ends lines with "\r\n"; a "\r" kept here would be doubled by the next save.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(line);
    }
}

std::string RealFileName(const std::string& fileName) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p(fileName);
    if (!fs::is_symlink(p, ec)) return fileName;
    // The links' targets as they are written, followed as far as they go (40, as the kernel does).
    for (int i = 0; i < 40 && fs::is_symlink(p, ec); ++i) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        // A relative target counts from the folder of its link: "/etc/app.ini" pointing to
        // "conf/app.ini" gives "/etc/conf/app.ini".
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return fs::absolute(p, ec).lexically_normal().string();
}

void TIniFile::Save() const {
    // The new text replaces the file in one rename, beside the file itself (not over a link to it).
    const std::string name = RealFileName();
    std::filesystem::path p(name);
    std::error_code ec;
    // The error code is not looked at here: without the folder, opening the temporary file below
    // fails and raises the error.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    // In the same folder as the file itself, so that the rename does not cross file systems, where
    // it would fail.
    std::string tmp = name + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("Não foi possível gravar o arquivo " + name);
        for (auto& l : lines_) out << l << "\r\n";
        if (!out) throw std::runtime_error("Não foi possível gravar o arquivo " + name);
    }
    std::filesystem::rename(tmp, p, ec);
    if (ec) throw std::runtime_error("Não foi possível gravar o arquivo " + name + ": " + ec.message());
}

long TIniFile::FindSection(const std::string& section) const {
    std::string name;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (IsSectionLine(lines_[i], &name) && SameText(name, section)) return static_cast<long>(i);
    return -1;
}

// sectionLine has to be a found section's index, so callers rule out -1 first. The search ends at
// the next section line, which keeps a key of the same name in a later section from matching.
long TIniFile::FindKey(long sectionLine, const std::string& key) const {
    std::string name;
    for (size_t i = static_cast<size_t>(sectionLine) + 1; i < lines_.size(); ++i) {
        if (IsSectionLine(lines_[i], nullptr)) break;
        if (IsKeyLine(lines_[i], &name) && SameText(name, key)) return static_cast<long>(i);
    }
    return -1;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    long s = FindSection(section);
    if (s < 0) return def;
    long k = FindKey(s, key);
    if (k < 0) return def;
    const std::string& l = lines_[static_cast<size_t>(k)];
    // The value is everything after the first "=", trimmed: "a = b=c" reads as "b=c". A ";" within
    // it stays part of the value.
    return Trim(l.substr(l.find('=') + 1));
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    int v = 0;
    // A missing key reads as "", which ParseInt rejects, so missing and malformed values both end
    // in def.
    return ParseInt(ReadString(section, key, ""), v) ? v : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    int v = 0;
    // "2" and "-1" read as true and "0" as false, while a word such as "true" is no integer and
    // gives def.
    return ParseInt(ReadString(section, key, ""), v) ? v != 0 : def;
}

bool TIniFile::TryReadInteger(const std::string& section, const std::string& key, int& out) const {
    return ValueExists(section, key) && ParseInt(ReadString(section, key, ""), out);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    long s = FindSection(section);
    return s >= 0 && FindKey(s, key) >= 0;
}

bool TIniFile::SectionExists(const std::string& section) const { return FindSection(section) >= 0; }

// Lists the keys of the first section of that name only, in file order; a key written twice
// appears twice.
std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    long s = FindSection(section);
    if (s < 0) return keys;
    std::string name;
    for (size_t i = static_cast<size_t>(s) + 1; i < lines_.size(); ++i) {
        if (IsSectionLine(lines_[i], nullptr)) break;
        if (IsKeyLine(lines_[i], &name)) keys.push_back(name);
    }
    return keys;
}

std::vector<TIniLine> TIniFile::SectionLines(const std::string& section) const {
    std::vector<TIniLine> out;
    std::string name;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (IsSectionLine(lines_[i], &name) && SameText(name, section)) out.push_back({i + 1, lines_[i]});
    return out;
}

std::vector<TIniLine> TIniFile::KeyLines(const std::string& section, const std::string& key) const {
    std::vector<TIniLine> out;
    std::string name;
    bool inSection = false;
    // Each section line switches inSection on or off, so repeated sections of the same name are
    // all covered, unlike in FindKey. name holds a section or a key, depending on the line.
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (IsSectionLine(lines_[i], &name)) inSection = SameText(name, section);
        else if (inSection && IsKeyLine(lines_[i], &name) && SameText(name, key)) out.push_back({i + 1, lines_[i]});
    }
    return out;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    long s = FindSection(section);
    if (s < 0) {
        // Sets a new section off from the text before it with one blank line, unless one is
        // already there.
        if (!lines_.empty() && !IsBlank(lines_.back())) lines_.push_back("");
        lines_.push_back("[" + section + "]");
        lines_.push_back(key + "=" + value);
    } else if (long k = FindKey(s, key); k >= 0) {
        // The whole line is replaced, so any spacing around the old "=" goes with it.
        lines_[static_cast<size_t>(k)] = key + "=" + value;
    } else {
        // After the section's last key line, before any blank lines that end it.
        size_t end = static_cast<size_t>(s) + 1;
        while (end < lines_.size() && !IsSectionLine(lines_[end], nullptr)) ++end;
        // With "[A]", "x=1", "" and "[B]" at 0 to 3, end is 3 and at steps back to 2, so the new
        // key lands right below "x=1". The lower bound keeps it beneath the section's own line.
        size_t at = end;
        while (at > static_cast<size_t>(s) + 1 && IsBlank(lines_[at - 1])) --at;
        lines_.insert(lines_.begin() + static_cast<long>(at), key + "=" + value);
    }
    Save();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

// Removes only the first line of the key; a second one in the section is the one read from then
// on. When nothing is found the file is not written.
void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    long s = FindSection(section);
    if (s < 0) return;
    long k = FindKey(s, key);
    if (k < 0) return;
    lines_.erase(lines_.begin() + k);
    Save();
}

}  // namespace platform
