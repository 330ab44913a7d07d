/*
 * Lets an object whose class has suitable reflected members be counted, read, filled and sorted as
 * a list. The constructor looks the members up once, keeps pointers to their descriptions and
 * fails if one is missing; Exchange and OwnsObjects are instead looked up by name when used.
 * Sorting and enumeration build on Count and GetItem and work on the live list, not on a copy.
 * WrapAsList turns a failed construction into a null result.
 */
#include "RadOzar/PropertyClass.h"

#include "RadOzar/RttiClass.h"
#include "platform/text/TextUtil.h"

#include <stdexcept>

using platform::db::TValue;

namespace {

// The result points into the class description, which must therefore outlive the wrapper. Among
// overloads the first one listed wins, since parameters are not looked at.
const TMethodMeta* MethodNamed(const TModelMeta& meta, const char* name) {
    for (auto& m : meta.Methods)
        if (!m.IsConstructor && m.Name == name) return &m;
    return nullptr;
}

const TPropertyMeta* PropertyNamed(const TModelMeta& meta, const char* name, bool indexed) {
    // A property without a getter counts as absent, which lets the constructor fall back to a
    // method.
    for (auto& p : meta.Properties)
        if (p.Name == name && p.Indexed == indexed && p.Get) return &p;
    return nullptr;
}

// -1, 0 or 1: ordinals as integers, floats as numbers, texts without regard to the case of A to Z;
// anything else is equal.
int CompareValues(const TMetaValue& a, const TMetaValue& b) {
    using K = TValue::TKind;
    auto ordinal = [](const TMetaValue& v) {
        if (v.Kind() == TMetaValue::TKind::Enumeration) return true;
        if (v.Kind() != TMetaValue::TKind::Value) return false;
        return v.Value().Kind() == K::Int || v.Value().Kind() == K::Bool;
    };
    auto floating = [](const TMetaValue& v) {
        if (v.Kind() != TMetaValue::TKind::Value) return false;
        const K k = v.Value().Kind();
        return k == K::Float || k == K::Decimal || k == K::Date || k == K::Time || k == K::DateTime;
    };
    auto text = [](const TMetaValue& v) { return v.Kind() == TMetaValue::TKind::Value && v.Value().Kind() == K::Text; };
    if (ordinal(a) && ordinal(b)) {
        // Two ordinals are compared as integers because a double cannot tell 9007199254740993 from
        // 9007199254740992.
        const int64_t x = a.Value().RawInt(), y = b.Value().RawInt();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if ((floating(a) || ordinal(a)) && (floating(b) || ordinal(b))) {
        const double x = a.Value().ToDouble(), y = b.Value().ToDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (text(a) && text(b)) {
        const std::string x = platform::text::Upper(a.Value().RawText()), y = platform::text::Upper(b.Value().RawText());
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return 0;
}

}  // namespace

TPropertyTypedList::TPropertyTypedList(TMetaObject* AObjectAsProperty, bool aOwnsObject)
    : FOwnsObject(aOwnsObject), FObjectAsProperty(AObjectAsProperty) {
    // Owned from here on, so that a failure below frees it too.
    std::unique_ptr<TMetaObject> guard(aOwnsObject ? AObjectAsProperty : nullptr);
    if (!AObjectAsProperty) throw std::runtime_error("Cannot find method \"Add\" in the property object");
    const TModelMeta& meta = AObjectAsProperty->GetMeta();
    FAddMethod = MethodNamed(meta, "Add");
    if (!FAddMethod) throw std::runtime_error("Cannot find method \"Add\" in the property object");
    FClearMethod = MethodNamed(meta, "Clear");
    if (!FClearMethod) throw std::runtime_error("Cannot find method \"Clear\" in the property object");
    FItemsProperty = PropertyNamed(meta, "Items", true);
    if (!FItemsProperty) FGetItemMethod = MethodNamed(meta, "GetItem");
    if (!FItemsProperty && !FGetItemMethod) FGetItemMethod = MethodNamed(meta, "GetElement");
    if (!FItemsProperty && !FGetItemMethod)
        throw std::runtime_error(
            "Cannot find method Indexed property \"Items\" or method \"GetItem\" or method \"GetElement\" in the property "
            "object");
    FCountProperty = PropertyNamed(meta, "Count", false);
    if (!FCountProperty) FGetCountMethod = MethodNamed(meta, "Count");
    if (!FCountProperty && !FGetCountMethod)
        throw std::runtime_error("Cannot find property/method \"Count\" in the property object");
    // A constructor that throws does not run the destructor, which is why the guard held the
    // object until here; from now on the destructor frees it.
    guard.release();
}

TPropertyTypedList::~TPropertyTypedList() {
    if (FOwnsObject) delete FObjectAsProperty;
}

bool TPropertyTypedList::CanBeWrappedAsList(const TMetaObject* AObjectAsProperty) {
    if (!AObjectAsProperty) return false;
    const TModelMeta& meta = AObjectAsProperty->GetMeta();
    return MethodNamed(meta, "Add") && MethodNamed(meta, "Clear") &&
           (PropertyNamed(meta, "Items", true) || MethodNamed(meta, "GetItem") || MethodNamed(meta, "GetElement")) &&
           PropertyNamed(meta, "Count", false);
}

int32_t TPropertyTypedList::Count() {
    const TMetaValue v = FCountProperty ? FCountProperty->Get(*FObjectAsProperty, {})
                                        : FGetCountMethod->Invoke(FObjectAsProperty, {});
    return static_cast<int32_t>(v.Value().ToInt64());
}

TMetaObject* TPropertyTypedList::GetItem(int32_t AIndex) {
    const TMetaArgs index{TMetaValue(TValue::Int(AIndex))};
    const TMetaValue v = FItemsProperty ? FItemsProperty->Get(*FObjectAsProperty, index)
                                        : FGetItemMethod->Invoke(FObjectAsProperty, index);
    return v.Object();
}

void TPropertyTypedList::Add(const TMetaValue& AObject) { FAddMethod->Invoke(FObjectAsProperty, {AObject}); }

void TPropertyTypedList::Clear() { FClearMethod->Invoke(FObjectAsProperty, {}); }

std::unique_ptr<TPropertyListEnumerator> TPropertyTypedList::GetEnumerator() {
    // The enumerator keeps a pointer to this wrapper, so the wrapper must outlive it.
    return std::make_unique<TPropertyListEnumerator>(this);
}

// This flag tells whether the wrapped list frees its items, while FOwnsObject tells whether the
// wrapper frees the list. The constructor does not demand the property.
bool TPropertyTypedList::GetOwnsObjects() {
    return TRTTIUtils::GetProperty(*FObjectAsProperty, "OwnsObjects").Value().ToInt64() != 0;
}

void TPropertyTypedList::SetOwnsObjects(bool Value) {
    TRTTIUtils::SetProperty(*FObjectAsProperty, "OwnsObjects", TValue::Bool(Value));
}

void TPropertyTypedList::Sort(const std::string& APropertyName, bool ADescending) {
    const int32_t n = Count();
    // With fewer than two items no property is read, so an unknown name goes unnoticed. Longer
    // lists need a reflected method Exchange, which the constructor does not check, and items that
    // are not null.
    if (n > 1) QuickSort(0, n - 1, APropertyName, ADescending);
}

// Partitions in place around a middle item, so items with equal values may change their relative
// order. For 3, 1, 2 the first pivot is 1: swapping places 0 and 1 gives 1, 3, 2. The next pass
// covers places 1 and 2 with pivot 3 and gives 1, 2, 3.
void TPropertyTypedList::QuickSort(int32_t L, int32_t R, const std::string& APropertyName, bool ADescending) {
    auto compare = [&](TMetaObject* a, TMetaObject* b) {
        const int c = CompareValues(TRTTIUtils::GetProperty(*a, APropertyName), TRTTIUtils::GetProperty(*b, APropertyName));
        return ADescending ? -c : c;
    };
    int32_t I = L;
    do {
        I = L;
        int32_t J = R;
        // The pivot is held as an object, not as an index, because an exchange may move it. It, or
        // an item already exchanged, stops both scans below, so they need no bounds check.
        TMetaObject* P = GetItem((L + R) / 2);
        do {
            while (compare(GetItem(I), P) < 0) ++I;
            while (compare(GetItem(J), P) > 0) --J;
            // When both indexes meet on one item the exchange changes nothing, but the two steps
            // still move them past each other and end the loop.
            if (I <= J) {
                TRTTIUtils::MethodCall(*FObjectAsProperty, "Exchange",
                                       {TMetaValue(TValue::Int(I)), TMetaValue(TValue::Int(J))}, true);
                ++I;
                --J;
            }
        } while (I <= J);
        // Recursion takes the left part and the outer loop goes on with the right one.
        if (L < J) QuickSort(L, J, APropertyName, ADescending);
        L = I;
    } while (I < R);
}

bool TPropertyListEnumerator::MoveNext() {
    // Count is read again at each step, so a list that shrinks meanwhile ends the walk earlier. At
    // the end the position stays where it was, and GetCurrent still asks for that item.
    if (FPosition >= static_cast<int64_t>(FPropertyTypedList->Count()) - 1) return false;
    ++FPosition;
    return true;
}

TMetaObject* TPropertyListEnumerator::GetCurrent() {
    if (FPosition < 0) throw std::runtime_error("Enumerator error: Call MoveNext first");
    return FPropertyTypedList->GetItem(static_cast<int32_t>(FPosition));
}

// With aOwnsObject set, a null result for a missing member means that the object has already been
// freed, so the caller must not use it again. The text of the failure is not passed on.
std::shared_ptr<IWrappedList> WrapAsList(TMetaObject* AObjectAsProperty, bool aOwnsObject) {
    try {
        return std::make_shared<TPropertyTypedList>(AObjectAsProperty, aOwnsObject);
    } catch (const std::exception&) {
        return nullptr;
    }
}
