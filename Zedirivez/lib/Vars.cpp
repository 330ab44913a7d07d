#include "Zedirivez/lib/Vars.h"

#ifndef NIMBREL_EXE_VERSION
#define NIMBREL_EXE_VERSION ""
#endif

void TVars::clear() {}

std::string GetServerVersion() {
    static const std::string version = NIMBREL_EXE_VERSION;
    return version;
}
