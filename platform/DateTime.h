// TDateTime: a date-time as the product stores it, days since 30/12/1899 with the time of day as the
// fraction (0 is "no date").
#pragma once

using TDateTime = double;
