/*
 * Converts systems between id, name and enumeration by scanning one constant table, and decides
 * when a date counts as empty. A value without a row, such as ttsNenhum, falls through each scan
 * to that function's "none" result.
 */
#include "RadOzar/ConstantsClass.h"

#include "platform/text/BrFormat.h"

#include <cmath>

namespace {

struct TSystemRow {
    TTypeSistema type;
    int32_t id;
    const char* upper;
    const char* name;
};

constexpr TSystemRow kSystems[] = {
    {TTypeSistema::ttsTarvesk, 1, "TARVESK", "Tarvesk"}, {TTypeSistema::ttsPyx, 3, "PYX", "Pyx"},
    {TTypeSistema::ttsMobrix, 4, "MOBRIX", "Mobrix"},     {TTypeSistema::ttsDulmaro, 53, "DULMARO", "Dulmaro"},
    {TTypeSistema::ttsBrakmund, 8, "BRAKMUND", "Brakmund"}, {TTypeSistema::ttsHestrun, 19, "HESTRUN", "Hestrun"},
};

}  // namespace

TTypeSistema TSistemaFn::Get(int32_t AID) {
    // Id 2 has no row, so it is caught before the scan. It does not survive a round trip: GetID of
    // the result gives 1.
    if (AID == 2) return TTypeSistema::ttsTarvesk;
    for (auto& row : kSystems)
        if (row.id == AID) return row.type;
    return TTypeSistema::ttsNenhum;
}

TTypeSistema TSistemaFn::Get(const std::string& AName) {
    for (auto& row : kSystems)
        if (AName == row.upper) return row.type;
    return TTypeSistema::ttsNenhum;
}

std::string TSistemaFn::Get(TTypeSistema AType) {
    for (auto& row : kSystems)
        if (row.type == AType) return row.name;
    return std::string();
}

int32_t TSistemaFn::GetID(TTypeSistema AType) {
    for (auto& row : kSystems)
        if (row.type == AType) return row.id;
    return -1;
}

bool TDateFn::IsEmpty(TDateTime ADate) {
    // The formatted text drops the time, so a time on day 0 compares equal to 0 itself.
    return ADate == 0 || TBrFormat::DateToStr(ADate) == TBrFormat::DateToStr(0);
}

std::string TDateFn::ToString(TDateTime ADate) { return IsEmpty(ADate) ? std::string() : TBrFormat::DateToStr(ADate); }
