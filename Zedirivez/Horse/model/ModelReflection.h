// What the model metadata offers to reflection beyond the scalar fields of the REST models:
//   - custom attributes on a class and on its fields (type-erased, found by type: FindAttribute<T>);
//   - TMetaObject, the root of every class that declares a metadata table (models, lists, DAOs);
//   - TMetaValue, a reflected value: empty, a TValue, an enumeration's ordinal, or an object;
//   - the methods and properties that a class declares by name (TMethodMeta, TPropertyMeta), and the
//     members of other types than the scalar ones (enumerations, events, owned objects: TMemberOps).
// A class declares all of it in its one NB_MODEL / NB_CLASS table (ModelBase.h).
#pragma once

#include "platform/db/DataSet.h"
#include "platform/text/BrFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class TModelMeta;

// The base of every attribute that a class or a field carries.
class TCustomAttribute {
public:
    virtual ~TCustomAttribute() = default;
};

using TAttributeList = std::vector<std::shared_ptr<const TCustomAttribute>>;

// The first attribute of class T or of a class derived from it; nullptr when none.
template <class T>
const T* FindAttribute(const TAttributeList& AList) {
    for (auto& a : AList)
        if (auto* p = dynamic_cast<const T*>(a.get())) return p;
    return nullptr;
}

// The JSON key of a field; on a field line it becomes the field's JSON name.
class JSONNameAttribute : public TCustomAttribute {
public:
    explicit JSONNameAttribute(std::string AName) : FName(std::move(AName)) {}
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// The root of the classes that declare a metadata table.
class TMetaObject {
public:
    virtual ~TMetaObject() = default;
    virtual const TModelMeta& GetMeta() const = 0;
};

// A reflected value. An object value either refers to an object that stays with its owner (Ref) or
// hands a new object over to whoever stores it (Own): the first taker gets it, and an object never
// taken is freed with the last copy of the value.
class TMetaValue {
public:
    enum class TKind { Empty, Value, Enumeration, Object };

    TMetaValue() = default;
    TMetaValue(platform::db::TValue AValue) : kind_(TKind::Value), value_(std::move(AValue)) {}
    static TMetaValue Enum(int64_t AOrdinal) {
        TMetaValue v;
        v.kind_ = TKind::Enumeration;
        v.value_ = platform::db::TValue::Int(AOrdinal);
        return v;
    }
    static TMetaValue Ref(TMetaObject* AObject) {
        TMetaValue v;
        v.kind_ = TKind::Object;
        v.object_ = AObject;
        return v;
    }
    static TMetaValue Own(std::unique_ptr<TMetaObject> AObject) {
        TMetaValue v = Ref(AObject.get());
        if (AObject) v.owned_ = std::make_shared<std::unique_ptr<TMetaObject>>(std::move(AObject));
        return v;
    }

    TKind Kind() const { return kind_; }
    bool IsEmpty() const { return kind_ == TKind::Empty; }
    bool IsObject() const { return kind_ == TKind::Object; }
    // The value (Null when empty or an object; the ordinal of an enumeration).
    const platform::db::TValue& Value() const { return value_; }
    TMetaObject* Object() const { return object_; }
    // Whether the value still holds a new object to hand over.
    bool IsOwned() const { return owned_ && *owned_; }
    // The new object, once; nullptr for a referred object or one already taken.
    std::unique_ptr<TMetaObject> Take() const { return owned_ ? std::move(*owned_) : nullptr; }

private:
    TKind kind_ = TKind::Empty;
    platform::db::TValue value_;
    TMetaObject* object_ = nullptr;
    std::shared_ptr<std::unique_ptr<TMetaObject>> owned_;
};

using TMetaArgs = std::vector<TMetaValue>;

// A method by name. A constructor is called without an object and answers the new object (Own).
struct TMethodMeta {
    std::string Name;
    size_t ParamCount = 0;
    bool IsConstructor = false;
    std::function<TMetaValue(TMetaObject*, const TMetaArgs&)> Invoke;
};

// A property that the class declares beside its fields' own properties. An indexed property takes its
// index as the one argument of Get.
struct TPropertyMeta {
    std::string Name;
    bool Indexed = false;
    std::function<TMetaValue(const TMetaObject&, const TMetaArgs&)> Get;  // empty: not readable
    std::function<void(TMetaObject&, const TMetaValue&)> Set;            // empty: not writable
    TAttributeList Attributes;
};

// Members of other types than the scalar kinds. A reference refers to an object that belongs to someone
// else (a dataset's blob field): copies share it, and it is never freed or cloned through the member.
enum class TMemberKind { Enumeration, Event, Object, Reference };

struct TMemberOps {
    TMemberKind Kind;
    TMetaValue (*Get)(const TMetaObject&);
    void (*Set)(TMetaObject&, const TMetaValue&);
    void (*Copy)(const TMetaObject& ASource, TMetaObject& ATarget);  // by value (enumerations, events)
    void (*Reset)(TMetaObject&);                                    // the zero value; an object is freed
    std::unique_ptr<TMetaObject> (*New)();                          // objects: a new one of the member's class
    bool (*Assigned)(const TMetaObject&);                           // events and objects: whether set
};

namespace model_detail {

template <class T>
struct TIsUniquePtr : std::false_type {};
template <class T>
struct TIsUniquePtr<std::unique_ptr<T>> : std::true_type {
    using Element = T;
};
template <class T>
struct TIsFunction : std::false_type {};
template <class S>
struct TIsFunction<std::function<S>> : std::true_type {};

template <auto M>
struct TMemberPointer;
template <class C, class T, T C::*M>
struct TMemberPointer<M> {
    using Class = C;
    using Type = T;
};

[[noreturn]] inline void InvalidCast(const char* what) {
    throw std::runtime_error(std::string("Invalid class typecast: ") + what);
}

// A reflected value as a C++ argument.
template <class T>
T ArgAs(const TMetaValue& v) {
    using U = std::remove_cvref_t<T>;
    using platform::db::TValue;
    if constexpr (std::is_same_v<U, TMetaValue>) {
        return v;
    } else if constexpr (std::is_same_v<U, TValue>) {
        return v.Value();
    } else if constexpr (std::is_same_v<U, bool>) {
        if (v.Value().Kind() == TValue::TKind::Text) {
            const std::string& t = v.Value().RawText();
            return t == "True" || t == "true" || t == "1";
        }
        return v.Value().ToInt64() != 0;
    } else if constexpr (std::is_enum_v<U>) {
        return static_cast<U>(v.Value().ToInt64());
    } else if constexpr (std::is_integral_v<U>) {
        if (v.Value().Kind() == TValue::TKind::Text) {
            int64_t n = 0;
            if (!TBrFormat::TryStrToInt64(v.Value().RawText(), n)) InvalidCast("text to integer");
            return static_cast<U>(n);
        }
        return static_cast<U>(v.Value().ToInt64());
    } else if constexpr (std::is_floating_point_v<U>) {
        if (v.Value().Kind() == TValue::TKind::Text) {
            double d = 0;
            if (!TBrFormat::TryStrToFloat(v.Value().RawText(), d)) InvalidCast("text to float");
            return static_cast<U>(d);
        }
        return static_cast<U>(v.Value().ToDouble());
    } else if constexpr (std::is_same_v<U, std::string>) {
        return v.Value().Kind() == TValue::TKind::Text ? v.Value().RawText() : v.Value().AsText();
    } else if constexpr (std::is_pointer_v<U>) {
        using E = std::remove_cv_t<std::remove_pointer_t<U>>;
        if (!v.Object()) return nullptr;
        auto* p = dynamic_cast<E*>(v.Object());
        if (!p) InvalidCast("object of another class");
        return p;
    } else if constexpr (TIsUniquePtr<U>::value) {
        using E = typename TIsUniquePtr<U>::Element;
        if (!v.Object()) return nullptr;
        if (!dynamic_cast<E*>(v.Object())) InvalidCast("object of another class");
        std::unique_ptr<TMetaObject> o = v.Take();
        if (!o) InvalidCast("an object that its owner keeps");
        return U(static_cast<E*>(o.release()));
    } else {
        static_assert(sizeof(U) == 0, "unsupported argument type");
    }
}

// A C++ result as a reflected value.
template <class R>
TMetaValue ResultOf(R&& r) {
    using U = std::remove_cvref_t<R>;
    using platform::db::TValue;
    if constexpr (std::is_same_v<U, TMetaValue>) return std::forward<R>(r);
    else if constexpr (std::is_same_v<U, TValue>) return TMetaValue(std::forward<R>(r));
    else if constexpr (std::is_same_v<U, bool>) return TMetaValue(TValue::Bool(r));
    else if constexpr (std::is_enum_v<U>) return TMetaValue::Enum(static_cast<int64_t>(r));
    else if constexpr (std::is_integral_v<U>) return TMetaValue(TValue::Int(static_cast<int64_t>(r)));
    else if constexpr (std::is_floating_point_v<U>) return TMetaValue(TValue::Float(static_cast<double>(r)));
    else if constexpr (std::is_convertible_v<U, std::string>) return TMetaValue(TValue::Text(std::string(r)));
    else if constexpr (std::is_pointer_v<U>) return TMetaValue::Ref(const_cast<std::remove_cv_t<std::remove_pointer_t<U>>*>(r));
    else if constexpr (TIsUniquePtr<U>::value) return TMetaValue::Own(std::unique_ptr<TMetaObject>(r.release()));
    else static_assert(sizeof(U) == 0, "unsupported result type");
}

template <class C, class F, class... A, size_t... I>
TMetaValue CallWith(C& c, F f, const TMetaArgs& args, std::index_sequence<I...>) {
    using R = decltype((c.*f)(ArgAs<A>(args[I])...));
    if constexpr (std::is_void_v<R>) {
        (c.*f)(ArgAs<A>(args[I])...);
        return TMetaValue();
    } else {
        return ResultOf((c.*f)(ArgAs<A>(args[I])...));
    }
}

template <class C>
C& ObjectAs(TMetaObject* o) {
    auto* c = dynamic_cast<C*>(o);
    if (!c) InvalidCast("method called on an object of another class");
    return *c;
}

template <class C>
const C& ObjectAs(const TMetaObject& o) {
    auto* c = dynamic_cast<const C*>(&o);
    if (!c) InvalidCast("property read on an object of another class");
    return *c;
}

template <class C, class R, class... A>
TMethodMeta MethodOf(const std::string& name, R (C::*m)(A...)) {
    return {name, sizeof...(A), false, [m](TMetaObject* o, const TMetaArgs& a) {
                return CallWith<C, decltype(m), A...>(ObjectAs<C>(o), m, a, std::index_sequence_for<A...>{});
            }};
}

template <class C, class R, class... A>
TMethodMeta MethodOf(const std::string& name, R (C::*m)(A...) const) {
    return {name, sizeof...(A), false, [m](TMetaObject* o, const TMetaArgs& a) {
                return CallWith<const C, decltype(m), A...>(ObjectAs<C>(o), m, a, std::index_sequence_for<A...>{});
            }};
}

template <class C, class... A, size_t... I>
std::unique_ptr<TMetaObject> Construct(const TMetaArgs& args, std::index_sequence<I...>) {
    return std::make_unique<C>(ArgAs<A>(args[I])...);
}

// The operations of a member of an enumeration, event (std::function), owned-object (unique_ptr) or
// reference (a plain pointer to a reflected class) type.
template <auto M>
struct TMemberOpsOf {
    using C = typename TMemberPointer<M>::Class;
    using T = typename TMemberPointer<M>::Type;
    static constexpr bool IsReference = std::is_pointer_v<T> && std::is_base_of_v<TMetaObject, std::remove_pointer_t<T>>;

    static C& Of(TMetaObject& o) { return static_cast<C&>(o); }
    static const C& Of(const TMetaObject& o) { return static_cast<const C&>(o); }

    static TMetaValue Get(const TMetaObject& o) {
        if constexpr (std::is_enum_v<T>) return TMetaValue::Enum(static_cast<int64_t>(Of(o).*M));
        else if constexpr (TIsUniquePtr<T>::value) return TMetaValue::Ref((Of(o).*M).get());
        else if constexpr (IsReference) return TMetaValue::Ref(Of(o).*M);
        else return TMetaValue();
    }
    static void Set(TMetaObject& o, const TMetaValue& v) {
        if constexpr (std::is_enum_v<T>) {
            Of(o).*M = static_cast<T>(v.Value().ToInt64());
        } else if constexpr (TIsUniquePtr<T>::value) {
            Of(o).*M = ArgAs<T>(v);
        } else if constexpr (IsReference) {
            if (v.IsEmpty()) {
                Of(o).*M = nullptr;
                return;
            }
            if (!v.IsObject() || v.IsOwned()) InvalidCast("value to reference");
            T target = dynamic_cast<T>(v.Object());
            if (v.Object() && !target) InvalidCast("object to reference of another class");
            Of(o).*M = target;
        } else {
            if (!v.IsEmpty() && !(v.IsObject() && !v.Object())) InvalidCast("value to event");
            Of(o).*M = T();
        }
    }
    static void Copy(const TMetaObject& from, TMetaObject& to) {
        if constexpr (!TIsUniquePtr<T>::value) Of(to).*M = Of(from).*M;
    }
    static void Reset(TMetaObject& o) { Of(o).*M = T(); }
    static std::unique_ptr<TMetaObject> New() {
        if constexpr (TIsUniquePtr<T>::value) {
            using E = typename TIsUniquePtr<T>::Element;
            if constexpr (std::is_default_constructible_v<E> && !std::is_abstract_v<E>) return std::make_unique<E>();
        }
        return nullptr;
    }
    static bool Assigned(const TMetaObject& o) {
        if constexpr (std::is_enum_v<T>) return true;
        else return static_cast<bool>(Of(o).*M);
    }

    static constexpr TMemberKind Kind() {
        if constexpr (std::is_enum_v<T>) return TMemberKind::Enumeration;
        else if constexpr (TIsUniquePtr<T>::value) return TMemberKind::Object;
        else if constexpr (IsReference) return TMemberKind::Reference;
        else {
            static_assert(TIsFunction<T>::value,
                          "a member is an enumeration, a std::function, a std::unique_ptr or a reference");
            return TMemberKind::Event;
        }
    }

    static constexpr TMemberOps Ops = {Kind(), &Get, &Set, &Copy, &Reset, &New, &Assigned};
};

template <class... A>
TAttributeList MakeAttributes(A&&... a) {
    TAttributeList list;
    (list.push_back(std::make_shared<const std::remove_cvref_t<A>>(std::forward<A>(a))), ...);
    return list;
}

using TAttributeMaker = TAttributeList (*)();
constexpr TAttributeMaker AttributeMaker() { return nullptr; }
constexpr TAttributeMaker AttributeMaker(TAttributeMaker f) { return f; }

}  // namespace model_detail

// The attribute maker of a field line: nothing, or a function that builds the attributes given.
#define NB_ATTRIBUTES_(...) \
    ::model_detail::AttributeMaker(__VA_OPT__(+[]() { return ::model_detail::MakeAttributes(__VA_ARGS__); }))
