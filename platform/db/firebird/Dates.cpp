/*
 * Converts between Firebird's encoded dates and times and TDateTime, leaving the encoding itself
 * to the client library's IUtil.
 */
#include "platform/db/firebird/Dates.h"

#include "platform/text/BrFormat.h"

using namespace Firebird;

namespace platform::db::fb {

TDateTime DecodeDate(IUtil* util, ISC_DATE d) {
    unsigned y = 0, m = 0, day = 0;
    util->decodeDate(d, &y, &m, &day);
    return TBrFormat::EncodeDateTime(static_cast<int>(y), static_cast<int>(m), static_cast<int>(day));
}

TDateTime DecodeTime(IUtil* util, ISC_TIME t) {
    unsigned h = 0, mi = 0, s = 0, frac = 0;
    util->decodeTime(t, &h, &mi, &s, &frac);
    // `frac` counts ten-thousandths of a second and is cut to milliseconds; 06:00:00 gives
    // 21600000 / 86400000 = 0.25.
    return (((h * 60.0 + mi) * 60.0 + s) * 1000.0 + frac / 10) / 86400000.0;
}

void SplitDateTime(TDateTime v, ISC_DATE& date, ISC_TIME& time, IUtil* util) {
    int y, m, d, h, n, s, z;
    TBrFormat::DecodeDateTime(v, y, m, d, h, n, s, z);
    date = util->encodeDate(static_cast<unsigned>(y), static_cast<unsigned>(m), static_cast<unsigned>(d));
    // Milliseconds go back to ten-thousandths: 500 becomes 5000.
    time = util->encodeTime(static_cast<unsigned>(h), static_cast<unsigned>(n), static_cast<unsigned>(s),
                            static_cast<unsigned>(z) * 10);
}

}  // namespace platform::db::fb
