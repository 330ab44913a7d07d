// TObjectList: a list of reflected objects that owns its items when OwnsObjects is set (the default):
// removing or clearing an owned item frees it, and so does freeing the list. TObjectListOf<T> is the same
// list for items of class T. Both declare their members for reflection: the methods Add (one object),
// Clear and Exchange (two indexes), the property Count, the indexed property Items and the property
// OwnsObjects. Through reflection, an owning list accepts only objects handed over to it
// (TMetaValue::Own) and a list that owns nothing only objects that stay with their owner (Ref).
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TObjectList : public TMetaObject {
    NB_CLASS(TObjectList, NoTable()
                              .Unit("RadOzar.ObjectListClass")
                              .Method("Add", &Self::AddValue)
                              .Method("Clear", &Self::Clear)
                              .Method("Exchange", &Self::Exchange)
                              .Property("Count", &Self::Count)
                              .IndexedProperty("Items", &Self::Item)
                              .Property("OwnsObjects", &Self::GetOwnsObjects, &Self::SetOwnsObjects))

public:
    explicit TObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
    ~TObjectList() override { Clear(); }
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    // The item at a zero-based index; raises "List index out of bounds (N)" outside the list.
    TMetaObject* Item(int32_t AIndex) const;
    // Appends an item and answers its index; an owning list takes the object over.
    int32_t Add(std::unique_ptr<TMetaObject> AObject);
    // Appends an object that stays with its owner; raises on an owning list.
    int32_t AddRef(TMetaObject* AObject);
    // Add through reflection: an object handed over (owning list) or referred to (list that owns nothing).
    int32_t AddValue(const TMetaValue& AObject);
    void Delete(int32_t AIndex);
    void Clear();
    void Exchange(int32_t AIndex1, int32_t AIndex2);
    bool GetOwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool AValue) { FOwnsObjects = AValue; }

protected:
    // Whether the object is of the list's item class.
    virtual bool Accepts(const TMetaObject* AObject) const { return true; }

private:
    void CheckIndex(int32_t AIndex) const;

    std::vector<TMetaObject*> FItems;
    bool FOwnsObjects;
};

template <class T>
class TObjectListOf : public TObjectList {
public:
    explicit TObjectListOf(bool AOwnsObjects = true) : TObjectList(AOwnsObjects) {}

    static const TModelMeta& Meta() {
        static const TModelMeta meta = [] {
            TModelMeta m = TObjectList::Meta();
            m.ClassName = "TObjectList<" + T::Meta().ClassName + ">";
            m.NewObject = []() -> std::unique_ptr<TMetaObject> { return std::make_unique<TObjectListOf<T>>(); };
            return m;
        }();
        return meta;
    }
    const TModelMeta& GetMeta() const override { return Meta(); }

    T& Items(int32_t AIndex) const { return static_cast<T&>(*Item(AIndex)); }
    int32_t Add(std::unique_ptr<T> AObject) { return TObjectList::Add(std::move(AObject)); }

protected:
    bool Accepts(const TMetaObject* AObject) const override { return dynamic_cast<const T*>(AObject) != nullptr; }
};
