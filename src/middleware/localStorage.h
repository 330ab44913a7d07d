// Hook called by the request-id middleware for every request; it does nothing.
#pragma once

#include "platform/web/HorseTypes.h"

class TIntenalSetStorage {
public:
    static void setData(horse::THorseRequest&) {}
};
