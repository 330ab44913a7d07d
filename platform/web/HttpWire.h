// The HTTP/1.1 text of one request and one answer: a complete request that the front framed, taken apart
// where it lies, and the pieces an answer is written with.
//
// ParseHead accepts only a well-formed, ordinary request: the request line of a known method, a target of
// the origin form, HTTP/1.0 or 1.1, every line ended by CRLF, headers "Name: value". Anything else (and
// multipart bodies, whose parts the full HTTP parser takes apart) is refused, and the caller hands the
// request to that parser, which answers it as it always has.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace horse::wire {

struct TRequestHead {
    std::string_view method;
    std::string_view target;   // as sent: path, then '?' and the query
    std::string_view path;     // the target before its first '?' (not decoded)
    std::string_view query;    // the target after its first '?'
    bool http10 = false;
    // Header names and values (values trimmed, not decoded), in the order sent; headers with an empty
    // value are left out.
    std::vector<std::pair<std::string_view, std::string_view>> headers;
    size_t headEnd = 0;        // bytes of the head, its empty line included
    bool hasLength = false;
    size_t length = 0;         // Content-Length
    bool chunked = false;      // Transfer-Encoding: chunked
    bool closeAsked = false;   // a Connection header names "close"
    bool keepAliveAsked = false;  // a Connection header names "keep-alive"
};

// Parses the head of a whole request; false when the request is not one of the ordinary form.
bool ParseHead(std::string_view bytes, TRequestHead& head);

// Whether a request of this method carries a body for the route (POST, PUT, PATCH, DELETE).
bool MethodHasBody(std::string_view method);

// Decodes a chunked body beginning at `from` (chunk size lines, data, trailers) into `out`; false when its
// framing is not strictly CRLF-ended chunks.
bool DecodeChunked(std::string_view bytes, size_t from, std::string& out);

// Percent-decoding as the HTTP library does it: "%XX" and "%uXXXX" (as UTF-8); anything else stays; '+' is
// a space when `plusIsSpace`.
std::string DecodeUrl(std::string_view text, bool plusIsSpace);

// The reason phrase of a status ("Internal Server Error" for one without its own).
const char* StatusText(int status);

// Whether a text holds a CR or LF (such a header would end the head early).
bool HasLineBreak(std::string_view text);

// Appends a chunk size line ("1a2f\r\n").
void AppendChunkSize(std::string& out, size_t size);

}  // namespace horse::wire
