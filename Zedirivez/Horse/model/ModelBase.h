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
// NB_MODEL opens a public section; the field lines follow it, without other uses of __COUNTER__ between
// them. The class registers its metadata when the program starts (TModelMeta::Find, TModelMeta::All).
// Classes local to a function cannot declare fields this way; they build a table with TModelMeta::Field.
#pragma once

#include "platform/DateTime.h"
#include "platform/db/DataSet.h"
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

constexpr int32_t kNoValue = -987654321;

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
};
constexpr TFieldFlags operator|(TFieldFlags a, TFieldFlags b) {
    return static_cast<TFieldFlags>(unsigned(a) | unsigned(b));
}

class TModelBase;

// The member of a model that a field reads and writes, as a pointer to a member of the model base; the
// one that is set matches the member's type.
struct TMemberRef {
    int32_t TModelBase::*Int32 = nullptr;
    int64_t TModelBase::*Int64 = nullptr;
    double TModelBase::*Float = nullptr;
    std::string TModelBase::*Text = nullptr;
    bool TModelBase::*Bool = nullptr;

    constexpr TMemberRef() = default;
    constexpr TMemberRef(int32_t TModelBase::*m) : Int32(m) {}
    constexpr TMemberRef(int64_t TModelBase::*m) : Int64(m) {}
    constexpr TMemberRef(double TModelBase::*m) : Float(m) {}
    constexpr TMemberRef(std::string TModelBase::*m) : Text(m) {}
    constexpr TMemberRef(bool TModelBase::*m) : Bool(m) {}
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
    TMemberRef Member;

    // The member's value, and its change (converted to the member's type).
    TValue Get(const TModelBase& m) const;
    void Set(TModelBase& m, const TValue& v) const;

    // The column (and property) name: the field name without its first character.
    const std::string& Column() const { return ColumnName; }
    TTypeKind TypeKind() const;
    bool IsInteger() const { return Kind == TFieldKind::Integer || Kind == TFieldKind::Int64; }
    bool IsDate() const;
};

class TModelMeta {
public:
    std::string ClassName;
    std::string TableName;
    bool HasTableName = false;
    bool ParseJSONBody = false;
    std::string Matching;
    std::vector<TFieldMeta> Fields;
    std::function<std::unique_ptr<TModelBase>()> Create;

    static TModelMeta Table(const std::string& tableName, bool parseJSONBody = false);
    static TModelMeta NoTable();
    TModelMeta& Matches(const std::string& matching) {
        Matching = matching;
        return *this;
    }

    // One field: `name` is "F" + column; a null `jsonName` takes the column in camel case.
    TModelMeta& AddField(const char* name, TMemberRef member, const char* jsonName, TFieldFlags flags,
                         TFieldSubType subType, const char* friendlyName);
    template <class M, class T>
    TModelMeta& Field(const char* name, T M::*member, const std::string& jsonName, TFieldFlags flags = NoFlags,
                      TFieldSubType subType = fstString, const std::string& friendlyName = std::string()) {
        return AddField(name, TMemberRef(static_cast<T TModelBase::*>(member)), jsonName.c_str(), flags, subType,
                        friendlyName.c_str());
    }

    // The ancestors' fields follow the model's own.
    TModelMeta& Inherit(const TModelMeta& base);

    const TFieldMeta* ByJsonName(const std::string& jsonName) const;  // without regard to case
    const TFieldMeta* ByName(const std::string& fieldName) const;     // exact
    const TFieldMeta* ByProperty(const std::string& property) const;  // without regard to case

    // The class registry: creation by class name, and every registered class (by class name).
    static void Register(const TModelMeta& meta);
    static const TModelMeta* Find(const std::string& className);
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
};

// The table of a class: its attributes, its own fields, then its ancestor's.
TModelMeta BuildMeta(const char* className, TModelMeta attributes, std::unique_ptr<TModelBase> (*create)(),
                     const TFieldLine* lines, size_t count, const TModelMeta* ancestor);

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
        return {"F" #column, TMemberRef(static_cast<type TModelBase::*>(&Self::F##column)), jsonName, flags,    \
                subType, friendlyName};                                                                          \
    }

// The class's metadata accessors, the table of its field lines and its registration at start.
#define NB_MODEL_BODY_(cls, ancestor, attributes)                                                                \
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
            #cls, attributes, [] () -> std::unique_ptr<TModelBase> { return std::make_unique<cls>(); },          \
            lines.data(), lines.size(), ancestor);                                                                \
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

class TModelBase {
public:
    virtual ~TModelBase() = default;
    virtual const TModelMeta& GetMeta() const = 0;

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
