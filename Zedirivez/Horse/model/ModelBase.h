// Model metadata and the model base.
//
// Every REST model derives from TModelBase and declares each field in one line; the lines of a class
// build, once, its metadata table (TModelMeta): the table attributes (TTableName, TTableMatching) and for
// each field its member, field name ("F" + column as the table spells it), column, JSON name, value kind,
// sub type and TPropertyFields flags, in declaration order, with an ancestor's fields after the model's
// own. Everything generic reads only that table: property access by name, creation by class name, JSON in
// and out, dataset filling, the SELECT/save/DELETE builders, filters, sort and validation.
//
// The 32-bit integer -987654321 means "no value" in every integer field.
//
// Declaring a model, at namespace scope:
//   class TFooModel : public TModelBase {
//       NB_MODEL(TFooModel, Table("TBL_FOO"))                    // or Table("TBL_FOO").Matches("A, B"), NoTable()
//       NB_FIELD(int32_t, codigo, Pk | Required)                 // Fcodigo; JSON "codigo"; fstInteger
//       NB_FIELD(std::string, nome_mae, NoFlags)                 // Fnome_mae; JSON "nomeMae"; fstString
//       NB_FIELD_AS(std::string, data_nasc, NoFlags, fstDate)    // a text that holds a date
//       NB_FIELD_AS(TDateTime, hora, NoFlags, fstTTime)          // a date-time member
//       NB_FIELD_JSON(std::string, cpf_n, NoFlags, "cpf")        // a JSON name of its own
//       NB_FIELD_EX(int32_t, seq, Unset, fstInteger, "sequencia", "Sequência")  // everything given
//   };
// A model that extends another model declares NB_MODEL_EXTENDS(TBarModel, TFooModel, Table("TBL_BAR")):
// its own fields come first, then TFooModel's.
//
// The rules of a field line, where the line does not say otherwise:
//   - the member is "F" + column, of the line's type: int32_t, int64_t, double (TDateTime), std::string or bool;
//   - the JSON name is the column in camel case: its first letter in lower case, each "_x" becomes "X";
//   - the sub type follows the type: fstInteger, fstDouble, fstString, fstBoolean. A date, time or
//     date-time sub type on a double member makes it a date-time;
//   - the member starts at the no-value marker when it is an integer key (Pk) or flagged Unset, else at
//     0, false or the empty text.
// For reflection (the framework's models, lists and DAOs; ModelReflection.h), the same table also says:
//   NB_MODEL(TFoo, NoTable().Unit("RadOzar.Model.FooClass")              // qualified name
//                  .Attributes(TAttTable("FOO"), TAttPK("ID"))           // class attributes, in order
//                  .Method("GetList", &Self::GetList)                    // methods by name
//                  .Property("Count", &Self::Count)                      // properties beside the fields'
//                  .Constructor<TFoo, int32_t>("Create"))                // constructors with parameters
//   NB_FIELD_ATT(int32_t, ID, NoFlags, TAttNullID())                     // a field with attributes
//   NB_MEMBER(TModelState, ModelState, TAttNotFillAuto())                // an enumeration, std::function or
//                                                                        // std::unique_ptr member
// A child collection (a parent that owns models of another class, sent as a JSON array):
//   NB_CHILDREN(TItemModel, Itens, NoFlags, "itens", "FqtdeItens")   // FItens (TChildItems); JSON "itens";
//                                                                   // its count in the field FqtdeItens
// It stands among the fields in declaration order (Children, with its position among the scalar fields);
// the JSON of the model writes it there as an array of its items' JSON. NotMarshalled leaves it out.
// OmitInV1 / OmitInV2 on a field or a child collection: the eZavodo payload version that leaves it out.
// NB_CLASS declares the table of a TMetaObject that is not a model. Members of NB_MEMBER lines are among
// AllFields only: the REST code reads Fields, which holds the scalar fields, and never meets them.
// NB_MODEL opens a public section; the field lines follow it, without other uses of __COUNTER__ between
// them. The class registers its metadata when the program starts (TModelMeta::Find, TModelMeta::All).
// Classes local to a function cannot declare fields this way; they build a table with TModelMeta::Field.
#pragma once

#include "platform/DateTime.h"
#include "Zedirivez/Constants/NoValue.h"
#include "platform/db/DataSet.h"
#include "Zedirivez/Horse/model/ModelReflection.h"
#include "Zedirivez/types/report.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using platform::db::TValue;


enum class TFieldSubType { fstInteger, fstDouble, fstTTime, fstDate, fstString, fstDateTime, fstBoolean };
using enum TFieldSubType;

enum class TKindFileds { kfAll, kfPK, kfFK, kfRqueried, kfInternalSequence, kfSimple, kfContainJson, kfSWagProp };

// The kind of a field's value, as the reflection of the original platform reported it.
enum class TTypeKind { tkUnknown, tkInteger, tkInt64, tkFloat, tkUString, tkEnumeration };

// The value kind of a member.
enum class TFieldKind { Integer, Int64, Double, DateTime, String, Boolean };

struct TPropertyFields {
    bool PK = false;
    bool FK = false;
    bool Required = false;
    TFieldSubType FieldSubType = fstString;
    std::string FriendlyName;
    bool PersistField = true;
    bool InternalSequence = false;
    bool SelectField = true;
};

// Flags of a field declaration.
enum TFieldFlags : unsigned {
    NoFlags = 0,
    Pk = 1u << 0,
    Fk = 1u << 1,
    Required = 1u << 2,
    NotPersist = 1u << 3,         // PersistField false
    InternalSequence = 1u << 4,   // filled by the database on insert
    NotSelect = 1u << 5,          // SelectField false
    NoProps = 1u << 6,            // the field carries no TPropertyFields
    SuppressZero = 1u << 7,       // date-time: 0 is "" in JSON
    NotMarshalled = 1u << 8,      // left out of JSON
    WriteOnly = 1u << 9,          // a secret: read from bodies, never written to answers or logs
    DateTimeKind = 1u << 10,      // a double member that holds a TDateTime
    Unset = 1u << 11,             // an integer member that starts at the no-value marker
    // Reflection only (the framework's models):
    CurrencyKind = 1u << 12,      // a double member that holds a currency amount
    PropNotWritable = 1u << 13,   // its property can be read, not written
    PropNotReadable = 1u << 14,   // its property can be written, not read
    PublicField = 1u << 15,       // a public field: no property of its own
    // Payloads sent to eZavodo: the API version (1 or 2) whose payload leaves the field out.
    OmitInV1 = 1u << 16,
    OmitInV2 = 1u << 17,
};
constexpr TFieldFlags operator|(TFieldFlags a, TFieldFlags b) {
    return static_cast<TFieldFlags>(unsigned(a) | unsigned(b));
}

class TModelBase;
class TModelMeta;

// The items of a child collection, owned by their parent.
using TChildItems = std::vector<std::unique_ptr<TModelBase>>;

// The member of a model that a field reads and writes, as a pointer to a member of the root of reflected
// classes; the one that is set matches the member's type.
struct TMemberRef {
    int32_t TMetaObject::*Int32 = nullptr;
    int64_t TMetaObject::*Int64 = nullptr;
    double TMetaObject::*Float = nullptr;
    std::string TMetaObject::*Text = nullptr;
    bool TMetaObject::*Bool = nullptr;

    constexpr TMemberRef() = default;
    constexpr TMemberRef(int32_t TMetaObject::*m) : Int32(m) {}
    constexpr TMemberRef(int64_t TMetaObject::*m) : Int64(m) {}
    constexpr TMemberRef(double TMetaObject::*m) : Float(m) {}
    constexpr TMemberRef(std::string TMetaObject::*m) : Text(m) {}
    constexpr TMemberRef(bool TMetaObject::*m) : Bool(m) {}
};

// What reflection knows of a field beyond what the REST code reads: its attributes, the operations of a
// member of another type (enumeration, event, object) and how its property may be used.
struct TFieldExtra {
    TAttributeList Attributes;
    const TMemberOps* Ops = nullptr;
    const char* TypeName = nullptr;  // the declared type of an Ops member ("TModelState")
    bool Currency = false;
    bool Readable = true;
    bool Writable = true;
    bool Public = false;
};

struct TFieldMeta {
    std::string Name;        // "Fcodigo"
    std::string ColumnName;  // "codigo"
    std::string JsonName;    // "codigo"
    TFieldKind Kind = TFieldKind::String;
    std::optional<TPropertyFields> Props;
    bool SuppressZero = false;
    bool Marshalled = true;
    bool WriteOnly = false;
    bool JsonNameDeclared = false;  // the line gave the JSON name (a JSON-name attribute)
    unsigned OmitVersions = 0;      // bit 0: left out of eZavodo version 1 payloads, bit 1: of version 2
    TMemberRef Member;
    std::shared_ptr<const TFieldExtra> Extra;  // reflection only; none for the REST models' fields

    // The member's value, and its change (converted to the member's type).
    TValue Get(const TMetaObject& m) const;
    void Set(TMetaObject& m, const TValue& v) const;
    // The same for reflection, members of every type included (an object is referred to, not copied).
    TMetaValue GetValue(const TMetaObject& m) const;
    void SetValue(TMetaObject& m, const TMetaValue& v) const;

    const TAttributeList& Attributes() const;
    const TMemberOps* Ops() const { return Extra ? Extra->Ops : nullptr; }
    bool IsPublic() const { return Extra && Extra->Public; }
    bool IsReadable() const { return !Extra || Extra->Readable; }
    bool IsWritable() const { return !Extra || Extra->Writable; }
    // The name of the member's type as the framework's statement builders read it: "Integer", "Int64",
    // "Double", "Currency", "TDate", "TDateTime", "TTime", "string", "Boolean", or the declared name of
    // an enumeration, event or object member.
    std::string TypeName() const;

    // The column (and property) name: the field name without its first character.
    const std::string& Column() const { return ColumnName; }
    TTypeKind TypeKind() const;
    bool IsInteger() const { return Kind == TFieldKind::Integer || Kind == TFieldKind::Int64; }
    bool IsDate() const;
};

// A child collection of a class: its member, JSON name, count field and item class.
struct TChildMeta {
    std::string Name;        // "FItens"
    std::string JsonName;    // "itens"
    std::string CountField;  // the field that counts its items ("FqtdeItens"), or empty
    TChildItems TMetaObject::*Items = nullptr;
    const TModelMeta& (*ItemMeta)() = nullptr;
    size_t Position = 0;     // how many of the class's scalar fields (Fields) come before it
    bool Marshalled = true;
    unsigned OmitVersions = 0;

    TChildItems& Of(TMetaObject& m) const { return m.*Items; }
    const TChildItems& Of(const TMetaObject& m) const { return m.*Items; }
};

class TModelMeta {
public:
    std::string ClassName;
    std::string UnitName;             // the unit path of the qualified name ("RadOzar.Model.FooClass")
    TAttributeList ClassAttributes;   // in declaration order
    std::string TableName;
    bool HasTableName = false;
    bool ParseJSONBody = false;
    std::string Matching;
    std::vector<TFieldMeta> Fields;      // the scalar fields: what the statement builders and JSON read
    std::vector<TFieldMeta> AllFields;   // every field in reflection order, members of other types included
    std::vector<TChildMeta> Children;    // the child collections, in declaration order
    std::vector<TMethodMeta> Methods;    // own methods first, then the ancestors'
    std::vector<TPropertyMeta> Properties;
    std::function<std::unique_ptr<TModelBase>()> Create;       // models only
    std::function<std::unique_ptr<TMetaObject>()> NewObject;   // any class; empty for an abstract one

    // The unit path and the class name joined by a dot; the class name without a unit.
    std::string QualifiedName() const { return UnitName.empty() ? ClassName : UnitName + "." + ClassName; }

    static TModelMeta Table(const std::string& tableName, bool parseJSONBody = false);
    static TModelMeta NoTable();
    TModelMeta& Matches(const std::string& matching) {
        Matching = matching;
        return *this;
    }
    TModelMeta& Unit(const std::string& unitName) {
        UnitName = unitName;
        return *this;
    }
    // Class attributes, in order: Attributes(TAttTable("FOO"), TAttPK("ID")).
    template <class... A>
    TModelMeta& Attributes(A&&... a) {
        for (auto& att : model_detail::MakeAttributes(std::forward<A>(a)...)) ClassAttributes.push_back(att);
        return *this;
    }
    // A method by name (the member function's parameters and result convert from and to TMetaValue).
    template <class F>
    TModelMeta& Method(const std::string& name, F member) {
        Methods.push_back(model_detail::MethodOf(name, member));
        return *this;
    }
    // A constructor by name, with the parameter types given: Constructor<TFoo, int32_t>("Create").
    template <class C, class... A>
    TModelMeta& Constructor(const std::string& name) {
        Methods.push_back({name, sizeof...(A), true, [](TMetaObject*, const TMetaArgs& a) {
                               return TMetaValue::Own(model_detail::Construct<C, A...>(a, std::index_sequence_for<A...>{}));
                           }});
        return *this;
    }
    // A property over a getter (and a setter).
    template <class C, class R>
    TModelMeta& Property(const std::string& name, R (C::*getter)() const) {
        TPropertyMeta p;
        p.Name = name;
        p.Get = [getter](const TMetaObject& o, const TMetaArgs&) {
            return model_detail::ResultOf((model_detail::ObjectAs<C>(o).*getter)());
        };
        Properties.push_back(std::move(p));
        return *this;
    }
    template <class C, class R, class A>
    TModelMeta& Property(const std::string& name, R (C::*getter)() const, void (C::*setter)(A)) {
        Property(name, getter);
        Properties.back().Set = [setter](TMetaObject& o, const TMetaValue& v) {
            (model_detail::ObjectAs<C>(&o).*setter)(model_detail::ArgAs<A>(v));
        };
        return *this;
    }
    // An indexed property read by a getter of one index.
    template <class C, class R, class I>
    TModelMeta& IndexedProperty(const std::string& name, R (C::*getter)(I) const) {
        TPropertyMeta p;
        p.Name = name;
        p.Indexed = true;
        p.Get = [getter](const TMetaObject& o, const TMetaArgs& a) {
            if (a.size() != 1) model_detail::InvalidCast("indexed property without its index");
            return model_detail::ResultOf((model_detail::ObjectAs<C>(o).*getter)(model_detail::ArgAs<I>(a[0])));
        };
        Properties.push_back(std::move(p));
        return *this;
    }

    // One field: `name` is "F" + column; a null `jsonName` takes the column in camel case.
    TModelMeta& AddField(const char* name, TMemberRef member, const char* jsonName, TFieldFlags flags,
                         TFieldSubType subType, const char* friendlyName);
    template <class M, class T>
    TModelMeta& Field(const char* name, T M::*member, const std::string& jsonName, TFieldFlags flags = NoFlags,
                      TFieldSubType subType = fstString, const std::string& friendlyName = std::string()) {
        return AddField(name, TMemberRef(static_cast<T TMetaObject::*>(member)), jsonName.c_str(), flags, subType,
                        friendlyName.c_str());
    }
    // A field with attributes, or a member of another type (ops), as a field line declares it.
    TModelMeta& AddField(const char* name, TMemberRef member, const char* jsonName, TFieldFlags flags,
                         TFieldSubType subType, const char* friendlyName, TAttributeList attributes,
                         const TMemberOps* ops, const char* typeName);

    // The ancestors' fields follow the model's own.
    TModelMeta& Inherit(const TModelMeta& base);

    const TFieldMeta* ByJsonName(const std::string& jsonName) const;  // without regard to case
    const TFieldMeta* ByName(const std::string& fieldName) const;     // exact
    const TFieldMeta* ByProperty(const std::string& property) const;  // without regard to case

    // The class registry: creation by class name, and every registered model class (by class name).
    // Classes that are not models (lists, DAOs) are found by name too, but are not among All.
    static void Register(const TModelMeta& meta);
    static const TModelMeta* Find(const std::string& className);
    static const TModelMeta* FindQualified(const std::string& qualifiedName);
    static std::vector<const TModelMeta*> All();
};

// For a table built by hand with TModelMeta::Field: the member's name and its pointer.
#define NB(member) #member, &Self::member

// ---- field lines -------------------------------------------------------------------------------

namespace model_detail {

template <int N>
struct TFieldSlot {};

// What one field line says, as a constant.
struct TFieldLine {
    const char* Name;
    TMemberRef Member;
    const char* JsonName;  // nullptr: the column in camel case
    TFieldFlags Flags;
    TFieldSubType SubType;
    const char* FriendlyName;
    TAttributeMaker Attributes = nullptr;
    const TMemberOps* Ops = nullptr;
    const char* TypeName = nullptr;
    // A child collection's line: its member and item class, and the name of its count field.
    TChildItems TMetaObject::*ChildItems = nullptr;
    const TModelMeta& (*ChildMeta)() = nullptr;
    const char* CountField = nullptr;
};

// The table of a class: its attributes, its own fields, then its ancestor's.
TModelMeta BuildMeta(const char* className, TModelMeta attributes, std::unique_ptr<TModelBase> (*create)(),
                     const TFieldLine* lines, size_t count, const TModelMeta* ancestor,
                     std::unique_ptr<TMetaObject> (*newObject)() = nullptr);

template <class C>
constexpr bool Creatable() {
    return std::is_default_constructible_v<C> && !std::is_abstract_v<C>;
}

template <class C>
std::unique_ptr<TModelBase> (*ModelCreator())() {
    if constexpr (std::is_base_of_v<TModelBase, C> && Creatable<C>())
        return []() -> std::unique_ptr<TModelBase> { return std::make_unique<C>(); };
    else return nullptr;
}

template <class C>
std::unique_ptr<TMetaObject> (*ObjectCreator())() {
    if constexpr (Creatable<C>()) return []() -> std::unique_ptr<TMetaObject> { return std::make_unique<C>(); };
    else return nullptr;
}

template <class T>
constexpr TFieldSubType SubTypeOf() {
    if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) return fstInteger;
    else if constexpr (std::is_same_v<T, double>) return fstDouble;
    else if constexpr (std::is_same_v<T, std::string>) return fstString;
    else if constexpr (std::is_same_v<T, bool>) return fstBoolean;
    else static_assert(sizeof(T) == 0, "unsupported model field type");
}

template <class T>
T Initial(TFieldFlags flags) {
    if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) return (flags & (Pk | Unset)) ? kNoValue : 0;
    else return T();
}

}  // namespace model_detail

#define NB_MODEL(cls, ...) NB_MODEL_BODY_(cls, nullptr, TModelMeta::__VA_ARGS__)
#define NB_MODEL_EXTENDS(cls, ancestor, ...) NB_MODEL_BODY_(cls, &ancestor::Meta(), TModelMeta::__VA_ARGS__)
// A reflected class that is not a model (a list, a DAO): the same table, on a TMetaObject.
#define NB_CLASS(cls, ...) NB_MODEL_BODY_(cls, nullptr, TModelMeta::__VA_ARGS__)
#define NB_CLASS_EXTENDS(cls, ancestor, ...) NB_MODEL_BODY_(cls, &ancestor::Meta(), TModelMeta::__VA_ARGS__)

// A scalar field with attributes: NB_FIELD_ATT(int32_t, ID, NoFlags, TAttNullID()).
#define NB_FIELD_ATT(type, column, flags, ...) \
    NB_FIELD_ATT_EX(type, column, flags, ::model_detail::SubTypeOf<type>(), nullptr, __VA_ARGS__)
#define NB_FIELD_ATT_AS(type, column, flags, subType, ...) \
    NB_FIELD_ATT_EX(type, column, flags, subType, nullptr, __VA_ARGS__)
#define NB_FIELD_ATT_EX(type, column, flags, subType, jsonName, ...) \
    NB_FIELD_LINE_ATT_(type, column, flags, subType, jsonName, __COUNTER__, NB_ATTRIBUTES_(__VA_ARGS__))
// A member of an enumeration, event (std::function) or owned-object (std::unique_ptr) type, with its
// attributes: NB_MEMBER(TModelState, ModelState, TAttNotFillAuto()). It starts at its type's zero value.
#define NB_MEMBER(type, name, ...) NB_MEMBER_LINE_(type, name, __COUNTER__, NB_ATTRIBUTES_(__VA_ARGS__))
// A reference to an object that belongs to someone else (type*, starting as nullptr), whose type name is
// the class's: NB_REFERENCE(TBlobField, EDITAL) for a dataset's blob field.
#define NB_REFERENCE(type, name, ...) NB_MEMBER_LINE_(type*, name, __COUNTER__, NB_ATTRIBUTES_(__VA_ARGS__), #type)

#define NB_CHILDREN(itemType, name, flags, jsonName, countField) \
    NB_CHILDREN_LINE_(itemType, name, flags, jsonName, countField, __COUNTER__)
#define NB_CHILDREN_LINE_(itemType, name, flags, jsonName, countField, counter)                                  \
    TChildItems F##name;                                                                                         \
    static constexpr ::model_detail::TFieldLine NbField(::model_detail::TFieldSlot<counter - NbFirstSlot>) {    \
        return {"F" #name, TMemberRef(), jsonName, flags, fstString, nullptr, nullptr, nullptr, nullptr,         \
                static_cast<TChildItems TMetaObject::*>(&Self::F##name), &itemType::Meta, countField};          \
    }

#define NB_FIELD(type, column, flags) \
    NB_FIELD_EX(type, column, flags, ::model_detail::SubTypeOf<type>(), nullptr, nullptr)
#define NB_FIELD_AS(type, column, flags, subType) NB_FIELD_EX(type, column, flags, subType, nullptr, nullptr)
#define NB_FIELD_JSON(type, column, flags, jsonName) \
    NB_FIELD_EX(type, column, flags, ::model_detail::SubTypeOf<type>(), jsonName, nullptr)
#define NB_FIELD_EX(type, column, flags, subType, jsonName, friendlyName) \
    NB_FIELD_LINE_(type, column, flags, subType, jsonName, friendlyName, __COUNTER__)

// The member, and the constant of its line, numbered from the class's NB_MODEL line on.
#define NB_FIELD_LINE_(type, column, flags, subType, jsonName, friendlyName, counter)                           \
    type F##column = ::model_detail::Initial<type>(flags);                                                       \
    static constexpr ::model_detail::TFieldLine NbField(::model_detail::TFieldSlot<counter - NbFirstSlot>) {    \
        return {"F" #column, TMemberRef(static_cast<type TMetaObject::*>(&Self::F##column)), jsonName, flags,   \
                subType, friendlyName};                                                                          \
    }

#define NB_FIELD_LINE_ATT_(type, column, flags, subType, jsonName, counter, attributes)                       \
    type F##column = ::model_detail::Initial<type>(flags);                                                       \
    static constexpr ::model_detail::TFieldLine NbField(::model_detail::TFieldSlot<counter - NbFirstSlot>) {    \
        return {"F" #column, TMemberRef(static_cast<type TMetaObject::*>(&Self::F##column)), jsonName, flags,   \
                subType, nullptr, attributes, nullptr, nullptr};                                                 \
    }

#define NB_MEMBER_LINE_(type, name, counter, attributes, ...)                                                   \
    type F##name{};                                                                                              \
    static constexpr ::model_detail::TFieldLine NbField(::model_detail::TFieldSlot<counter - NbFirstSlot>) {    \
        return {"F" #name, TMemberRef(), nullptr, NoFlags, fstString, nullptr, attributes,                        \
                &::model_detail::TMemberOpsOf<&Self::F##name>::Ops, NB_TYPE_NAME_(#type __VA_OPT__(, ) __VA_ARGS__)}; \
    }
#define NB_TYPE_NAME_(declared, ...) NB_TYPE_NAME_PICK_(declared __VA_OPT__(, ) __VA_ARGS__, declared)
#define NB_TYPE_NAME_PICK_(declared, given, ...) given

// The class's metadata accessors, the table of its field lines and its registration at start.
#define NB_MODEL_BODY_(cls, ancestor, ...)                                                                   \
public:                                                                                                          \
    using Self = cls;                                                                                            \
    static const TModelMeta& Meta() { return NbMeta<0>(); }                                                      \
    const TModelMeta& GetMeta() const override { return Meta(); }                                                \
                                                                                                                 \
private:                                                                                                         \
    static constexpr int NbFirstSlot = __COUNTER__;                                                              \
    static constexpr void NbField(::model_detail::TFieldSlot<0>) {}                                              \
    template <int I>                                                                                             \
    static constexpr int NbCountLines() {                                                                        \
        if constexpr (requires { NbField(::model_detail::TFieldSlot<I>{}); }) return NbCountLines<I + 1>();      \
        else return I - 1;                                                                                       \
    }                                                                                                            \
    template <int... I>                                                                                          \
    static constexpr std::array<::model_detail::TFieldLine, sizeof...(I)> NbLines(std::integer_sequence<int, I...>) { \
        return {NbField(::model_detail::TFieldSlot<I + 1>{})...};                                                \
    }                                                                                                            \
    /* A template, so that the lines are read once the class is complete. */                                     \
    template <int N>                                                                                             \
    static const TModelMeta& NbMeta() {                                                                          \
        static constexpr auto lines = NbLines(std::make_integer_sequence<int, NbCountLines<N + 1>()>{});         \
        static const TModelMeta meta = ::model_detail::BuildMeta(                                                \
            #cls, (__VA_ARGS__), ::model_detail::ModelCreator<cls>(), lines.data(), lines.size(), ancestor,          \
            ::model_detail::ObjectCreator<cls>());                                                                \
        return meta;                                                                                             \
    }                                                                                                            \
    static inline const bool NbRegistered = (TModelMeta::Register(Meta()), true);                                \
                                                                                                                 \
public:

// TSQLData: the table, matching, column list and value list of a model.
struct TSQLData {
    std::string table;
    std::string matching;
    std::string Fields;
    std::string values;
};

class TModelBase : public TMetaObject {
public:

    // The list SELECT, with the request's query keys as its WHERE and ORDER BY.
    virtual std::string getSelect(const std::string& AAlias);
    // The save: a plain INSERT for a new row of a single generated key, else UPDATE OR INSERT ... MATCHING,
    // RETURNING the key columns.
    virtual std::string getDDLSave(const std::string& Amathing, const std::string& ARetuning);
    // The DELETE; raises "Informe um registro para exclusão." without a condition.
    virtual std::string getDDLDelete(const std::string& AWhere);

    void SetJson(const std::string& Ajson) { FJSON = Ajson; }
    const std::string& GetJson() const { return FJSON; }
    void SetQueryFilter(const std::map<std::string, std::string>* AqueryFilter) { FQueryFilter = AqueryFilter; }
    const std::map<std::string, std::string>* QueryFilter() const { return FQueryFilter; }
    void SetHashCode(TRequestRef AReq) { FHASHCode = AReq; }
    TRequestRef GetObjHashCode() const { return FHASHCode; }
    TModelBase* This() { return this; }

    TValue GetFieldValue(const std::string& aFieldName) const;
    void SetFieldValue(const std::string& aFieldName, const TValue& Value);
    TTypeKind GetFieldType(const std::string& aFieldName) const;
    TTypeKind GetFieldTypeFromAtribute(const std::string& aJsonName) const;

    // The model as JSON: answers' form (null for the no-value marker; write-only fields left out).
    std::string ToJsonstring() const;
    nlohmann::ordered_json ToJson() const;

protected:
    // " WHERE " and the condition of the request's query keys, or "" when there is none.
    std::string QueryFilterWhere() const;

    std::string FJSON;
    TRequestRef FHASHCode;
    const std::map<std::string, std::string>* FQueryFilter = nullptr;
};

namespace model_detail {

TValue ToValue(int32_t v);
TValue ToValue(int64_t v);
TValue ToValue(bool v);
TValue ToValue(const std::string& v);
TValue ToValue(double v, TFieldKind kind);
void FromValue(const TValue& v, int32_t& out);
void FromValue(const TValue& v, int64_t& out);
void FromValue(const TValue& v, bool& out);
void FromValue(const TValue& v, std::string& out);
void FromValue(const TValue& v, double& out);
// A text as a floating member reads it: a number (decimal comma, or a point when there is no comma), else a
// date with or without time, else an ISO-8601 date; false when it is none of these.
bool TryTextToDouble(const std::string& text, double& out);

}  // namespace model_detail
