// TRTTIUtils: the framework's reflection toolbox over the classes' metadata tables (ModelBase.h): fields,
// properties and methods by name, creation by qualified class name, cloning and copying, dataset rows
// into objects, values as text, objects as JSON and the attribute questions of the framework DAO.
//
// Name lookups ignore ASCII letter case and take the first match in the metadata's order (a class's own
// members before its ancestors'); MethodCall alone compares method names exactly. A field's property is
// named as its column (field "FNOME", property "NOME"); the attributes of a field line belong to both.
// Failures are std::runtime_error with the fixed English messages below. Stateless: the metadata is
// read-only once the program runs, so any thread may call these on objects it owns.
#pragma once

#include "RadOzar/AttributesClass.h"
#include "RadOzar/ConstantsClass.h"
#include "Zedirivez/Horse/model/ModelBase.h"
#include "platform/db/DataSet.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

// An attribute that carries one text (a property's custom display format).
class StringValueAttribute : public TCustomAttribute {
public:
    explicit StringValueAttribute(std::string Value) : FValue(std::move(Value)) {}
    const std::string& Value() const { return FValue; }
    void SetValue(const std::string& AValue) { FValue = AValue; }

private:
    std::string FValue;
};

// A property of a reflected class: a field's property or one that the class declares.
class TRttiProperty {
public:
    TRttiProperty() = default;
    explicit TRttiProperty(const TFieldMeta* AField) : FField(AField) {}
    explicit TRttiProperty(const TPropertyMeta* ADeclared) : FDeclared(ADeclared) {}

    explicit operator bool() const { return FField || FDeclared; }
    std::string Name() const;
    bool IsReadable() const;
    bool IsWritable() const;
    const TAttributeList& Attributes() const;
    // The field behind the property; none for a declared property.
    const TFieldMeta* Field() const { return FField; }
    const TPropertyMeta* Declared() const { return FDeclared; }
    TMetaValue GetValue(const TMetaObject& AObject) const;
    void SetValue(TMetaObject& AObject, const TMetaValue& AValue) const;

private:
    const TFieldMeta* FField = nullptr;
    const TPropertyMeta* FDeclared = nullptr;
};

class TRTTIUtils {
public:
    // ---- members by name ----
    // The first method named exactly AMethodName with as many parameters as values given, called with
    // them. None: raises "Cannot find compatible method "X" in the object", or answers an empty value.
    static TMetaValue MethodCall(TMetaObject& AObject, const std::string& AMethodName, const TMetaArgs& AParameters,
                                 bool RaiseExceptionIfNotFound = true);
    // The first method of that name (any case), or nullptr.
    static const TMethodMeta* GetMethod(const TMetaObject& AObject, const std::string& AMethodName);
    // Field "F" + name, else the property; neither: "Cannot get RTTI for property [T.X]".
    static TMetaValue GetField(const TMetaObject& Obj, const std::string& PropertyName);
    // Field "F" + name, else the property (left alone when not writable); neither:
    // "Cannot get RTTI for field or property [T.X]".
    static void SetField(TMetaObject& Obj, const std::string& PropertyName, const TMetaValue& Value);
    // Raise "Cannot get RTTI for property [T.X]", "Property is not readable [T.X]" or
    // "Property is not writeable [T.X]".
    static TMetaValue GetProperty(const TMetaObject& Obj, const std::string& PropertyName);
    static void SetProperty(TMetaObject& Obj, const std::string& PropertyName, const TMetaValue& Value);
    // The value as TValueAsString writes it, with its type word and its StringValueAttribute format;
    // empty for a property that cannot be read or does not exist.
    static std::string GetPropertyAsString(const TMetaObject& Obj, const TRttiProperty& AProperty);
    static std::string GetPropertyAsString(const TMetaObject& Obj, const std::string& PropertyName);
    // The property's type word (GetFieldType); empty when there is no such property.
    static std::string GetPropertyType(const TMetaObject& AObject, const std::string& APropertyName);
    static bool ExistsProperty(const TMetaObject& AObject, const std::string& APropertyName, TRttiProperty& AProperty);
    // Every property of the class, in order.
    static void ForEachProperty(const TModelMeta& Clazz, const std::function<void(const TRttiProperty&)>& Proc);
    static TRttiProperty FindProperty(const TModelMeta& AClass, const std::string& APropertyName);
    static const TFieldMeta* FindField(const TModelMeta& AClass, const std::string& AFieldName);

    // ---- values as text ----
    // By the value's kind: integers as digits, texts as they are, an enumeration (Boolean included) as
    // "True"/"False" for the word "boolean" and "(enumeration)" otherwise, an object as its qualified
    // class name, an empty value as empty text; a float by the word: "datetime", "date" and "time" as
    // date and time texts (CustomFormat, when given, formats the whole value, its whole days or its
    // fraction of a day), any other word as the shortest number text or the number picture CustomFormat.
    static std::string TValueAsString(const TMetaValue& Value, const std::string& PropertyType,
                                      const std::string& CustomFormat);
    // "string", "integer", "date", "datetime", "decimal" (currency), "time", "float", "boolean" (any
    // enumeration), or empty.
    static std::string GetFieldType(const TRttiProperty& AProp);
    static std::string GetFieldType(const TFieldMeta& AField);
    // Whether the two values' text forms are equal (case-sensitive).
    static bool EqualValues(const TMetaValue& ASource, const TMetaValue& ADestination);
    // The object as JSON (its fields by JSON name; related objects nested, lists as arrays; dates as
    // ISO-8601 UTC texts), with every JSON number equal to -987654321 written as null. tcjJson escapes
    // characters outside ASCII; another value of ATypeJson gives empty text.
    static std::string castObjectToJsonString(const TMetaObject& ASender, TRadOzarTypeCastJson ATypeJson);

    // ---- types and instances ----
    // The class of a qualified name (a class without a unit by its name); nullptr when none.
    static const TModelMeta* FindType(const std::string& QualifiedName);
    static const TModelMeta* StringToClass(const std::string& AQualifiedName) { return FindType(AQualifiedName); }
    // A new instance by its parameterless constructor; a class without one raises "Cannot find a propert
    // constructor for T"; an unknown name "Cannot find RTTI for X. Hint: Is the specified classtype linked
    // in the module?".
    static std::unique_ptr<TMetaObject> CreateObject(const TModelMeta& AClass);
    static std::unique_ptr<TMetaObject> CreateObject(const std::string& AQualifiedClassName);
    // A new instance by the class's first constructor named "Create" (any case) with the values given
    // (the parameterless constructor counts as "Create" without values).
    static std::unique_ptr<TMetaObject> BuildClass(const std::string& AQualifiedName, const TMetaArgs& Params);

    // ---- copying ----
    // A new object of the same class with the content copied: values by value, related objects cloned,
    // lists of objects filled with clones of the items; a list object gives a new list of cloned items.
    // Errors come again as "Erro grave: TRTTIUtils.Clone [T]: " CR LF and the message.
    static std::unique_ptr<TMetaObject> Clone(const TMetaObject* AObject);
    template <class T>
        requires std::is_base_of_v<TMetaObject, T>
    static std::unique_ptr<T> Clone(const T& AObject) {
        return std::unique_ptr<T>(static_cast<T*>(Clone(static_cast<const TMetaObject*>(&AObject)).release()));
    }
    // Copies into an existing object: values by value; a list into the target's list (cleared, then a
    // clone of every source item; nothing when the target holds no list); any other object into the
    // target's object, or a clone of it when the target holds none. Nothing for no target.
    static void CopyObject(const TMetaObject* SourceObj, TMetaObject* TargetObj);
    // Every field of the target from the source's field of the same name (any case); true when every
    // field was copied without error. Object fields of the target are emptied.
    static bool UpdateFields(const TMetaObject& ASource, TMetaObject& ATarget);
    static bool UpdateField(const TFieldMeta* AFieldTarget, const TMetaObject& ASource, TMetaObject& ATarget);

    // ---- datasets ----
    // The properties of the object from the columns of the current row named like them (any case),
    // except "ID"; a 32-bit or narrower integer column as an integer.
    static void DatasetToObject(const platform::db::TMemDataSet& Dataset, TMetaObject& Obj);
    // The property named like the field.
    static void ObjectToDataSet(const TMetaObject& Obj, const platform::db::TFieldDef& Field, platform::db::TValue& Value);

    // ---- attributes ----
    // Whether the field carries the null rule AAttr (classes compared exactly); asked for
    // TAttNullIDZeroNegative, any of the four rules answers.
    static bool GetNullValue(const TFieldMeta& AField, const std::type_info& AAttr);
    template <class TAtt>
    static bool GetNullValue(const TFieldMeta& AField) {
        return GetNullValue(AField, typeid(TAtt));
    }
    template <class T>
    static const T* GetAttribute(const TFieldMeta& AField) {
        return FindAttribute<T>(AField.Attributes());
    }
    template <class T>
    static bool HasAttribute(const TFieldMeta& AField) {
        return GetAttribute<T>(AField) != nullptr;
    }
    template <class T>
    static bool HasAttribute(const TRttiProperty& AProperty) {
        return FindAttribute<T>(AProperty.Attributes()) != nullptr;
    }
    template <class T>
    static bool HasAttribute(const TRttiProperty& AProperty, const T*& AAttribute) {
        AAttribute = FindAttribute<T>(AProperty.Attributes());
        return AAttribute != nullptr;
    }
    template <class T>
    static bool HasStringValueAttribute(const TRttiProperty& AProperty, std::string& AValue) {
        const T* a = FindAttribute<T>(AProperty.Attributes());
        AValue = a ? a->Value() : std::string();
        return a != nullptr;
    }
    // The field name without its first letter (at most 50 characters) of the first field whose declared
    // JSON name equals AAtributeName ignoring case; empty when none.
    static std::string GetFieldNameFromAttribute(const TModelMeta& AModel, const std::string& AAtributeName);
    // The declared JSON name of the field named exactly AFieldName; empty when none.
    static std::string GetAttributeFromFieldName(const TMetaObject& AModel, const std::string& AFieldName);
};
