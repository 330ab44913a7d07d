// TLibRtti: the model layer's reflection, over the models' metadata tables: properties by name, creation
// by class name, JSON names of fields, models to JSON and JSON bodies to models, the required-field check
// and the field and value lists of the statements.
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"
#include "Zedirivez/lib/ReturnError.h"

#include <memory>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Zedirivez/lib/ReturnDefault.h"

enum class TTypeCastJson { tcjString, tcjJson };

class TLibRtti {
public:
    static TValue GetProperty(const TModelBase& Obj, const std::string& PropertyName);
    static void SetProperty(TModelBase& Obj, const std::string& PropertyName, const TValue& Value);
    static TTypeKind GetPropertyType(const TModelBase& Obj, const std::string& PropertyName);

    // A new model of a registered class; raises "A classe \"X\" não foi encontrada." for an unknown name.
    static std::unique_ptr<TModelBase> CreateFromstring(const std::string& AClassName);
    static std::unique_ptr<TModelBase> CreateObject(const TModelMeta& AClass) { return AClass.Create(); }

    // The JSON name of a field (its name, "F" included, matched exactly); empty when missing.
    static std::string GetAttributeFromFieldName(const TModelMeta& AModel, const std::string& AFieldName);
    // The column of the first field whose JSON name matches without regard to case (at most 50
    // characters); empty when none.
    static std::string GetFieldNameFromAttribute(const TModelMeta& AModel, const std::string& AAtributeName);
    static TTypeKind GetFieldPropertyFromAttribute(const TModelMeta& AModel, const std::string& AAtributeName);
    // Whether a field ("F" + column, any case) holds a date: its sub type, or the database's field-type
    // cache for a field without one.
    static bool GetFieldIsDate(const TModelMeta& AModel, const std::string& Afiled);

    // The model as JSON: the no-value marker is written as null; write-only fields are left out.
    static nlohmann::ordered_json ObjectToJson(const TModelBase& ASender);
    static std::string castObjectToJsonString(const TModelBase& ASender, TTypeCastJson ATypeJson);
    // Appends the answer's text of the model, as the envelope writes ObjectToJson's tree (members in the
    // same order, the same number forms, null for the no-value marker), without building the tree.
    // A list's answer passes one memo to all its models, of what every model would write again: the ISO
    // texts of the dates already written (the local-to-UTC conversion asks the C library for the zone each
    // time) and, for the class written last, the text before each member's value ({"name": or ,"name":).
    struct TTextMemo {
        std::unordered_map<uint64_t, std::string> dates;  // by the bits of the value
        const TModelMeta* meta = nullptr;
        std::vector<std::string> heads;  // by field of meta's Fields; empty for a field not written
    };
    static void AppendObjectJson(std::string& out, const TModelBase& ASender, TTextMemo* AMemo = nullptr);
    // The parts of that text, for a writer of the same text from values that are not in a model yet:
    // whether the class's models are written member by member (no child collections, distinct JSON names),
    // the text before each member's value (empty for a member left out), and the value of a member of the
    // field's kind holding an integer (kNoValue is null), a floating or date-time value, or a text.
    static bool WritesMembers(const TModelMeta& AClass);
    static const std::vector<std::string>& MemberHeads(const TModelMeta& AClass, TTextMemo& AMemo);
    static void AppendMemberJson(std::string& out, const TModelBase& ASender, const TFieldMeta& AField, TTextMemo* AMemo);
    static void AppendIntegerJson(std::string& out, int64_t n);
    static void AppendFloatJson(std::string& out, const TFieldMeta& AField, double v, TTextMemo* AMemo);
    static void AppendTextJson(std::string& out, const std::string& s);
    // A JSON body turned into a new model of the class; raises for a body that is not a JSON object.
    static std::unique_ptr<TModelBase> JsonToObject(const TModelMeta& AClass, const nlohmann::ordered_json& AJson);
    static std::unique_ptr<TModelBase> JsonToObject(const TModelMeta& AClass, const std::string& AJson);
    template <class T>
    static std::unique_ptr<T> JsonToObject(const nlohmann::ordered_json& AJson) {
        return std::unique_ptr<T>(static_cast<T*>(JsonToObject(T::Meta(), AJson).release()));
    }
    // Fills an existing model from a JSON object (the conversion and its corrections). A value that cannot
    // become its field's type (an object or array, a text that is no number or no date) raises
    // "<jsonName>: '<value>' is not a valid <kind>"; a write-only field's value shows as "***".
    static void FillFromJson(TModelBase& AObject, const nlohmann::ordered_json& AJson);

    static TReturnError ValidateRequired(const TModelBase& AModel);
    static TSQLData getFieldsToSQL(const TModelBase& AModel, const std::string& AAlias, TKindFileds AkindType,
                                   bool APersistField);
};

// A model as the envelope's object overload serialises it.
class TModelSerializable : public TJsonSerializable {
public:
    explicit TModelSerializable(const TModelBase& model) : model_(model) {}
    TJSONValue ToJSONObject() const override { return TLibRtti::ObjectToJson(model_); }

private:
    const TModelBase& model_;
};
