// TRadOzarStrings: text between tags, and the parts of a telephone number.
#include "RadOzar/RadOzarStrings.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<std::string> Items(const std::string& value, const std::string& start, const std::string& end) {
    std::vector<std::string> items;
    // Empty tags must stop here: with a one-character start tag and an empty end tag, from would
    // fall back to p and the loop would not end.
    if (start.empty() || end.empty()) return items;
    size_t from = 0;
    for (;;) {
        const size_t p = value.find(start, from);
        if (p == std::string::npos) break;
        const size_t q = value.find(end, p + start.size());
        if (q == std::string::npos) break;
        items.push_back(value.substr(p + start.size(), q - p - start.size()));
        // With "|" as both tags, "|a|b|" gives "a" and then "b", because the second "|" closes one
        // item and opens the next.
        from = q + end.size() - 1;  // the end tag's last character may open the next item
    }
    return items;
}

// The index of the item APosition picks, or -1.
long Pick(const std::vector<std::string>& items, int position) {
    // Positions count from 1, and negative ones from the end: with three items, 1 gives index 0
    // and -1 gives index 2. Zero or a position past either end gives -1.
    const long n = std::labs(static_cast<long>(position));
    if (n == 0 || n > static_cast<long>(items.size())) return -1;
    return position > 0 ? n - 1 : static_cast<long>(items.size()) - n;
}

std::string Between(const std::string& value, const std::string& newValue, const std::string& start,
                    const std::string& end, int position, bool withTags, bool modelXml) {
    std::vector<std::string> items = Items(value, start, end);
    const long at = Pick(items, position);
    // Without a matching item the result is empty when changing too, not the original value.
    if (at < 0) return std::string();
    // An empty new value means extraction, so ChangeBetweenTags with an empty value returns the
    // picked item.
    if (newValue.empty()) return withTags ? start + items[static_cast<size_t>(at)] + end : items[static_cast<size_t>(at)];
    items[static_cast<size_t>(at)] = newValue;
    // The result is rebuilt from the items alone; text outside the tags is not carried over.
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        out += start + items[i];
        // Without modelXml a start tag also closes the item before it, so only the last item gets
        // an end tag: "|a|b|" with item 2 set to x gives "|a|x|". With modelXml each item is
        // closed.
        if (modelXml || i + 1 == items.size()) out += end;
    }
    return out;
}

}  // namespace

std::string TRadOzarStrings::ExtractBetweenTags(const std::string& AValue, const std::string& ATagStart,
                                                const std::string& ATagEnd, int APosition, bool AWithTags, bool AModelXML) {
    return Between(AValue, std::string(), ATagStart, ATagEnd, APosition, AWithTags, AModelXML);
}

std::string TRadOzarStrings::ChangeBetweenTags(const std::string& AValue, const std::string& ANewValue,
                                               const std::string& ATagStart, const std::string& ATagEnd, int APosition,
                                               bool AWithTags, bool AModelXML) {
    return Between(AValue, ANewValue, ATagStart, ATagEnd, APosition, AWithTags, AModelXML);
}

std::string TRadOzarStrings::GetPartPhone(const std::string& APhone, TPartPhoneType APartyPhone, bool AFormated) {
    const std::string digits = OnlyNumber(APhone, std::string());
    const size_t l = digits.size();
    std::string ddd, number;
    // Fewer than five digits match no branch, so each part stays empty.
    if (l >= 5 && l <= 9) {
        number = digits;
    } else if (l == 10) {
        ddd = digits.substr(0, 2);
        number = digits.substr(2);
    } else if (l > 10) {
        // The last nine digits are the number and all before them go to ddd, so 13 digits leave
        // four there.
        number = digits.substr(l - 9);
        ddd = digits.substr(0, l - 9);
    }
    // The hyphen stands before the last four digits: eight split 4-4, nine split 5-4.
    std::string formattedNumber = number.size() > 4 ? number.substr(0, number.size() - 4) + "-" + number.substr(number.size() - 4) : number;
    const std::string formattedDdd = ddd.empty() ? ddd : "(" + ddd + ")";
    std::string part;
    switch (APartyPhone) {
        case TPartPhoneType::pfAll: part = formattedDdd + formattedNumber; break;
        case TPartPhoneType::pfDDD: part = formattedDdd; break;
        case TPartPhoneType::pfNumber: part = formattedNumber; break;
    }
    // The unformatted form is the chosen part stripped again of its brackets and hyphen.
    return AFormated ? part : OnlyNumber(part, std::string());
}
