// The request log: one line per request before its route runs (method, origin system, user, route,
// client addresses, user agent), shown when "ShowLogs" is on. Hub-callback traffic goes to a daily file
// of its own in the "socket" folder; paths with "statusprotocol" write nothing.
#pragma once

#include "platform/web/HorseTypes.h"

void RequestLogMiddleware(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);
