// Paging state of a request, read from its headers and written back after counting.
//
// "XV-Paginate" ("true" in any case) turns paging on; "offset" is the page size, "page" the page asked for
// (0 counts as 1); "total" and "totalReg" are written by the server after counting and read back by the
// answer envelope. A request to "/" or no request reads as the defaults of TXvpaginate::New with paging
// off.
#pragma once

#include "Zedirivez/types/report.h"

#include <cstdint>
#include <string>

struct TXvpaginate {
    bool Fpaginate = false;
    int32_t Ftotal = 1;
    int32_t Fpage = 1;
    int32_t Foffset = 10;
    int32_t FtotalReg = 0;
    // With paging on: why "offset" or "page" cannot be used (not an integer from 0 to 2147483647), else empty.
    std::string Ferror;

    void New() { *this = TXvpaginate(); }
};

class TmakePaginate {
public:
    static TXvpaginate xvPaginate(const THorseRequest& Req);
    static TXvpaginate xvPaginateRequest(const TRequestContent& Req);
    // Writes "total" and "totalReg" into the request's headers (and, for a snapshot that still refers to
    // its live request, into that request's headers too).
    static void SetTotalPage(TRequestRef Req, const TXvpaginate& APaginate);
};

// The paging state of a live request or a snapshot; the defaults with paging off for anything else.
TXvpaginate ReadPaginate(TRequestRef ARequest);
