// The server's settings, each declared once in one table (ServerSettings): its key in the server's section of
// "Vidazori.ini", its default, the environment variable that wins over the file where it has one, its type and
// bounds, whether it is a secret, and the holder it fills. The reader is one loop over the table
// (ReadSettings); the configured secrets are the table's secret entries; docs/settings.md lists the same keys.
//
// Reading one entry:
//   - a key that is missing takes the default (an entry without a default leaves its holder as it is);
//   - a number (Integer, Megabytes, Seconds, Milliseconds) outside Min..Max is a setting the server does not
//     start with: the error names the file, the key, the value and the range; unless the setting's own rule
//     takes such a value (OutOfBounds), with a note that says what was used; text that is no number keeps the
//     default, with a note; a flag is any whole number (0 off, anything else on), other text the default;
//   - a text is taken as the file holds it (the file's reader trims it); BlankIsDefault makes a blank value the
//     default.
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

// Where a value goes: a text setting's holder takes the text, every other one the number (bytes for megabytes,
// 0 or 1 for a flag).
struct TSettingHolder {
    std::function<void(const std::string&)> Text;
    std::function<void(long long)> Number;
};
TSettingHolder Into(std::string& AHolder);
TSettingHolder Into(int& AHolder);
TSettingHolder Into(bool& AHolder);
TSettingHolder Into(size_t& AHolder);
TSettingHolder Into(long long& AHolder);
TSettingHolder IntoText(std::function<void(const std::string&)> ASet);
TSettingHolder IntoNumber(std::function<void(long long)> ASet);

struct TSetting {
    const char* Key;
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

// The server's table: every setting of the server and of its integrations (TolmSettings among them).
const std::vector<TSetting>& ServerSettings();
// The supplier registry's and the sanctions service's (TTolmConfig reads them again on its own).
const std::vector<TSetting>& TolmSettings();
