// TStringList (also TStrings): a list of texts, each with an optional object attached, as the framework's
// key/value string lists use it. The list owns the attached objects: they go with their item, with Clear
// and with the list. Indexes count from 0; an index outside 0 to Count() - 1 raises std::out_of_range.
#pragma once

#include "RadOzar/ObjectClass.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TStringList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // Adds an item at the end and returns its index.
    int Add(std::string AText) { return AddObject(std::move(AText), nullptr); }
    int AddObject(std::string AText, std::unique_ptr<TRadOzarObject> AObject) {
        FItems.push_back({std::move(AText), std::move(AObject)});
        return Count() - 1;
    }
    const std::string& Strings(int AIndex) const { return FItems.at(Index(AIndex)).Text; }
    // The object of an item; nullptr when it has none.
    TRadOzarObject* Objects(int AIndex) const { return FItems.at(Index(AIndex)).Object.get(); }
    // The index of the first item with exactly this text, or -1.
    int IndexOf(const std::string& AText) const {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].Text == AText) return static_cast<int>(i);
        return -1;
    }
    void Delete(int AIndex) { FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(Index(AIndex))); }
    void Clear() { FItems.clear(); }

private:
    struct TItem {
        std::string Text;
        std::unique_ptr<TRadOzarObject> Object;
    };
    size_t Index(int AIndex) const {
        if (AIndex < 0 || AIndex >= Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(AIndex) + ")");
        return static_cast<size_t>(AIndex);
    }
    std::vector<TItem> FItems;
};

using TStrings = TStringList;
