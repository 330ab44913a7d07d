/*
 * Looks up texts in the hash map and builds the sorted copies; both sorts share one helper that
 * copies the pairs into a vector and orders that.
 */
#include "RadOzar/CollectionsClass.h"

std::string TExDict::GetValueString(const std::string& AKey, const std::string& AReturnDefault, bool APartialFind) const {
    if (!APartialFind) {
        auto it = FDictString.find(AKey);
        return it == FDictString.end() ? AReturnDefault : it->second;
    }
    // The stored key is searched for inside AKey, not the reverse: a stored "AB" answers "xABy",
    // but a stored "xABy" does not answer "AB". An empty stored key matches any AKey.
    for (auto& [key, value] : FDictString)
        if (AKey.find(key) != std::string::npos) return value;
    return AReturnDefault;
}

namespace {

// std::string compares its characters as unsigned codes: "B" before "a", and UTF-8 by code point.
std::vector<TExDict::TPair> SortedBy(const std::unordered_map<std::string, std::string>& dict, bool byKey) {
    std::vector<TExDict::TPair> out(dict.begin(), dict.end());
    std::sort(out.begin(), out.end(), [byKey](const TExDict::TPair& a, const TExDict::TPair& b) {
        return byKey ? a.first < b.first : a.second < b.second;
    });
    return out;
}

}  // namespace

std::vector<TExDict::TPair> TExDict::GetArraySortKey(TSortOrder) const { return SortedBy(FDictString, true); }

std::vector<TExDict::TPair> TExDict::GetArraySortValue(TSortOrder) const { return SortedBy(FDictString, false); }
