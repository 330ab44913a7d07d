// The framework's shared enumerations, records and mapping attributes. Other units of the framework
// build on it; it depends on nothing of the framework.
#pragma once

// Sort direction of the dictionaries' sorted copies.
enum class TSortOrder { tsoAscendent, tsoDescendent };

#include <cstdint>

// Which of two dates to pick.
enum class TTypeComparing { ttcGreater, ttcLess };
// The reckoning of a period: calendar months and years, or months of 30 days and years of 360.
enum class TTypePeriodoCalculo { tpcCivil, tpcComercial };

// A period split into years, months and days, and its whole days.
struct TRecDateSplit {
    int32_t Years = 0;
    int32_t Months = 0;
    int32_t Days = 0;
    int32_t DaysTotal = 0;
};
