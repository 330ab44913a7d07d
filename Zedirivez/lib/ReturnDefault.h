// TReturnDefault: the answer envelope that nearly every route sends.
//
// {"status", ["message", "error", "errorOriginal"] | ["error"], "data", ["paginacao"], ["updateVersion"]}
// Every JSON number equal to the no-value marker -987654321 becomes null; text that merely contains those
// digits is left as it is. Failures of the text and object overloads go through TranslateDatabaseMessage,
// which turns database engine texts into messages for users. Each operation returns a new value; a
// discarded value means "no value" (the route then sends an empty body with its status).
#pragma once

#include "platform/text/BrFormat.h"
#include "Zedirivez/Constants/NoValue.h"
#include "Zedirivez/types/report.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <string>

using TJSONValue = nlohmann::ordered_json;

// An object that the envelope's object overload serialises: it gives its JSON object form (dates in UTC,
// ISO-8601).
class TJsonSerializable {
public:
    virtual ~TJsonSerializable() = default;
    virtual TJSONValue ToJSONObject() const = 0;
};

class TReturnDefault {
public:
    static constexpr long long NoValue = kNoValue;

    // Plain answers and failures; error and data texts of failures are translated.
    static TJSONValue getReturn(bool AStatus, const std::string& data, const std::string& AError);
    // Around a JSON value (may be nullptr), with the request's paging block at the top level. A top-level
    // "paginacao" member of an object `data` is removed from the caller's object.
    static TJSONValue getReturn(TRequestRef ARequisaoHashCode, bool AStatus, TJSONValue* data, const std::string& AError);
    // Around an object serialised to JSON (may be nullptr), with the paging block inside "data".
    static TJSONValue getReturn(TRequestRef ARequisaoHashCode, bool AStatus, const TJsonSerializable* data,
                                const std::string& AError);
    // The text of getReturn(request, status, data, error) for an object with one long array member: `data`
    // is the object with `arrayName` holding any placeholder, and `writeArray` appends the array's text
    // item by item, so that the whole never exists as one JSON tree. Empty text when it fails.
    static std::string getReturnText(TRequestRef ARequisaoHashCode, bool AStatus, TJSONValue data,
                                     const std::string& arrayName,
                                     const std::function<void(std::string& out)>& writeArray, const std::string& AError);
    // One value as the envelope writes it (no-value numbers as null).
    static void AppendJson(std::string& out, TJSONValue& value);

    // {"status", "message"} from another server's answer text.
    static TJSONValue GetRetorno(bool AStatus, const std::string& AJson, const TJsonSerializable* AData);

    static std::string TranslateDatabaseMessage(const std::string& AText);

    // Replaces, in place, every JSON number equal to the no-value marker by null.
    static void ReplaceNoValue(TJSONValue& value);

    // Time of the last update notice (0: none received); set by the update-notice route.
    static void SetLastUpdateTime(TDateTime value) { FLastUpdateTime = value; }
    static TDateTime LastUpdateTime() { return FLastUpdateTime; }

private:
    static void AddUpdateVersion(TJSONValue& envelope);
    static inline std::atomic<double> FLastUpdateTime{0.0};
};
