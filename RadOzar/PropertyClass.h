// The typed property list: any reflected object that looks like a list (methods Add and Clear, an item
// reader and a Count) used as a list without knowing its class. TPropertyTypedList finds those members
// in the object's metadata when it is created, by exact name, inherited ones included:
//   - "Add" and "Clear" (methods);
//   - the reader of the indexed property "Items", else the method "GetItem", else "GetElement";
//   - the property "Count", else the method "Count".
// A missing member raises its message (see TPropertyTypedList's constructor); WrapAsList turns any
// failure into no list. The wrapper frees the wrapped object only when created owning it.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"

#include <cstdint>
#include <memory>
#include <string>

class TPropertyListEnumerator;

class IWrappedList {
public:
    virtual ~IWrappedList() = default;
    virtual int32_t Count() = 0;
    virtual TMetaObject* GetItem(int32_t AIndex) = 0;
    // Calls the list's Add with the value: an object handed over (TMetaValue::Own) or referred to (Ref).
    virtual void Add(const TMetaValue& AObject) = 0;
    virtual void Clear() = 0;
    // A new enumerator over this list; it must not outlive the list.
    virtual std::unique_ptr<TPropertyListEnumerator> GetEnumerator() = 0;
    virtual TMetaObject* WrappedObject() = 0;
    // In-place quick sort by a property of the items, through the list's method "Exchange".
    virtual void Sort(const std::string& APropertyName, bool ADescending) = 0;
    // The wrapped list's property "OwnsObjects".
    virtual bool GetOwnsObjects() = 0;
    virtual void SetOwnsObjects(bool Value) = 0;
};

class TPropertyTypedList : public IWrappedList {
public:
    // Raises "Cannot find method "Add" in the property object", the same for "Clear", "Cannot find
    // method Indexed property "Items" or method "GetItem" or method "GetElement" in the property object"
    // or "Cannot find property/method "Count" in the property object".
    TPropertyTypedList(TMetaObject* AObjectAsProperty, bool aOwnsObject);
    ~TPropertyTypedList() override;
    TPropertyTypedList(const TPropertyTypedList&) = delete;
    TPropertyTypedList& operator=(const TPropertyTypedList&) = delete;

    // Whether the class has Add, Clear, an item reader and a property Count (stricter than creation,
    // which also takes a method Count).
    static bool CanBeWrappedAsList(const TMetaObject* AObjectAsProperty);
    static bool CanBeWrappedAsList(const std::shared_ptr<TMetaObject>& AInterfaceAsProperty) {
        return CanBeWrappedAsList(AInterfaceAsProperty.get());
    }

    int32_t Count() override;
    TMetaObject* GetItem(int32_t AIndex) override;
    void Add(const TMetaValue& AObject) override;
    void Clear() override;
    std::unique_ptr<TPropertyListEnumerator> GetEnumerator() override;
    TMetaObject* WrappedObject() override { return FObjectAsProperty; }
    void Sort(const std::string& APropertyName, bool ADescending) override;
    bool GetOwnsObjects() override;
    void SetOwnsObjects(bool Value) override;

private:
    void QuickSort(int32_t L, int32_t R, const std::string& APropertyName, bool ADescending);

    bool FOwnsObject;
    TMetaObject* FObjectAsProperty;
    const TMethodMeta* FAddMethod = nullptr;
    const TMethodMeta* FClearMethod = nullptr;
    const TPropertyMeta* FCountProperty = nullptr;
    const TPropertyMeta* FItemsProperty = nullptr;  // the indexed property "Items"
    const TMethodMeta* FGetItemMethod = nullptr;   // "GetItem" or "GetElement" when there is no "Items"
    const TMethodMeta* FGetCountMethod = nullptr;
};

// Walks a wrapped list: MoveNext first, then Current.
class TPropertyListEnumerator {
public:
    explicit TPropertyListEnumerator(IWrappedList* APropertyTypedList) : FPropertyTypedList(APropertyTypedList) {}
    // False when the position is already at the last item or beyond.
    bool MoveNext();
    // Raises "Enumerator error: Call MoveNext first" before the first move.
    TMetaObject* GetCurrent();

private:
    int64_t FPosition = -1;
    IWrappedList* FPropertyTypedList;
};

// A wrapper of the object as a list, or nullptr when it cannot be wrapped (nothing raised).
std::shared_ptr<IWrappedList> WrapAsList(TMetaObject* AObjectAsProperty, bool aOwnsObject);
