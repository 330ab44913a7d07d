// The server's general-purpose middlewares, written on the web layer: the exception handler, request-body
// decompression, CORS, response compression, the JSON body parser and writer, and octet streams.
#pragma once

#include "platform/web/HorseTypes.h"

#include <cstddef>
#include <functional>
#include <string>

namespace horse {

// Lets the web layer's interrupt pass; any other exception goes to the interceptor, which answers.
using TExceptionInterceptor = std::function<void(const std::exception& E, THorseRequest& Req, THorseResponse& Res)>;
THorseCallback HandleException(TExceptionInterceptor interceptor);

// Inflates bodies sent with "Content-Encoding" gzip, x-gzip or deflate, up to maxBytes after inflating.
// Too large: 413; another encoding: 415; a body that does not inflate: 400; each with a plain text, and
// the chain stops.
THorseCallback HorseDecompression(size_t maxBytes);

struct TCORSSettings {
    std::string AllowedOrigin = "*";  // "*" or a list of origins separated by ","
    std::string AllowedCredentials = "true";
    std::string AllowedHeaders = "*";
    std::string AllowedMethods = "*";
    std::string ExposedHeaders = "*";
};
// Adds the CORS headers to every answer; answers OPTIONS 204 at once and stops the chain.
THorseCallback HorseCORS(TCORSSettings settings);

// Compresses textual answers longer than threshold bytes, at the highest level, when the client accepts
// gzip or deflate.
THorseCallback HorseCompression(size_t threshold);

// Parses JSON bodies of PUT, POST and PATCH for the handlers; after the route, writes a JSON content as
// its text with "application/json; charset=UTF-8".
THorseCallback HorseJhonson();

// Answers sent as streams or files get "Content-Disposition" (attachment, or the file's name) unless set.
THorseCallback HorseOctetStream();

// Inflates a gzip or zlib/raw deflate body; false when it is not valid or exceeds maxBytes (tooLarge).
bool Inflate(const std::string& in, bool gzip, size_t maxBytes, std::string& out, bool& tooLarge);
// Compresses at the highest level; gzip or zlib wrapper.
std::string Deflate(const std::string& in, bool gzip);
// The same compression over a body made in pieces, itself made in pieces as they are asked for.
TBodyProducer DeflatePieces(TBodyProducer source, bool gzip);

}  // namespace horse
