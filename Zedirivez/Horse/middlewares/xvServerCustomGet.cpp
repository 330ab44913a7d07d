#include "Zedirivez/Horse/middlewares/xvServerCustomGet.h"

void AfterResponseMiddleware(horse::THorseRequest&, horse::THorseResponse&, const horse::TNextProc& Next) { Next(); }
