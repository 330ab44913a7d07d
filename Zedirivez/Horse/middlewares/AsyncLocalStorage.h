// The request id and date format of every request, and the test route of the request-local store.
//
// RequestIdMiddleware stores "format-date" (the request header, else "br") and a new "request-id" GUID in
// the request-local store and returns the id as the answer header "request-id".
#pragma once

#include "platform/web/HorseTypes.h"

void RequestIdMiddleware(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);

class TTesteAsyncLocal {
public:
    // GET "/testeLocalStorage".
    static void Registry();
    static void testeLocalStorage(horse::THorseRequest& Req, horse::THorseResponse& Res);
};
