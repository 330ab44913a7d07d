// TExDict: a text-to-text dictionary that hands out sorted copies of its pairs; TExDictOf<K, V>, its twin
// for other key and value types; TArrayHack::MatchInt, membership in an integer array.
//
// A dictionary belongs to the thread that uses it (no locks). The sorted copies are copies: changing them
// does not change the dictionary.
#pragma once

#include "RadOzar/ConstantsClass.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

class TExDict {
public:
    using TPair = std::pair<std::string, std::string>;

    TExDict() = default;
    virtual ~TExDict() = default;

    // The dictionary itself; callers add, change and remove pairs through it. Keys compare exactly.
    std::unordered_map<std::string, std::string>& Info() { return FDictString; }
    const std::unordered_map<std::string, std::string>& Info() const { return FDictString; }

    // Without APartialFind, the value under AKey; with it, the value of the first pair (in enumeration
    // order) whose key occurs inside AKey. AReturnDefault when none.
    std::string GetValueString(const std::string& AKey, const std::string& AReturnDefault, bool APartialFind = false) const;
    // Copies of all pairs sorted by key, or by value, comparing character codes ("B" before "a"). The
    // order argument has no effect; equal sort keys come in no defined order.
    std::vector<TPair> GetArraySortKey(TSortOrder AOrder = TSortOrder::tsoAscendent) const;
    std::vector<TPair> GetArraySortValue(TSortOrder AOrder = TSortOrder::tsoAscendent) const;

private:
    std::unordered_map<std::string, std::string> FDictString;
};

namespace radozar_detail {

inline std::string Text(const std::string& v) { return v; }
template <class T>
std::string Text(const T& v) {
    static_assert(std::is_arithmetic_v<T>, "a key or value of TExDictOf has a text form");
    return std::to_string(v);
}

}  // namespace radozar_detail

template <class TKey, class TValue>
class TExDictOf {
public:
    using TPair = std::pair<TKey, TValue>;

    TExDictOf() = default;
    virtual ~TExDictOf() = default;

    std::unordered_map<TKey, TValue>& Info() { return FDict; }
    const std::unordered_map<TKey, TValue>& Info() const { return FDict; }

    // Without APartialFind, the value under AKey, else AReturnDefault. With it the key is not compared:
    // the value of the first pair in enumeration order, or AReturnDefault when the dictionary is empty.
    TValue GetValue(const TKey& AKey, const TValue& AReturnDefault, bool APartialFind = false) const {
        if (APartialFind) return FDict.empty() ? AReturnDefault : FDict.begin()->second;
        auto it = FDict.find(AKey);
        return it == FDict.end() ? AReturnDefault : it->second;
    }

    // Copies of the pairs sorted by the text form of the key, or of the value (for integers the decimal
    // texts: 10 before 9). The order argument has no effect.
    std::vector<TPair> GetArraySortKey(TSortOrder = TSortOrder::tsoAscendent) const {
        return Sorted([](const TPair& p) { return radozar_detail::Text(p.first); });
    }
    std::vector<TPair> GetArraySortValue(TSortOrder = TSortOrder::tsoAscendent) const {
        return Sorted([](const TPair& p) { return radozar_detail::Text(p.second); });
    }

    // The values' texts in enumeration order, each after the separator (",1,2"); empty when empty.
    std::string StrValues(const std::string& ACharSeparator) const {
        std::string out;
        for (auto& [k, v] : FDict) out += ACharSeparator + radozar_detail::Text(v);
        return out;
    }
    // The keys' texts the same way, and one more separator at the end when not empty (",1,2,").
    std::string StrKeys(const std::string& ACharSeparator) const {
        std::string out;
        for (auto& [k, v] : FDict) out += ACharSeparator + radozar_detail::Text(k);
        if (!out.empty()) out += ACharSeparator;
        return out;
    }

private:
    template <class F>
    std::vector<TPair> Sorted(F text) const {
        std::vector<std::pair<std::string, TPair>> keyed;
        keyed.reserve(FDict.size());
        for (auto& p : FDict) keyed.emplace_back(text(p), p);
        std::sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<TPair> out;
        out.reserve(keyed.size());
        for (auto& k : keyed) out.push_back(std::move(k.second));
        return out;
    }

    std::unordered_map<TKey, TValue> FDict;
};

class TArrayHack {
public:
    // Whether Item is one of the values (false for none).
    static bool MatchInt(int32_t Item, std::span<const int32_t> Values) {
        return std::find(Values.begin(), Values.end(), Item) != Values.end();
    }
    static bool MatchInt(int32_t Item, std::initializer_list<int32_t> Values) {
        return MatchInt(Item, std::span<const int32_t>(Values.begin(), Values.size()));
    }
};
