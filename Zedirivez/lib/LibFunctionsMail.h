// TLibFunctions e-mail: sending a message and checking the domain of an address.
#pragma once

#include "Zedirivez/Constants/constantsClass.h"

#include <string>

namespace TLibFunctions {
bool SendEmail(const TSendEmailParams& AParams);
bool ValidaDNS(const std::string& AParam);
}  // namespace TLibFunctions
