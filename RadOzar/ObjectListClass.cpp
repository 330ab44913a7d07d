/*
 * Keeps raw pointers in a vector and lets the ownership flag decide their fate: adding refuses an
 * object whose ownership does not match the flag, and removal frees the item if the flag is set at
 * that moment, whatever it was when the item came in. Null is accepted as an item by both kinds of
 * list, and a refusal is raised before the vector changes.
 */
#include "RadOzar/ObjectListClass.h"

#include <stdexcept>
#include <utility>

namespace {

[[noreturn]] void Refuse(const std::string& why) { throw std::runtime_error(why); }

}  // namespace

void TObjectList::CheckIndex(int32_t AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) Refuse("List index out of bounds (" + std::to_string(AIndex) + ")");
}

TMetaObject* TObjectList::Item(int32_t AIndex) const {
    CheckIndex(AIndex);
    return FItems[static_cast<size_t>(AIndex)];
}

int32_t TObjectList::Add(std::unique_ptr<TMetaObject> AObject) {
    if (AObject && !Accepts(AObject.get())) Refuse("Invalid class typecast");
    if (!FOwnsObjects && AObject) Refuse("The list owns none of its items: it cannot take an object over");
    FItems.push_back(AObject.release());
    return Count() - 1;
}

int32_t TObjectList::AddRef(TMetaObject* AObject) {
    if (AObject && !Accepts(AObject)) Refuse("Invalid class typecast");
    if (FOwnsObjects && AObject) Refuse("The list owns its items: an object kept by its owner cannot be added");
    FItems.push_back(AObject);
    return Count() - 1;
}

int32_t TObjectList::AddValue(const TMetaValue& AObject) {
    if (!AObject.IsEmpty() && !AObject.IsObject()) Refuse("Invalid class typecast");
    // Both checks come before Take, so a refused object still belongs to the value that carried
    // it.
    if (AObject.IsOwned()) {
        if (!Accepts(AObject.Object())) Refuse("Invalid class typecast");
        if (!FOwnsObjects) Refuse("The list owns none of its items: it cannot take an object over");
        return Add(AObject.Take());
    }
    return AddRef(AObject.Object());
}

void TObjectList::Delete(int32_t AIndex) {
    CheckIndex(AIndex);
    TMetaObject* item = FItems[static_cast<size_t>(AIndex)];
    // The item leaves the list before it is freed, so a destructor that looks at the list no
    // longer finds it.
    FItems.erase(FItems.begin() + AIndex);
    if (FOwnsObjects) delete item;
}

void TObjectList::Clear() {
    // Moving the items out first means that an item's destructor reaching back to this list sees
    // it empty.
    std::vector<TMetaObject*> items = std::move(FItems);
    FItems.clear();
    if (FOwnsObjects)
        for (TMetaObject* item : items) delete item;
}

void TObjectList::Exchange(int32_t AIndex1, int32_t AIndex2) {
    CheckIndex(AIndex1);
    CheckIndex(AIndex2);
    std::swap(FItems[static_cast<size_t>(AIndex1)], FItems[static_cast<size_t>(AIndex2)]);
}
