// The JSON form of the payloads that the server sends to eZavodo (planning submissions, cancellations).
//
// A payload class is a model (TModelBase) whose table declares, in order, its scalar fields (NB_FIELD
// lines) and its arrays of owned items (NB_PAYLOAD_ARRAY lines); the JSON object has one key per line in
// that order:
//   - the key is the field's JSON name: the one the line gives, else the member's name without its "F",
//     first letter in lower case; an array always gives its own;
//   - integers are numbers, the no-value marker -987654321 is null; strings are strings;
//   - a date member (TDateTime) flagged SuppressZero is "" when zero, else the date taken as UTC in
//     ISO-8601 with milliseconds and "Z" (2024-03-15T00:00:00.000Z); a date member without the flag is the
//     date's serial number (days since 30/12/1899), written in its shortest form (2, 1.5);
//   - an array is a JSON array of its items' objects; a null item is null;
//   - fields flagged NotMarshalled are never written.
// Reading a body: a key sets the field or array whose declared JSON name it is (exact case), else the
// field named "F" + key (any case) that declares no JSON name and is exchanged; other keys are ignored and a
// missing key leaves its field as it is. A value of the wrong kind raises "<key>: ..." with what was wrong.
//
// Write() gives the text as eZavodo receives it: members in order, no blanks, "/" inside strings written
// "\/" and every character outside ASCII written as \uXXXX (a pair of them above U+FFFF).
#pragma once

#include "Zedirivez/Horse/model/ModelBase.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the generic code needs of one array member.
struct TPayloadArrayOps {
    int (*Count)(const TModelBase&);
    const TModelBase* (*Item)(const TModelBase&, int);  // nullptr for a null item
    TModelBase* (*AddNew)(TModelBase&);
    void (*AddNull)(TModelBase&);
    void (*Clear)(TModelBase&);
    const TModelMeta& (*ItemMeta)();  // the items' class
};

// The attribute of an array line: its JSON name and its operations.
class TPayloadArrayAttribute : public TCustomAttribute {
public:
    TPayloadArrayAttribute(const char* AJsonName, const TPayloadArrayOps* AOps) : JsonName(AJsonName), Ops(AOps) {}
    std::string JsonName;
    const TPayloadArrayOps* Ops;
};

template <class T>
using TPayloadArray = std::vector<std::unique_ptr<T>>;

namespace payload_detail {

template <class C, class T, TPayloadArray<T> C::*M>
struct TArrayOpsOf {
    static int Count(const TModelBase& m) { return static_cast<int>((static_cast<const C&>(m).*M).size()); }
    static const TModelBase* Item(const TModelBase& m, int i) { return (static_cast<const C&>(m).*M).at(i).get(); }
    static TModelBase* AddNew(TModelBase& m) {
        auto& items = static_cast<C&>(m).*M;
        items.push_back(std::make_unique<T>());
        return items.back().get();
    }
    static void AddNull(TModelBase& m) { (static_cast<C&>(m).*M).push_back(nullptr); }
    static void Clear(TModelBase& m) { (static_cast<C&>(m).*M).clear(); }
    static const TModelMeta& ItemMeta() { return T::Meta(); }
    static constexpr TPayloadArrayOps Ops{&Count, &Item, &AddNew, &AddNull, &Clear, &ItemMeta};
};

}  // namespace payload_detail

// An array of owned items of `type`: member F<member>, JSON name `jsonName`, and the methods
// add<suffix>() (a new item, appended), add<suffix>(item) (appended; its index), add<suffix>Index() (a new
// item appended; its index) and qtd<suffix>() (the number of items).
#define NB_PAYLOAD_ARRAY(type, member, suffix, jsonName) \
    NB_PAYLOAD_ARRAY_LINE_(type, member, suffix, jsonName, __COUNTER__)

#define NB_PAYLOAD_ARRAY_LINE_(type, member, suffix, jsonName, counter)                                         \
    TPayloadArray<type> F##member;                                                                               \
    static constexpr ::model_detail::TFieldLine NbField(::model_detail::TFieldSlot<counter - NbFirstSlot>) {    \
        return {"F" #member, TMemberRef(), "", NoProps | NotMarshalled, fstString, nullptr,                      \
                +[]() {                                                                                          \
                    return TAttributeList{std::make_shared<TPayloadArrayAttribute>(                              \
                        jsonName, &::payload_detail::TArrayOpsOf<Self, type, &Self::F##member>::Ops)};           \
                }};                                                                                              \
    }                                                                                                            \
                                                                                                                 \
public:                                                                                                          \
    type* add##suffix() {                                                                                        \
        F##member.push_back(std::make_unique<type>());                                                           \
        return F##member.back().get();                                                                           \
    }                                                                                                            \
    int add##suffix(std::unique_ptr<type> AItem) {                                                               \
        F##member.push_back(std::move(AItem));                                                                   \
        return static_cast<int>(F##member.size()) - 1;                                                           \
    }                                                                                                            \
    int add##suffix##Index() {                                                                                   \
        F##member.push_back(std::make_unique<type>());                                                           \
        return static_cast<int>(F##member.size()) - 1;                                                           \
    }                                                                                                            \
    int qtd##suffix() const { return static_cast<int>(F##member.size()); }

class TEzavodoPayload {
public:
    // The payload as a JSON tree, in the form above.
    static nlohmann::ordered_json ToJson(const TModelBase& AModel);
    // Fills the payload from a JSON object; raises for a value that is not an object or does not fit.
    static void FromJson(TModelBase& AModel, const nlohmann::ordered_json& AJson);
    // The API document's schema of a payload class in the form above, an array referring to its items'
    // class ("#/definitions/<class>"); Classes: the class and every class of items below it, once each.
    static nlohmann::ordered_json Schema(const TModelMeta& AModel);
    static std::vector<const TModelMeta*> Classes(const TModelMeta& AModel);

    // A JSON value as eZavodo receives it ("/" as "\/", non-ASCII as \u escapes, no blanks).
    static std::string Write(const nlohmann::ordered_json& AValue);

    // The last part of a file name: the text after its last "\" or ":".
    static std::string FileNamePart(const std::string& AName);

    // A JSON object without the keys; the objects of its array AArray without the keys AItemKeys.
    static void RemoveKeys(nlohmann::ordered_json& AObject, const std::vector<const char*>& AKeys);
    static void RemoveItemKeys(nlohmann::ordered_json& AObject, const char* AArray,
                               const std::vector<const char*>& AItemKeys);
};

// Reads the repository file a document names, as Base64 (the checked repository reader).
using TDocumentReader = std::function<std::string(const std::string& AFileName)>;
