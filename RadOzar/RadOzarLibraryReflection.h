// The utility library's reflection operations and value validation (class functions that
// TRadOzarLibrary inherits), and TPropertyExec, which sets a property, by a dotted path, on a group of
// objects. Names of properties and methods are matched without regard to case.
#pragma once

#include "RadOzar/ConstantsClass.h"
#include "Zedirivez/Horse/model/ModelBase.h"

#include <functional>
#include <string>
#include <vector>

class TRadOzarLibraryReflection {
public:
    // The property's value (the name trimmed), or an empty value when the class has no such property.
    static TMetaValue GetProperty(const TMetaObject* Sender, const std::string& APropertyName);
    // The method of that name, or nullptr.
    static const TMethodMeta* GetMethod(const TMetaObject* ASender, const std::string& AMethod);
    static bool ExistMethod(const TMetaObject* ASender, const std::string& AMethod) { return GetMethod(ASender, AMethod); }
    // Calls the method of that name taking one object with AOwner as its argument (an event handler's
    // shape); nothing when there is none.
    static void CallMethod(TMetaObject* AOwner, const std::string& AName);
    // Every field to its type's zero value: 0, the empty text, false, the first value of an enumeration,
    // no event and no object (a held object is freed); "FRefCount" is left alone.
    static void SetValuesDefaultToFields(TMetaObject& Sender);
    // Whether the value satisfies the rule of the lowest member of the set (vtEmail, vtName,
    // vtUnixDateIncYears, vtDate, vtRangeDate, vtValue, vtRangeValue, vtLength, vtRangeLength); false for
    // an empty set and any other lowest member. The rule values are V1 (the first, or the value itself
    // when none is given) and V2 (the second, or V1). A text that is no number reads 0; a value that is
    // no date raises "Could not convert variant of type (String) into type (Date)" for the date rules.
    static bool ValidProperty(const TVariant& AValue, const TValidTypes& AValidTypes, const TArrayVariant& AValidValues);
    // Letters A-Z, a-z and blanks; accented letters and the ordinal indicators as their plain letter;
    // everything else dropped.
    static std::string AlphaText(const std::string& AText);
    // Every run of blanks as one blank.
    static std::string RemoveDoubleSpace(const std::string& AString);
    // The text of the property "LabelCaption", or empty when there is none.
    static std::string GetLabelCaption(const TMetaObject* Sender);
    // Whether the object has a property "DataSource".
    static bool IsComponentDataAware(const TMetaObject* AComponent);
};

class TPropertyExec {
public:
    using TAcceptFunction = std::function<bool(TMetaObject*)>;

    // For every object that AAcceptFunction accepts (all when it is empty), sets the property at the
    // dotted path: each segment but the last must hold an object, which the next segment is a property
    // of; the walk stops at the first property that holds no object. A missing segment or an empty
    // object on the way sets nothing on that object. An error comes again as
    // "Erro ao setar a property "P" para o componente TClass()" and stops the walk over the objects.
    static void Apply(TMetaObject* AContainer, const std::string& AProperptyName, const TMetaValue& AProperptyValue,
                      const TAcceptFunction& AAcceptFunction = nullptr);
    static void Apply(const std::vector<TMetaObject*>& AArrayOfObjects, const std::string& AProperptyName,
                      const TMetaValue& AProperptyValue, const TAcceptFunction& AAcceptFunction = nullptr);
};
