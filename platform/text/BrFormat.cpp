/*
 * Converts dates and numbers to and from text without using the C locale. A TDateTime is a double
 * that counts days from 30/12/1899 with the time of day as the fraction; encoding goes through
 * DaysFromCivil, decoding through whole milliseconds and CivilFromDays. The date writers take
 * their fields from DecodeDateTime, and the Try functions return false on bad input instead of
 * throwing. Numbers are written in two ways: with a fixed count of decimals, or by a pattern whose
 * sections serve positive, negative and zero values.
 */
#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <vector>

using platform::text::Trim;

namespace {

constexpr double kUnixEpoch = 25569.0;  // 01/01/1970 as a TDateTime
constexpr double kMsPerDay = 86400000.0;

// Days since 01/01/1970 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so that the leap day is its last day and does not shift the
    // months before it. Years are then grouped into eras of 400, each 146097 days long.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 gives the days before the month: 0, 31, 61, 92.
    // The -3 wraps in unsigned arithmetic and still lands on the right month.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 01/01/1970 the year is 1969 in era 4, doy is 306 and doe 135080; 4 * 146097 + 135080 is
    // 719468, so the result is 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based year. For z = 0 it finds era 4, doe
// 135080, yoe 369, doy 306 and mp 10, which is 1 January; the year goes from 1969 to 1970 at the
// end because January and February belong to the next civil year.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// The number with at least `width` digits, zeros in front ("%0*d").
std::string Pad(int v, int width) {
    char buf[16];
    if (v < 0) {
        std::snprintf(buf, sizeof buf, "%0*d", width, v);
        return buf;
    }
    char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    const int digits = static_cast<int>(end - buf);
    if (digits >= width) return std::string(buf, end);
    std::string out(static_cast<size_t>(width - digits), '0');
    out.append(buf, end);
    return out;
}

// Two digits of 0..99 at `p`.
void PutTwo(char* p, int v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
}

// Reads up to maxDigits digits at i and leaves i on the first character not taken, which is where
// the callers look for the separator. Without a digit it returns false and leaves out as it was.
// The callers' limits, 9 at most, keep v within an int.
bool ReadInt(const std::string& s, size_t& i, size_t maxDigits, int& out) {
    size_t start = i;
    int v = 0;
    while (i < s.size() && i - start < maxDigits && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
    if (i == start) return false;
    out = v;
    return true;
}

// A whole number with an optional sign; blanks around are ignored.
template <typename TInt>
bool TryStrToInteger(const std::string& raw, TInt& out) {
    std::string t = Trim(raw);
    if (t.empty()) return false;
    const char* b = t.data();
    // from_chars takes no "+", so one is skipped, but not before "-": "+-5" must stay invalid.
    if (*b == '+' && t.size() > 1 && t[1] != '-') ++b;
    auto [p, ec] = std::from_chars(b, t.data() + t.size(), out);
    // The whole text must be used, so "12a" is refused, and a number too large for TInt fails
    // through ec.
    return ec == std::errc() && p == t.data() + t.size();
}

// m must be 1 to 12, as it indexes the table; the parsers test it first. February gains a day in
// years such as 2024 and 2000, not in 1900.
int DaysInMonth(int y, int m) {
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return mdays[m - 1] + ((m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) ? 1 : 0);
}

}  // namespace

TDateTime TBrFormat::Now() {
    using namespace std::chrono;
    auto now = system_clock::now();
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, static_cast<int>(ms % 1000));
}

// Plain arithmetic without range checks on the time: a msec of 1000 just carries into the next
// second. 01/01/1970 12:00 gives 25569.5.
TDateTime TBrFormat::EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    double days = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) + kUnixEpoch;
    double frac = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMsPerDay;
    return days + frac;
}

void TBrFormat::DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                               int& second, int& msec) {
    // Values outside 01/01/0001 .. 31/12/9999 (and NaN) are read as the nearest end of that range: a number
    // that a client sent as a date may be any size, and milliseconds beyond it do not fit in 64 bits.
    constexpr double kFirstDay = -693593.0, kLastMoment = 2958465.0 + 86399999.0 / kMsPerDay;
    // Written as a negation because a comparison with NaN is false, so NaN also becomes the first
    // day.
    if (!(value >= kFirstDay)) value = kFirstDay;
    if (value > kLastMoment) value = kLastMoment;
    // Work in whole milliseconds so that 23:59:59.9995 does not round into a wrong day.
    int64_t totalMs = static_cast<int64_t>(std::llround((value - kUnixEpoch) * kMsPerDay));
    // Rounds down before 1970 too: totalMs = -1 gives day -1 and msOfDay 86399999, which is
    // 23:59:59.999 on 31/12/1969.
    int64_t days = totalMs >= 0 ? totalMs / 86400000 : -((-totalMs + 86399999) / 86400000);
    int64_t msOfDay = totalMs - days * 86400000;
    CivilFromDays(days, year, month, day);
    hour = static_cast<int>(msOfDay / 3600000);
    minute = static_cast<int>(msOfDay / 60000 % 60);
    second = static_cast<int>(msOfDay / 1000 % 60);
    msec = static_cast<int>(msOfDay % 1000);
}

int64_t TBrFormat::DateTimeToUnix(TDateTime value) {
    // The added microsecond makes up for a value that the double holds slightly below a whole
    // second, which floor would otherwise turn into the second before.
    return static_cast<int64_t>(std::floor((value - kUnixEpoch) * 86400.0 + 1e-6));
}

TDateTime TBrFormat::UnixToDateTime(int64_t seconds) { return kUnixEpoch + static_cast<double>(seconds) / 86400.0; }

TDateTime TBrFormat::LocalToUTC(TDateTime local) {
    int y, m, d, h, n, s, z;
    DecodeDateTime(local, y, m, d, h, n, s, z);
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = n;
    t.tm_sec = s;
    t.tm_isdst = -1;
    std::time_t secs = mktime(&t);
    // mktime works in whole seconds, so the milliseconds are added back here.
    return UnixToDateTime(secs) + z / kMsPerDay;
}

TDateTime TBrFormat::UTCToLocal(TDateTime utc) {
    int64_t secs = DateTimeToUnix(utc);
    // The part below a second is carried separately around localtime_r; if it rounds to 1000,
    // EncodeDateTime carries it over.
    double msPart = (utc - UnixToDateTime(secs)) * kMsPerDay;
    std::time_t tt = static_cast<std::time_t>(secs);
    std::tm local{};
    localtime_r(&tt, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, static_cast<int>(std::lround(msPart)));
}

std::string TBrFormat::FormatDateTime(const std::string& pattern, TDateTime value) {
    int y, m, d, h, n, s, z;
    DecodeDateTime(value, y, m, d, h, n, s, z);
    std::string out;
    bool lastWasHour = false;
    size_t i = 0;
    auto count = [&](char c) {
        size_t k = i;
        while (k < pattern.size() && (pattern[k] | 0x20) == c) ++k;
        return k - i;
    };
    while (i < pattern.size()) {
        char c = pattern[i];
        char lc = static_cast<char>(c | 0x20);
        if (c == '"' || c == '\'') {
            size_t e = pattern.find(c, i + 1);
            if (e == std::string::npos) e = pattern.size();
            out += pattern.substr(i + 1, e - i - 1);
            i = e + 1;
            continue;
        }
        size_t k = (lc >= 'a' && lc <= 'z') ? count(lc) : 1;
        switch (lc) {
            case 'd': out += k >= 2 ? Pad(d, 2) : std::to_string(d); lastWasHour = false; break;
            case 'm':
                // After an hour "m" means minutes: in "dd/mm/yyyy hh:mm" the first is the month
                // and the second the minutes. Separators and quoted text leave lastWasHour alone,
                // so the ":" between does not break this; the other date letters reset it.
                if (lastWasHour) out += k >= 2 ? Pad(n, 2) : std::to_string(n);
                else out += k >= 2 ? Pad(m, 2) : std::to_string(m);
                lastWasHour = false;
                break;
            // One or two letters give the last two digits of the year (2024 as 24), three or more
            // all four.
            case 'y': out += k >= 3 ? Pad(y, 4) : Pad(y % 100, 2); lastWasHour = false; break;
            case 'h': out += k >= 2 ? Pad(h, 2) : std::to_string(h); lastWasHour = true; break;
            case 'n': out += k >= 2 ? Pad(n, 2) : std::to_string(n); lastWasHour = false; break;
            case 's': out += k >= 2 ? Pad(s, 2) : std::to_string(s); lastWasHour = false; break;
            case 'z': out += k >= 3 ? Pad(z, 3) : std::to_string(z); lastWasHour = false; break;
            default:
                out.append(pattern, i, k);
                break;
        }
        i += k;
    }
    return out;
}

// FormatDateTime("dd/mm/yyyy") without reading the pattern: lists write it for every date they hold.
std::string TBrFormat::DateToStr(TDateTime value) {
    int y, m, d, h, n, s, z;
    DecodeDateTime(value, y, m, d, h, n, s, z);
    char text[10];
    PutTwo(text, d);
    text[2] = DateSeparator;
    PutTwo(text + 3, m);
    text[5] = DateSeparator;
    PutTwo(text + 6, y / 100);  // years 1 to 9999 (DecodeDateTime keeps them so)
    PutTwo(text + 8, y % 100);
    return std::string(text, sizeof text);
}
std::string TBrFormat::TimeToStr(TDateTime value) { return FormatDateTime("hh:nn:ss", value); }
std::string TBrFormat::DateTimeToStr(TDateTime value) {
    int y, m, d, h, n, s, z;
    DecodeDateTime(value, y, m, d, h, n, s, z);
    if (h == 0 && n == 0 && s == 0 && z == 0) return DateToStr(value);
    return FormatDateTime("dd/mm/yyyy hh:nn:ss", value);
}

bool TBrFormat::TryStrToTime(const std::string& raw, TDateTime& out) {
    std::string t = Trim(raw);
    size_t i = 0;
    int h = 0, n = 0, s = 0, z = 0;
    if (!ReadInt(t, i, 2, h)) return false;
    if (i >= t.size() || t[i] != ':') return false;
    ++i;
    if (!ReadInt(t, i, 2, n)) return false;
    if (i < t.size() && t[i] == ':') {
        ++i;
        if (!ReadInt(t, i, 2, s)) return false;
        if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
            ++i;
            if (!ReadInt(t, i, 3, z)) return false;
        }
    }
    if (i != t.size() || h > 23 || n > 59 || s > 59) return false;
    out = (((h * 60.0 + n) * 60.0 + s) * 1000.0 + z) / kMsPerDay;
    return true;
}

bool TBrFormat::TryStrToDateTime(const std::string& raw, TDateTime& out) {
    std::string t = Trim(raw);
    size_t i = 0;
    int d = 0, m = 0, y = 0;
    if (!ReadInt(t, i, 2, d) || i >= t.size() || t[i] != '/') return false;
    ++i;
    if (!ReadInt(t, i, 2, m) || i >= t.size() || t[i] != '/') return false;
    ++i;
    size_t ys = i;
    if (!ReadInt(t, i, 4, y)) return false;
    // A year of one or two digits is counted from 2000, so 5/3/24 is in 2024; three digits are
    // kept as written.
    if (i - ys <= 2) y += 2000;
    if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    TDateTime date = EncodeDateTime(y, m, d);
    if (i == t.size()) {
        out = date;
        return true;
    }
    if (t[i] != ' ') return false;
    TDateTime time = 0;
    if (!TryStrToTime(t.substr(i + 1), time)) return false;
    out = date + time;
    return true;
}

bool TBrFormat::TryISO8601ToDate(const std::string& raw, TDateTime& out, bool& hadZone) {
    std::string t = Trim(raw);
    hadZone = false;
    size_t i = 0;
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
    if (!ReadInt(t, i, 4, y) || i != 4 || i >= t.size() || t[i] != '-') return false;
    ++i;
    if (!ReadInt(t, i, 2, m) || i >= t.size() || t[i] != '-') return false;
    ++i;
    if (!ReadInt(t, i, 2, d)) return false;
    if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    if (i < t.size() && (t[i] == 'T' || t[i] == 't' || t[i] == ' ')) {
        ++i;
        if (!ReadInt(t, i, 2, h) || i >= t.size() || t[i] != ':') return false;
        ++i;
        if (!ReadInt(t, i, 2, n)) return false;
        if (i < t.size() && t[i] == ':') {
            ++i;
            if (!ReadInt(t, i, 2, s)) return false;
            if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
                ++i;
                size_t fs = i;
                int frac = 0;
                if (!ReadInt(t, i, 9, frac)) return false;
                size_t digits = i - fs;
                // The digits are scaled by how many there are: .5 is 500 ms and .1234567 is 123
                // ms.
                double f = frac / std::pow(10.0, static_cast<double>(digits));
                z = static_cast<int>(std::lround(f * 1000.0));
                // Keeps .9996, which rounds to 1000, within its own second.
                if (z > 999) z = 999;
            }
        }
    }
    if (h > 23 || n > 59 || s > 59) return false;
    TDateTime value = EncodeDateTime(y, m, d, h, n, s, z);
    if (i < t.size()) {
        if (t[i] == 'Z' || t[i] == 'z') {
            hadZone = true;
            ++i;
        } else if (t[i] == '+' || t[i] == '-') {
            int sign = t[i] == '-' ? -1 : 1;
            ++i;
            int oh = 0, om = 0;
            if (!ReadInt(t, i, 2, oh)) return false;
            if (i < t.size() && t[i] == ':') ++i;
            // The minutes may be missing: -03, -0300 and -03:00 are read alike.
            ReadInt(t, i, 2, om);
            // Subtracting the offset gives UTC: 12:00-03:00 has sign -1 and adds 180 / 1440 =
            // 0.125 days, so 15:00.
            value -= sign * (oh * 60.0 + om) / 1440.0;
            hadZone = true;
        }
    }
    if (i != t.size()) return false;
    // Without a zone the value is the time as written, and hadZone tells the caller which case it
    // has.
    out = value;
    return true;
}

std::string TBrFormat::DateToISO8601(TDateTime value, bool utc) {
    return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss.zzz", value) + (utc ? "Z" : "");
}

std::string TBrFormat::FloatToStr(double value) {
    if (std::isnan(value) || std::isinf(value)) return "0";
    char buf[64];
    // 15 significant digits hide the noise of binary fractions: 0.1 + 0.2 comes out as 0.3. Large
    // values switch to an exponent, 1e15 as 1e+15.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, res.ptr);
    for (auto& c : s)
        if (c == '.') c = DecimalSeparator;
    return s;
}

std::string TBrFormat::FormatFloat(double value, int decimals, bool thousands) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
    std::string s(buf, res.ptr);
    std::string sign;
    if (!s.empty() && s[0] == '-') {
        sign = "-";
        s.erase(0, 1);
    }
    size_t dot = s.find('.');
    std::string ip = dot == std::string::npos ? s : s.substr(0, dot);
    std::string fp = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (thousands) {
        std::string g;
        int cnt = 0;
        for (size_t k = ip.size(); k-- > 0;) {
            g.insert(g.begin(), ip[k]);
            if (++cnt % 3 == 0 && k > 0) g.insert(g.begin(), ThousandSeparator);
        }
        ip = g;
    }
    return sign + ip + (fp.empty() ? "" : std::string(1, DecimalSeparator) + fp);
}

// Rewrites the text in the form from_chars reads, with "." as the decimal mark, then parses it.
// Anything but digits, one decimal separator, signs and an exponent is refused.
bool TBrFormat::TryStrToFloat(const std::string& raw, double& out) {
    std::string t = Trim(raw);
    if (t.empty()) return false;
    std::string c;
    bool sawDecimal = false, sawDigit = false;
    for (size_t i = 0; i < t.size(); ++i) {
        char ch = t[i];
        if (ch >= '0' && ch <= '9') {
            c += ch;
            sawDigit = true;
        } else if (ch == DecimalSeparator && !sawDecimal) {
            c += '.';
            sawDecimal = true;
        } else if ((ch == '+' || ch == '-') && (i == 0 || t[i - 1] == 'e' || t[i - 1] == 'E')) {
            c += ch;
        } else if ((ch == 'e' || ch == 'E') && sawDigit) {
            c += 'e';
        } else {
            return false;
        }
    }
    if (!sawDigit) return false;
    const char* b = c.data();
    if (*b == '+') ++b;
    auto [p, ec] = std::from_chars(b, c.data() + c.size(), out);
    // Refuses what from_chars leaves over, such as the "e" of "1e".
    return ec == std::errc() && p == c.data() + c.size();
}

bool TBrFormat::TryStrToInt(const std::string& raw, int& out) { return TryStrToInteger(raw, out); }

bool TBrFormat::TryStrToInt64(const std::string& raw, int64_t& out) { return TryStrToInteger(raw, out); }

int TBrFormat::StrToInt(const std::string& text) {
    int value = 0;
    if (!TryStrToInt(text, value)) throw std::runtime_error("'" + text + "' is not a valid integer value");
    return value;
}

std::string TBrFormat::CurrToStr(double value) {
    if (value < 0) return "R$ -" + FormatFloat(-value, 2, true);
    return "R$" + FormatFloat(value, 2, true);
}

namespace {

// One section of a number pattern.
struct TNumberPattern {
    std::string prefix, suffix;
    int intMin = 0;   // integer digits always written
    int fracMin = 0;  // decimals always written
    int fracMax = 0;  // decimals written at most
    bool thousands = false;
    bool hasDigits = false;
};

// Splits at ";" outside quotes and leaves the quotes in, as ParsePattern needs them to tell
// literals from placeholders. There is always at least one section, so sections[0] exists even for
// an empty pattern.
std::vector<std::string> PatternSections(const std::string& pattern) {
    std::vector<std::string> out(1);
    char quote = 0;
    for (char c : pattern) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

// Reads one section into counts and literals: "#,##0.00" gives intMin 1, fracMin 2, fracMax 2 and
// thousands, and "0.0##" gives fracMin 1 and fracMax 3. Text before the first placeholder goes to
// the prefix, text after it to the suffix.
TNumberPattern ParsePattern(const std::string& section) {
    TNumberPattern p;
    bool decimal = false, zeroSeen = false;
    int fracPos = 0;
    for (size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        std::string& literal = p.hasDigits ? p.suffix : p.prefix;
        if (c == '"' || c == '\'') {
            const size_t end = section.find(c, i + 1);
            literal += section.substr(i + 1, (end == std::string::npos ? section.size() : end) - i - 1);
            i = end == std::string::npos ? section.size() : end;
        } else if (c == '0' || c == '#') {
            p.hasDigits = true;
            if (!decimal) {
                zeroSeen = zeroSeen || c == '0';
                // From the first 0 on each integer place counts, "#" too: "#0#" writes at least
                // two digits.
                if (zeroSeen) ++p.intMin;
            } else {
                ++fracPos;
                if (c == '0') p.fracMin = fracPos;
                p.fracMax = fracPos;
            }
        } else if (c == '.' && !decimal) {
            decimal = true;
        } else if (c == ',') {
            if (!decimal) p.thousands = true;
        } else {
            literal += c;
        }
    }
    return p;
}

// The digits of |value| rounded to `decimals` places, halves away from zero, on its 15 significant digits.
void RoundedDigits(double value, int decimals, std::string& ip, std::string& fp) {
    char buf[64];
    // One digit before the point and 14 after make 15, and rounding works on this text instead of
    // the binary value: 2.675, stored slightly lower, reads 2.67500000000000 and gives 2.68 at two
    // decimals.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string sci(buf, res.ptr);
    const size_t e = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    const int exp = std::stoi(sci.substr(e + 1));
    if (exp >= 0) {
        if (static_cast<int>(digits.size()) < exp + 1) digits.append(static_cast<size_t>(exp + 1) - digits.size(), '0');
        ip = digits.substr(0, static_cast<size_t>(exp + 1));
        fp = digits.substr(static_cast<size_t>(exp + 1));
    } else {
        ip = "0";
        // An exponent of -2, as in 0.05, puts one zero between the point and the digits.
        fp = std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    }
    if (static_cast<int>(fp.size()) > decimals) {
        const bool up = fp[static_cast<size_t>(decimals)] >= '5';
        fp.resize(static_cast<size_t>(decimals));
        if (up) {
            std::string all = ip + fp;
            int k = static_cast<int>(all.size()) - 1;
            // Carries over the nines: 9.996 at two decimals is cut to 999 and becomes 000, then
            // gets a 1 in front, and is split again into 10 and 00.
            for (; k >= 0 && all[static_cast<size_t>(k)] == '9'; --k) all[static_cast<size_t>(k)] = '0';
            if (k >= 0) ++all[static_cast<size_t>(k)];
            else all.insert(all.begin(), '1');
            ip = all.substr(0, all.size() - fp.size());
            fp = all.substr(all.size() - fp.size());
        }
    }
    fp.append(static_cast<size_t>(decimals) - fp.size(), '0');
    const size_t first = ip.find_first_not_of('0');
    ip = first == std::string::npos ? "0" : ip.substr(first);
}

}  // namespace

std::string TBrFormat::FormatFloat(const std::string& pattern, double value) {
    if (!std::isfinite(value)) value = 0;
    const std::vector<std::string> sections = PatternSections(pattern);
    bool minus = false;
    TNumberPattern p = ParsePattern(sections[0]);
    // A negative value with a section of its own gets no minus, as that section writes its own
    // sign; without one, or with an empty one, the first section is used with a minus.
    if (value < 0 && sections.size() > 1 && !sections[1].empty()) p = ParsePattern(sections[1]);
    else if (value == 0 && sections.size() > 2 && !sections[2].empty()) p = ParsePattern(sections[2]);
    else minus = value < 0;
    if (!p.hasDigits) return p.prefix + p.suffix;

    std::string ip, fp;
    RoundedDigits(value, p.fracMax, ip, fp);
    // Tested after rounding, so -0.001 with "0.00" gets no minus.
    const bool zero = ip.find_first_not_of('0') == std::string::npos && fp.find_first_not_of('0') == std::string::npos;
    while (static_cast<int>(fp.size()) > p.fracMin && fp.back() == '0') fp.pop_back();
    // With "#.00", 0.5 is written without a digit before the separator.
    if (ip == "0" && p.intMin == 0) ip.clear();
    if (static_cast<int>(ip.size()) < p.intMin) ip.insert(0, static_cast<size_t>(p.intMin) - ip.size(), '0');
    if (p.thousands) {
        std::string grouped;
        for (size_t k = 0; k < ip.size(); ++k) {
            // Grouping follows the zero padding, so 5 with "0,000" is 0005 first and then gets a
            // separator after the first 0.
            if (k > 0 && (ip.size() - k) % 3 == 0) grouped += ThousandSeparator;
            grouped += ip[k];
        }
        ip = grouped;
    }
    std::string number = ip;
    if (!fp.empty()) number += DecimalSeparator + fp;
    return (minus && !zero ? "-" : "") + p.prefix + number + p.suffix;
}
