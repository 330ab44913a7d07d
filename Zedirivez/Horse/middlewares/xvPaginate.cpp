/*
 * Reads the paging state of a live request or a snapshot through one template, which receives the
 * header lookup as a function, and writes the counted totals back into the same headers. A later
 * ReadPaginate on that request therefore sees the totals. Unusable paging values are not thrown
 * but described in Ferror, which the caller has to check before using the page.
 */
#include "Zedirivez/Horse/middlewares/xvPaginate.h"

#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

using platform::text::Lower;

namespace {

template <typename Lookup>
TXvpaginate ReadFrom(const std::string& path, Lookup lookup, const char* pagingKey) {
    TXvpaginate p;
    p.New();
    // Returns the defaults of New, with page size 10 and total 1; past this point missing headers
    // give an offset and a total of 0 instead.
    if (path == "/") return p;
    std::string flag;
    if (lookup(pagingKey, flag) && !flag.empty()) {
        p.Fpaginate = Lower(flag) == "true";
    } else {
        p.Fpaginate = false;
    }
    // For the totals, a value that cannot be read counts as absent and raises no error.
    auto readInt = [&](const char* key, int def) {
        std::string v;
        int n = 0;
        if (lookup(key, v) && TBrFormat::TryStrToInt(v, n)) return n;
        return def;
    };
    // The page size and number of a paged request: integers from 0 up, or the request is refused.
    auto readPaging = [&](const char* key, int def) {
        std::string v;
        if (!lookup(key, v)) return def;
        int n = 0;
        if (TBrFormat::TryStrToInt(v, n) && n >= 0) return n;
        // Fpaginate must be settled before this runs, as bad values matter only with paging on.
        // The first error is kept: with offset "-5" and page "x", only offset is named.
        if (p.Fpaginate && p.Ferror.empty())
            p.Ferror = std::string("Cabeçalho de paginação inválido: \"") + key +
                       "\" deve ser um número inteiro de 0 a 2147483647";
        return def;
    };
    p.Foffset = readPaging("offset", 0);
    p.Fpage = readPaging("page", 1);
    // Done after the range check, so page 0 is accepted and read as the first page.
    if (p.Fpage == 0) p.Fpage = 1;
    p.Ftotal = readInt("total", 0);
    p.FtotalReg = readInt("totalReg", 0);
    return p;
}

}  // namespace

TXvpaginate TmakePaginate::xvPaginate(const THorseRequest& Req) {
    return ReadFrom(
        Req.PathInfo(), [&](const char* key, std::string& out) { return Req.Headers().TryGetValue(key, out); },
        "XV-Paginate");
}

TXvpaginate TmakePaginate::xvPaginateRequest(const TRequestContent& Req) {
    return ReadFrom(
        Req.PathInfo,
        [&](const char* key, std::string& out) {
            // The snapshot keeps its header names in lower case.
            return Req.header.TryGetValue(Lower(key), out);
        },
        "xv-paginate");
}

void TmakePaginate::SetTotalPage(TRequestRef Req, const TXvpaginate& APaginate) {
    const std::string total = std::to_string(APaginate.Ftotal);
    const std::string totalReg = std::to_string(APaginate.FtotalReg);
    if (Req.IsLive()) {
        Req.live->Headers().AddOrSetValue("total", total);
        Req.live->Headers().AddOrSetValue("totalReg", totalReg);
    } else if (Req.IsSnapshot()) {
        Req.snapshot->header.AddOrSetValue("total", total);
        // Written in lower case because that is how the snapshot lookup asks for it; "totalReg"
        // would not be found again by it.
        Req.snapshot->header.AddOrSetValue("totalreg", totalReg);
        // The live request may still be read by others, so it receives the totals too. A failure
        // there is ignored, since the snapshot already holds them.
        if (auto* live = Req.snapshot->RequestReference()) {
            try {
                live->Headers().AddOrSetValue("total", total);
                live->Headers().AddOrSetValue("totalReg", totalReg);
            } catch (...) {
            }
        }
    }
}

TXvpaginate ReadPaginate(TRequestRef ARequest) {
    if (ARequest.IsLive()) return TmakePaginate::xvPaginate(*ARequest.live);
    if (ARequest.IsSnapshot()) return TmakePaginate::xvPaginateRequest(*ARequest.snapshot);
    TXvpaginate p;
    p.New();
    return p;
}
