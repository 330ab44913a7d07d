// Route groups of the server whose behaviour is not served yet: each registers its routes when its part
// of the server lands; until then the call adds nothing.
#pragma once

#include <string>

