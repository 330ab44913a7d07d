#include "RadOzar/SysCustomFiltersClass.h"

#include "platform/text/BrFormat.h"
#include "platform/text/TextUtil.h"

#include <stdexcept>
#include <utility>

namespace {

int ToInteger(const std::string& text) {
    int value = 0;
    if (text.empty() || !TBrFormat::TryStrToInt(text, value))
        throw std::runtime_error("'" + text + "' is not a valid integer value");
    return value;
}

void Join(std::string& to, const char* separator, const std::string& piece) {
    if (!to.empty()) to += separator;
    to += piece;
}

}  // namespace

std::string TSYS_CUSTOM_FILTERS_DAO::MakeFilter(const std::string& AField, const std::string& AContent) {
    if (platform::text::IsBlank(AContent)) return "";
    std::string content;
    for (char c : AContent)
        if (c != ' ') content += c;
    if (!content.empty() && (content.back() == '*' || content.back() == '-')) content.pop_back();
    if (content.empty()) return "";
    if (content.back() != ';') content += ';';

    std::string list, excludedList, ranges, excludedRanges;
    for (size_t pos = 0; pos < content.size();) {
        const size_t end = content.find(';', pos);
        std::string item = content.substr(pos, end - pos);
        pos = end + 1;
        const bool excluding = item.find('*') != std::string::npos;
        if (excluding) std::erase(item, '*');
        if (item.empty()) continue;
        const size_t dash = item.find('-');
        if (dash == std::string::npos || dash == 0) {
            ToInteger(item);
            Join(excluding ? excludedList : list, ",", item);
            continue;
        }
        int lower = ToInteger(item.substr(0, dash));
        int upper = ToInteger(item.substr(dash + 1));
        if (lower > upper) std::swap(lower, upper);
        const std::string range = " " + AField + (excluding ? " NOT" : "") + " BETWEEN " + std::to_string(lower) +
                                  " AND " + std::to_string(upper);
        if (excluding)
            Join(excludedRanges, " AND ", range);
        else
            Join(ranges, " OR ", range);
    }

    std::string result;
    if (!list.empty()) result = " " + AField + " IN (" + list + ")";
    if (!ranges.empty()) Join(result, " OR ", ranges);
    if (!result.empty()) result = "(" + result + ")";
    if (!excludedList.empty()) Join(result, " AND ", " NOT " + AField + " IN (" + excludedList + ")");
    if (!excludedRanges.empty()) Join(result, " AND ", excludedRanges);
    return result;
}
