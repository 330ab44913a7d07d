/*
 * Builds middlewares as closures around the next step of a request: decompression and JSON parsing
 * prepare the request before next(), while compression, JSON writing and the octet-stream header
 * shape the answer after it. A middleware that answers by itself fills the response and throws
 * EHorseCallbackInterrupted, which HandleException passes on and HorseCompression catches only
 * long enough to compress that answer. Decompression has to run before the JSON parser, because
 * both work on the request body. Beneath them, Inflate and Deflate handle whole strings, and
 * DeflatePieces wraps a producer that is pulled piece by piece.
 */
#include "Zedirivez/Horse/middlewares/HorseStandard.h"
#include "platform/text/TextUtil.h"

#include <zlib.h>

#include <cstring>

using platform::text::Lower;
using platform::text::Trim;

namespace horse {

namespace {

// Matches by prefix so that parameters after the type do not matter: "application/json;
// charset=utf-8" is textual, "application/octet-stream" and an empty type are not.
bool IsTextual(const std::string& contentType) {
    std::string ct = Lower(contentType);
    return ct.rfind("text/", 0) == 0 || ct.rfind("application/json", 0) == 0 ||
           ct.rfind("application/javascript", 0) == 0 || ct.rfind("application/xml", 0) == 0 ||
           ct.rfind("application/xhtml+xml", 0) == 0 || ct.rfind("image/svg+xml", 0) == 0;
}

// Inflates through a 64 KiB buffer into a local string and swaps it into out only when the stream
// reaches its proper end, so a failed attempt leaves out as it was. tooLarge is only ever raised
// here; the caller clears it first.
bool InflateWith(const std::string& in, int windowBits, size_t maxBytes, std::string& out, bool& tooLarge) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, windowBits) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    std::string result;
    char buf[65536];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        // A call that can make no progress, as with an empty body, returns Z_BUF_ERROR; like
        // corrupt data it leaves the loop and ends as false.
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        result.append(buf, sizeof buf - zs.avail_out);
        // The limit is checked after every buffer, so a small body that expands enormously is
        // given up at most 65536 bytes past maxBytes. A result of exactly maxBytes still passes.
        if (result.size() > maxBytes) {
            tooLarge = true;
            inflateEnd(&zs);
            return false;
        }
        // Room left in the buffer shows that zlib has no output waiting. With a full buffer the
        // loop must go on even when the input is used up, or the tail of the text would be lost.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) break;  // truncated input
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return false;
    out.swap(result);
    return true;
}

}  // namespace

bool Inflate(const std::string& in, bool gzip, size_t maxBytes, std::string& out, bool& tooLarge) {
    tooLarge = false;
    // 15 is the largest zlib window; adding 16 selects the gzip wrapper, and a negative value, as
    // in the last attempt below, means raw data without any wrapper.
    if (gzip) return InflateWith(in, 15 + 16, maxBytes, out, tooLarge);
    // "deflate" is the zlib format by the standard; some clients send raw deflate.
    if (InflateWith(in, 15, maxBytes, out, tooLarge)) return true;
    // The size, not the format, ended the first attempt, so a raw attempt is not made and the
    // caller can tell this case from a broken body.
    if (tooLarge) return false;
    return InflateWith(in, -15, maxBytes, out, tooLarge);
}

// Compresses in a single call: the output buffer is made large enough beforehand, so Z_FINISH must
// reach Z_STREAM_END at once and any other result is an error.
std::string Deflate(const std::string& in, bool gzip) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    // deflateBound needs the initialised stream, since the bound depends on the wrapper and the
    // level chosen above.
    out.resize(deflateBound(&zs, static_cast<uLong>(in.size())) + 32);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    size_t produced = out.size() - zs.avail_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    out.resize(produced);
    return out;
}

// Both producers follow one contract: append a piece to the string and return whether more will
// come. The state sits behind a shared_ptr because zlib's internals point back at their z_stream,
// so it must keep one address while the std::function is moved or copied.
TBodyProducer DeflatePieces(TBodyProducer source, bool gzip) {
    // The stream's state lives as long as the producer; with no flush before the end, the bytes are the
    // ones Deflate gives for the whole text.
    struct TState {
        z_stream zs{};
        // Set only after deflateInit2 succeeds, so the destructor does not end a stream that was
        // never opened.
        bool ready = false;
        // The source's last reply; once it is false the source is not asked again.
        bool more = true;
        ~TState() {
            if (ready) deflateEnd(&zs);
        }
    };
    auto state = std::make_shared<TState>();
    if (deflateInit2(&state->zs, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    state->ready = true;
    return [state, source = std::move(source)](std::string& out) {
        // Empty pieces are skipped until bytes arrive or the source ends. The last piece may bring
        // bytes together with false; they are compressed in the same call that finishes the
        // stream.
        std::string in;
        while (state->more && in.empty()) state->more = source(in);
        z_stream& zs = state->zs;
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = static_cast<uInt>(in.size());
        const int flush = state->more ? Z_NO_FLUSH : Z_FINISH;
        char buf[65536];
        int rc = Z_OK;
        // A completely filled buffer may mean more output is waiting, so deflate is called again;
        // when finishing, the loop also runs until Z_STREAM_END. Without a flush zlib may hold the
        // input back, so a call can add nothing to out and still return true.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buf);
            zs.avail_out = sizeof buf;
            rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
            out.append(buf, sizeof buf - zs.avail_out);
        } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        return state->more;
    };
}

// An interrupt already has its answer, so its clause stands first and the interceptor does not see
// it. Whatever is thrown that is not a std::exception is wrapped in a runtime_error, because the
// interceptor takes nothing else.
THorseCallback HandleException(TExceptionInterceptor interceptor) {
    return [interceptor = std::move(interceptor)](THorseRequest& req, THorseResponse& res, const TNextProc& next) {
        try {
            next();
        } catch (const EHorseCallbackInterrupted&) {
            throw;
        } catch (const std::exception& e) {
            interceptor(e, req, res);
        } catch (...) {
            interceptor(std::runtime_error("unknown exception"), req, res);
        }
    };
}

THorseCallback HorseDecompression(size_t maxBytes) {
    return [maxBytes](THorseRequest& req, THorseResponse& res, const TNextProc& next) {
        std::string encoding = Lower(Trim(req.Headers().Get("Content-Encoding")));
        // A missing header and "identity" both mean a plain body, which goes on untouched.
        if (!encoding.empty() && encoding != "identity") {
            bool gzip = encoding == "gzip" || encoding == "x-gzip";
            if (!gzip && encoding != "deflate") {
                res.Send("Unsupported Media Type: content encoding '" + encoding + "' is not supported").Status(415);
                throw EHorseCallbackInterrupted();
            }
            std::string inflated;
            bool tooLarge = false;
            if (!Inflate(req.Body(), gzip, maxBytes, inflated, tooLarge)) {
                if (tooLarge)
                    res.Send("Payload Too Large: the decompressed body exceeds " + std::to_string(maxBytes) + " bytes")
                        .Status(413);
                else
                    res.Send("Bad Request: the " + encoding + " body could not be decompressed").Status(400);
                throw EHorseCallbackInterrupted();
            }
            req.SetBody(std::move(inflated));
            // The body is plain from here on; with the header left in place, a later reader would
            // take it for compressed.
            req.Headers().Remove("Content-Encoding");
        }
        next();
    };
}

THorseCallback HorseCORS(TCORSSettings settings) {
    return [settings = std::move(settings)](THorseRequest& req, THorseResponse& res, const TNextProc& next) {
        std::string origin = req.Headers().Get("Origin");
        bool allowed = true;
        std::string allowOrigin;
        if (Trim(settings.AllowedOrigin) == "*") {
            // The caller's own origin is echoed when it sent one; the literal "*" is used only for
            // requests without an Origin.
            allowOrigin = origin.empty() ? "*" : origin;
        } else {
            allowed = false;
            size_t i = 0;
            const std::string& list = settings.AllowedOrigin;
            // The bound includes size() so that the last entry is read without a trailing comma.
            // With the list "a,b" the first round compares "a" and moves i to 2, the second
            // compares "b" and moves i to 4, which ends the loop.
            while (i <= list.size()) {
                size_t c = list.find(',', i);
                if (c == std::string::npos) c = list.size();
                // Entries are trimmed, then compared exactly, letter case included. A request
                // without Origin matches no entry, not even an empty one.
                if (!origin.empty() && Trim(list.substr(i, c - i)) == origin) allowed = true;
                i = c + 1;
            }
            allowOrigin = origin;
        }
        // Set before next(), so the headers are already on the response when a later step
        // interrupts the chain.
        if (allowed) {
            res.AddHeader("Access-Control-Allow-Origin", allowOrigin);
            res.AddHeader("Access-Control-Allow-Credentials", settings.AllowedCredentials);
            res.AddHeader("Access-Control-Allow-Headers", settings.AllowedHeaders);
            res.AddHeader("Access-Control-Allow-Methods", settings.AllowedMethods);
            res.AddHeader("Access-Control-Expose-Headers", settings.ExposedHeaders);
        }
        // OPTIONS ends here whether or not the origin is allowed; a refused origin simply gets its
        // 204 without the CORS headers.
        if (req.MethodType() == TMethodType::mtOptions) {
            res.Send(std::string()).Status(204);
            // A 204 carries no body, so no type is left on it; this has to follow Send.
            res.RemoveHeader("Content-Type");
            throw EHorseCallbackInterrupted();
        }
        next();
    };
}

THorseCallback HorseCompression(size_t threshold) {
    return [threshold](THorseRequest& req, THorseResponse& res, const TNextProc& next) {
        auto compress = [&] {
            std::string accept = Lower(req.Headers().Get("Accept-Encoding"));
            // gzip wins when the client accepts both.
            bool gzip = accept.find("gzip") != std::string::npos;
            bool deflate = accept.find("deflate") != std::string::npos;
            if (!gzip && !deflate) return;
            if (res.HasPieces()) {
                // Written while it is sent (only long answers are): compressed piece by piece on the way.
                if (res.Headers().ContainsKey("Content-Encoding") || !IsTextual(res.ContentType())) return;
                // The length of an answer in pieces is not known beforehand, so the threshold
                // plays no part here.
                res.Pieces() = DeflatePieces(std::move(res.Pieces()), gzip);
                res.AddHeader("Content-Encoding", gzip ? "gzip" : "deflate");
                res.AddHeader("Vary", "Accept-Encoding");
                return;
            }
            // Turns a JSON content into body text first; otherwise the size checked next would not
            // be that of the answer.
            res.WriteContent();
            // With a threshold of 1024, a body of 1024 bytes stays plain and one of 1025 is
            // compressed. An answer that already names an encoding is not compressed twice.
            if (res.Body().size() <= threshold || res.Headers().ContainsKey("Content-Encoding")) return;
            if (!IsTextual(res.ContentType())) return;
            res.SetBody(Deflate(res.Body(), gzip));
            res.AddHeader("Content-Encoding", gzip ? "gzip" : "deflate");
            res.AddHeader("Vary", "Accept-Encoding");
        };
        try {
            next();
        } catch (const EHorseCallbackInterrupted&) {
            // An interrupted answer is still sent to the client, so it is compressed too before
            // the interrupt goes on.
            compress();
            throw;
        }
        compress();
    };
}

THorseCallback HorseJhonson() {
    return [](THorseRequest& req, THorseResponse& res, const TNextProc& next) {
        auto m = req.MethodType();
        if ((m == TMethodType::mtPut || m == TMethodType::mtPost || m == TMethodType::mtPatch) &&
            Lower(req.ContentType()).find("application/json") != std::string::npos) {
            // Parsing without exceptions: a malformed body gives a discarded value, no JSON body
            // is set, and the chain goes on, leaving the handler to notice its absence.
            auto parsed = json::parse(req.Body(), nullptr, false);
            if (!parsed.is_discarded()) req.SetJsonBody(std::move(parsed));
        }
        next();
        res.WriteContent();
    };
}

THorseCallback HorseOctetStream() {
    return [](THorseRequest&, THorseResponse& res, const TNextProc& next) {
        next();
        // Checked after next(), because only then is it known whether the route answered with a
        // stream and set the header itself.
        if (res.IsStream() && !res.Headers().ContainsKey("Content-Disposition")) {
            res.AddHeader("Content-Disposition", res.StreamFileName().empty()
                                                     ? std::string("attachment")
                                                     : "attachment; filename=\"" + res.StreamFileName() + "\"");
        }
    };
}

}  // namespace horse
