// Model metadata and the model base.
//
// Every REST model derives from TModelBase and declares once, in one table (TModelMeta), its table
// attributes (TTableName, TTableMatching) and for each field: member, field name ("F" + column as the
// table spells it), JSON name, value kind and TPropertyFields flags, in declaration order, with its
// ancestors' fields after its own. Everything generic reads only that table: property access by name,
// creation by class name, JSON in and out, dataset filling, the SELECT/save/DELETE builders, filters, sort
// and validation.
//
// The 32-bit integer -987654321 means "no value" in every integer field.
//
// Declaring a model:
//   class TFooModel : public TModelBase {
//   public:
//       int32_t Fcodigo = kNoValue;
//       std::string Fnome;
//       NIMBREL_MODEL_DECLARE(TFooModel)
//   };
//   NIMBREL_MODEL_DEFINE(TFooModel, TModelMeta::Table("TBL_FOO")
//       .Field(NB(Fcodigo), "codigo", Pk | Required, fstInteger)
//       .Field(NB(Fnome), "nome", NoFlags, fstString))
#pragma once

#include "platform/DateTime.h"
#include "platform/db/DataSet.h"
#include "Zedirivez/types/report.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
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
};
inline TFieldFlags operator|(TFieldFlags a, TFieldFlags b) { return static_cast<TFieldFlags>(unsigned(a) | unsigned(b)); }

class TModelBase;

struct TFieldMeta {
    std::string Name;      // "Fcodigo"
    std::string JsonName;  // "codigo"
    TFieldKind Kind = TFieldKind::String;
    std::optional<TPropertyFields> Props;
    bool SuppressZero = false;
    bool Marshalled = true;
    bool WriteOnly = false;
    std::function<TValue(const TModelBase&)> Get;
    std::function<void(TModelBase&, const TValue&)> Set;

    // The column (and property) name: the field name without its first character.
    std::string Column() const { return Name.substr(1); }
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

    template <class M, class T>
    TModelMeta& Field(const char* name, T M::*member, const std::string& jsonName, TFieldFlags flags = NoFlags,
                      TFieldSubType subType = fstString, const std::string& friendlyName = std::string());

    // The ancestors' fields follow the model's own.
    TModelMeta& Inherit(const TModelMeta& base);

    const TFieldMeta* ByJsonName(const std::string& jsonName) const;  // without regard to case
    const TFieldMeta* ByName(const std::string& fieldName) const;     // exact
    const TFieldMeta* ByProperty(const std::string& property) const;  // without regard to case

    // The class registry: creation by class name.
    static void Register(const TModelMeta& meta);
    static const TModelMeta* Find(const std::string& className);
};

#define NB(member) #member, &Self::member

// Inside the class body: the metadata accessors.
#define NIMBREL_MODEL_DECLARE(cls)                                  \
    using Self = cls;                                               \
    static const TModelMeta& Meta();                                \
    const TModelMeta& GetMeta() const override { return Meta(); }

// In the source file: the one table of the model.
#define NIMBREL_MODEL_DEFINE(cls, ...)                              \
    const TModelMeta& cls::Meta() {                                 \
        using Self = cls;                                           \
        static const TModelMeta meta = [] {                         \
            TModelMeta m = (__VA_ARGS__);                           \
            m.ClassName = #cls;                                     \
            m.Create = [] { return std::make_unique<cls>(); };      \
            TModelMeta::Register(m);                                \
            return m;                                               \
        }();                                                        \
        return meta;                                                \
    }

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

// ---- field declaration -------------------------------------------------------------------------

namespace model_detail {

template <class T>
constexpr TFieldKind KindOf(unsigned flags) {
    if constexpr (std::is_same_v<T, int32_t>) return TFieldKind::Integer;
    else if constexpr (std::is_same_v<T, int64_t>) return TFieldKind::Int64;
    else if constexpr (std::is_same_v<T, bool>) return TFieldKind::Boolean;
    else if constexpr (std::is_same_v<T, std::string>) return TFieldKind::String;
    else if constexpr (std::is_same_v<T, double>) return (flags & DateTimeKind) ? TFieldKind::DateTime : TFieldKind::Double;
    else static_assert(sizeof(T) == 0, "unsupported model field type");
}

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

template <class M, class T>
TModelMeta& TModelMeta::Field(const char* name, T M::*member, const std::string& jsonName, TFieldFlags flags,
                              TFieldSubType subType, const std::string& friendlyName) {
    TFieldMeta f;
    f.Name = name;
    f.JsonName = jsonName;
    unsigned fl = flags;
    if (subType == fstDate || subType == fstDateTime || subType == fstTTime || (fl & SuppressZero)) fl |= DateTimeKind;
    f.Kind = model_detail::KindOf<T>(fl);
    if (!(fl & NoProps)) {
        TPropertyFields p;
        p.PK = fl & Pk;
        p.FK = fl & Fk;
        p.Required = fl & Required;
        p.FieldSubType = subType;
        p.FriendlyName = friendlyName;
        p.PersistField = !(fl & NotPersist);
        p.InternalSequence = fl & InternalSequence;
        p.SelectField = !(fl & NotSelect);
        f.Props = p;
    }
    f.SuppressZero = fl & SuppressZero;
    f.Marshalled = !(fl & NotMarshalled);
    f.WriteOnly = fl & WriteOnly;
    const TFieldKind kind = f.Kind;
    f.Get = [member, kind](const TModelBase& m) -> TValue {
        const T& v = static_cast<const M&>(m).*member;
        if constexpr (std::is_same_v<T, double>) return model_detail::ToValue(v, kind);
        else return model_detail::ToValue(v);
    };
    f.Set = [member](TModelBase& m, const TValue& v) { model_detail::FromValue(v, static_cast<M&>(m).*member); };
    Fields.push_back(std::move(f));
    return *this;
}
