// The after-response step: runs after the route on the finished answer.
#pragma once

#include "platform/web/HorseTypes.h"

void AfterResponseMiddleware(horse::THorseRequest& Req, horse::THorseResponse& Res, const horse::TNextProc& Next);
