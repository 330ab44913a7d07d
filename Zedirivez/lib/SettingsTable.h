// The server's settings, each declared once in one table (ServerSettings, Zedirivez/Horse/ServerSettings.cpp,
// with the supplier registry's TolmSettings): its key in the server's section of "Vidazori.ini", a line of
// what it means, its default, the environment variable that wins over the file where it has one, its type and
// bounds, whether it is a secret, and the holder it fills. The reader is one loop over the table
// (ReadSettings), and so is the writer of the keys the desktop saves (Tserver::SaveInitialParams); the
// configured secrets are the table's secret entries. docs/settings.md lists the same keys with the same
// defaults and meanings, and a holder's own initial value is the entry's default (tests hold both).
//
// Reading one entry:
//   - a key that is missing takes the default (an entry whose Default is null leaves its holder as it is);
//   - a number (Integer, Megabytes, Seconds, Milliseconds) outside Min..Max is a setting the server does not
//     start with: the error names the file, the key, the value and the range; unless the setting's own rule
//     takes such a value (OutOfBounds), with a note that says what was used; text that is no number keeps the
//     default, with a note; a flag is any whole number (0 off, anything else on, with a note when it is not
//     1), other text the default;
//   - a text is taken as the file holds it (the file's reader trims it); BlankIsDefault makes a blank value the
//     default;
//   - a key written more than once keeps its first value, with a note that gives every line.
// Megabytes reach their holder as bytes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {
class TIniFile;
}

enum class TSettingType { Text, Flag, Integer, Megabytes, Seconds, Milliseconds };

// What a number outside Min..Max does. Bounds of our own stop the start (Stops). A setting whose product rule
// takes such a value takes it instead, with a note: below Min the default ("a value of 0 or less is ignored and
// the default kept") or Min itself (a floor: "at least"), above Max the start still stops; or, on either side,
// the default ("any other value").
enum class TOutOfBounds { Stops, BelowIsDefault, BelowIsMin, IsDefault };

// Where a value goes, and where it is read back: a text setting's holder takes the text, every other one the
// number (bytes for megabytes, 0 or 1 for a flag).
struct TSettingHolder {
    std::function<void(const std::string&)> Text;
    std::function<void(long long)> Number;
    std::function<std::string()> TextValue;
    std::function<long long()> NumberValue;
};
TSettingHolder Into(std::string& AHolder);
TSettingHolder Into(int& AHolder);
TSettingHolder Into(bool& AHolder);
TSettingHolder Into(size_t& AHolder);
TSettingHolder Into(long long& AHolder);
TSettingHolder IntoText(std::function<void(const std::string&)> ASet, std::function<std::string()> AGet);
TSettingHolder IntoNumber(std::function<void(long long)> ASet, std::function<long long()> AGet);

struct TSetting {
    const char* Key;
    // What the setting is, in one line: docs/settings.md's meaning column of the key begins with it.
    const char* Meaning = "";
    // The default as the file would hold it (also what docs/settings.md shows); null: the holder keeps its
    // value. DefaultOf, when set, gives it at the time of reading (a folder of this run).
    const char* Default = "";
    TSettingType Type = TSettingType::Text;
    long long Min = 0, Max = 0;  // numbers
    TOutOfBounds OutOfBounds = TOutOfBounds::Stops;
    const char* Env = nullptr;   // an environment variable that wins over the file when set and not empty
    bool Secret = false;
    TSettingHolder Holder;
    bool BlankIsDefault = false;
    const char* RangeName = nullptr;  // what the range's error calls its values ("portas")
    std::string (*DefaultOf)() = nullptr;
    // The keys the desktop writes back before a start (Tserver::SaveInitialParams): their place in that
    // order (0: not written); DevelopmentOnly ones only on a development machine.
    int SavePlace = 0;
    bool DevelopmentOnly = false;
};

// What reading the table found: the values it could not read (and the default it took instead), the first
// value out of its bounds (empty: none) and the values of the secret entries as read.
struct TSettingsReport {
    std::vector<std::string> Notes;
    std::string Error;
    std::vector<std::string> Secrets;
};

// Reads every entry of the table from the section into its holder.
TSettingsReport ReadSettings(const platform::TIniFile& AIni, const std::string& ASection,
                             const std::vector<TSetting>& ATable);
// Puts every entry of the table back at its default.
void SetDefaults(const std::vector<TSetting>& ATable);
// The entry's value now, from its holder, as the file holds it (megabytes in MB, a flag 0 or 1).
std::string SettingValue(const TSetting& ASetting);
