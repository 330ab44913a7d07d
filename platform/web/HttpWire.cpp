/*
 * Splits a complete HTTP/1.x request into its parts without copying it, and builds small pieces of
 * text for an answer. ParseHead fills a TRequestHead with views into the caller's buffer, so that
 * buffer must stay alive and unchanged while the head is used. Its headEnd marks where the body
 * starts, the offset DecodeChunked needs for a chunked one. The target stays encoded until
 * DecodeUrl is called on a part of it. The functions share no state, and a parser that returns
 * false may leave its output partly filled.
 */
#include "platform/web/HttpWire.h"

#include <strings.h>

#include <cstring>

namespace horse::wire {

namespace {

// The longest request line and header line (CRLF included) that the HTTP library takes; longer ones it
// refuses, and so they go to it.
constexpr size_t kMaxLine = 8192;

// The sizes are compared first because a view has no terminating NUL: strncasecmp then reads
// exactly n characters of it. `b` must be a C string.
bool Same(std::string_view a, const char* b) {
    const size_t n = std::strlen(b);
    return a.size() == n && ::strncasecmp(a.data(), b, n) == 0;
}

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view Trim(std::string_view v) {
    while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
    while (!v.empty() && IsBlank(v.back())) v.remove_suffix(1);
    return v;
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// `count` hex digits at `at`, or -1.
int HexAt(std::string_view s, size_t at, size_t count) {
    // Digits cut off by the end of the text count as no number, which also keeps s[at + i] within
    // the view.
    if (at + count > s.size()) return -1;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        const int d = HexDigit(s[at + i]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    return value;
}

// Writes one to three bytes, enough for the four hex digits DecodeUrl reads (at most 0xFFFF). For
// example 0x20AC becomes E2 82 AC: the top 4 bits, then 6, then 6.
void AppendUtf8(std::string& out, int code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0xD800 || (code >= 0xE000 && code < 0x10000)) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    // A surrogate stands for nothing.
}

// Whether a comma-separated header value names `token` (without regard to case).
bool NamesToken(std::string_view value, const char* token) {
    // `<=` lets the last item be checked even when it is empty; with no comma left, i becomes size
    // + 1 and the loop ends. "keep-alive, close" is tested as "keep-alive", then as "close" with
    // its leading blank trimmed.
    for (size_t i = 0; i <= value.size();) {
        size_t comma = value.find(',', i);
        if (comma == std::string_view::npos) comma = value.size();
        if (Same(Trim(value.substr(i, comma - i)), token)) return true;
        i = comma + 1;
    }
    return false;
}

// The end of the CRLF-ended line at `from` (the index of its CR), or npos when a line ends without CR or
// runs past `limit`.
size_t LineEnd(std::string_view s, size_t from, size_t limit) {
    const size_t lf = s.find('\n', from);
    // The first LF decides, so a lone LF inside a line fails the whole line. Testing lf == from
    // before s[lf - 1] avoids reading before the line, or before the buffer when from is 0. An
    // empty line "\r\n" is valid and returns `from` itself.
    if (lf == std::string_view::npos || lf >= limit || lf == from || s[lf - 1] != '\r') return std::string_view::npos;
    return lf - 1;
}

}  // namespace

bool MethodHasBody(std::string_view m) { return m == "POST" || m == "PUT" || m == "PATCH" || m == "DELETE"; }

bool ParseHead(std::string_view bytes, TRequestHead& head) {
    // Clears what an earlier request left: the flags below are only ever set, and the headers only
    // appended.
    head = TRequestHead();
    // The front left out the empty lines before the request line; the head ends at the first empty line.
    size_t end = bytes.find("\r\n\r\n");
    if (end == std::string_view::npos) return false;
    head.headEnd = end + 4;
    const size_t limit = end + 2;  // the head's last line break

    // Request line: method SP target SP version CRLF.
    const size_t lineEnd = LineEnd(bytes, 0, head.headEnd);
    // The limit counts the CR and LF, so the text of the line may have at most 8190 characters.
    if (lineEnd == std::string_view::npos || lineEnd + 2 > kMaxLine) return false;
    const std::string_view line = bytes.substr(0, lineEnd);
    if (line.find('\0') != std::string_view::npos) return false;  // the library reads the line as a C string
    const size_t sp1 = line.find(' ');
    const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    // Exactly two spaces are allowed; a missing first one leaves sp2 at npos too.
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return false;
    head.method = line.substr(0, sp1);
    head.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    const std::string_view m = head.method;
    if (!(m == "GET" || m == "HEAD" || m == "POST" || m == "PUT" || m == "DELETE" || m == "OPTIONS" || m == "PATCH"))
        return false;
    if (version == "HTTP/1.0") head.http10 = true;
    else if (version != "HTTP/1.1") return false;
    // Only targets starting with a slash pass, so "OPTIONS *" and absolute URLs are refused here.
    if (head.target.empty() || head.target.front() != '/' || head.target.find('\t') != std::string_view::npos)
        return false;
    // The HTTP library refuses a target of more than two parts between question marks.
    const size_t q = head.target.find('?');
    head.path = head.target.substr(0, q);
    if (q != std::string_view::npos) {
        head.query = head.target.substr(q + 1);
        int parts = 0;
        for (size_t i = 0; i <= head.query.size();) {
            size_t next = head.query.find('?', i);
            if (next == std::string_view::npos) next = head.query.size();
            if (next > i) ++parts;
            i = next + 1;
        }
        if (parts > 1) return false;
    }

    // Headers.
    for (size_t p = lineEnd + 2; p < limit;) {
        const size_t e = LineEnd(bytes, p, head.headEnd);
        if (e == std::string_view::npos || e + 2 - p > kMaxLine) return false;
        const std::string_view h = bytes.substr(p, e - p);
        p = e + 2;
        const size_t colon = h.find(':');
        // A leading blank would be a folded continuation of the previous header, and a blank
        // before the colon would blur the name; both are refused. The colon == 0 test must come
        // before h[colon - 1].
        if (colon == std::string_view::npos || colon == 0 || IsBlank(h.front()) || IsBlank(h[colon - 1])) return false;
        const std::string_view name = h.substr(0, colon);
        const std::string_view value = Trim(h.substr(colon + 1));
        if (Same(name, "Content-Length")) {
            size_t n = 0;
            // Nineteen digits always fit in a 64-bit size_t, so neither n nor the later sum with
            // headEnd wraps.
            if (value.empty() || value.size() > 19) return false;
            for (char ch : value) {
                if (ch < '0' || ch > '9') return false;
                n = n * 10 + static_cast<size_t>(ch - '0');
            }
            // A repeated Content-Length is accepted only when it gives the same number.
            if (head.hasLength && n != head.length) return false;
            head.hasLength = true;
            head.length = n;
        } else if (Same(name, "Transfer-Encoding")) {
            // The value must be "chunked" alone; a list such as "gzip, chunked" is refused.
            if (!Same(value, "chunked")) return false;
            head.chunked = true;
        } else if (Same(name, "Connection")) {
            head.closeAsked = head.closeAsked || NamesToken(value, "close");
            head.keepAliveAsked = head.keepAliveAsked || NamesToken(value, "keep-alive");
        } else if (Same(name, "Content-Type") && MethodHasBody(head.method) &&
                   value.size() >= 19 && ::strncasecmp(value.data(), "multipart/form-data", 19) == 0) {
            return false;  // the parts of a form: the HTTP library's parser
        }
        // Headers interpreted above, such as Connection, are listed here as well.
        if (!value.empty()) head.headers.emplace_back(name, value);
    }
    // A body with a stated length must already be in the buffer: a 40-byte head with length 10
    // needs 50 bytes. The extent of a chunked body is known only by walking its chunks, so
    // DecodeChunked checks that.
    if (!head.chunked && head.headEnd + (head.hasLength ? head.length : 0) > bytes.size()) return false;
    return true;
}

// Appends to `out` without clearing it, and on false the chunks decoded so far remain there. For
// "4\r\nWiki\r\n0\r\n\r\n" from 0, the data starts at 3, the next size line at 9, and the empty
// line at 12 ends the body.
bool DecodeChunked(std::string_view bytes, size_t from, std::string& out) {
    size_t p = from;
    for (;;) {
        const size_t e = LineEnd(bytes, p, bytes.size());
        if (e == std::string_view::npos) return false;
        std::string_view sizeText = bytes.substr(p, e - p);
        // Drops a chunk extension, the text after ';'.
        sizeText = Trim(sizeText.substr(0, sizeText.find(';')));
        // Fifteen hex digits are 60 bits, so p + size + 2 below cannot overflow a 64-bit size_t.
        if (sizeText.empty() || sizeText.size() > 15) return false;
        size_t size = 0;
        for (char ch : sizeText) {
            const int d = HexDigit(ch);
            if (d < 0) return false;
            size = size * 16 + static_cast<size_t>(d);
        }
        p = e + 2;
        if (size == 0) break;
        // The length test comes first, so the two bytes after the data are read only when they
        // exist.
        if (p + size + 2 > bytes.size() || bytes[p + size] != '\r' || bytes[p + size + 1] != '\n') return false;
        out.append(bytes.data() + p, size);
        p += size + 2;
    }
    // Trailers, up to the empty line; their values are not kept.
    for (;;) {
        const size_t e = LineEnd(bytes, p, bytes.size());
        if (e == std::string_view::npos) return false;
        if (e == p) return true;
        p = e + 2;
    }
}

// Decodes in a single pass, never rereading its output: "%2541" gives "%41". No escape yields more
// bytes than it occupies, so the reserved size suffices.
std::string DecodeUrl(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch == '%' && i + 1 < s.size()) {
            if (s[i + 1] == 'u') {
                const int code = HexAt(s, i + 2, 4);
                if (code >= 0) {
                    AppendUtf8(out, code);
                    // Together with the loop's own ++i this skips all six characters of "%uXXXX";
                    // the two-digit form below skips three.
                    i += 5;
                } else {
                    // Only the '%' is copied, and the characters after it are read afresh: "%u%41"
                    // becomes "%uA".
                    out += ch;
                }
            } else {
                const int code = HexAt(s, i + 1, 2);
                if (code >= 0) {
                    out += static_cast<char>(code);
                    i += 2;
                } else {
                    out += ch;
                }
            }
        } else if (plusIsSpace && ch == '+') {
            out += ' ';
        } else {
            out += ch;
        }
    }
    return out;
}

// A plain scan: find_first_of looks each character up in the set with a call of its own.
bool HasLineBreak(std::string_view text) {
    for (const char c : text)
        if (c == '\r' || c == '\n') return true;
    return false;
}

// Digits come out lowest first and are then written in reverse: 26 gives 'a', '1', written as
// "1a". The do-while makes size 0 print "0", the size line of the last chunk; the empty line that
// ends the body is not added.
void AppendChunkSize(std::string& out, size_t size) {
    char digits[20];
    size_t n = 0;
    do {
        digits[n++] = "0123456789abcdef"[size % 16];
        size /= 16;
    } while (size > 0);
    while (n > 0) out += digits[--n];
    out += "\r\n";
}

const char* StatusText(int status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocol";
        case 102: return "Processing";
        case 103: return "Early Hints";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 207: return "Multi-Status";
        case 208: return "Already Reported";
        case 226: return "IM Used";
        case 300: return "Multiple Choice";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 306: return "unused";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 425: return "Too Early";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        // 500 has no case of its own and gets its phrase here, as does a code missing above, such
        // as 299.
        default: return "Internal Server Error";
    }
}

}  // namespace horse::wire
