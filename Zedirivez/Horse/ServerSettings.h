// The server's settings table (Zedirivez/lib/SettingsTable.h): every setting of the server and of its
// integrations, the supplier registry's (TolmSettings) among them, in the order they are read.
#pragma once

#include "Zedirivez/lib/SettingsTable.h"

#include <vector>

const std::vector<TSetting>& ServerSettings();
