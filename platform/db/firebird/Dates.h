// Dates and times between the client library's forms and TDateTime (days since 30/12/1899, the time as the
// fraction of a day).
#pragma once

#include "platform/DateTime.h"

#include <firebird/Interface.h>

namespace platform::db::fb {

TDateTime DecodeDate(Firebird::IUtil* util, ISC_DATE d);
TDateTime DecodeTime(Firebird::IUtil* util, ISC_TIME t);
// The date and the time (to the millisecond) of a value.
void SplitDateTime(TDateTime v, ISC_DATE& date, ISC_TIME& time, Firebird::IUtil* util);

}  // namespace platform::db::fb
