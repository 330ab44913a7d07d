// TLibFunctions datasets to JSON and back, the GET-into-dataset call, JSON dates and the small value
// helpers (IIF, Coalesce).
#pragma once

#include "Zedirivez/Constants/constantsClass.h"
#include "Zedirivez/lib/VariantTypeCastError.h"
#include "platform/DateTime.h"
#include "platform/db/DataSet.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

class IDataSet;

namespace TLibFunctions {
// A JSON array: with AExportFields first {"fieldTypes":[{"field","type","size","requerid"}...]}, then one
// object per row from the current position to the end, keyed by the field names in lower case. An
// empty dataset (cursor at its end) gives one row of zeros and empty texts with "isempty": "True". A
// row that fails to build ends with "Erro": null; any other failure is logged and raised.
nlohmann::ordered_json DataSetToJson(const std::shared_ptr<IDataSet>& ADataSet, bool AExportFields);
nlohmann::ordered_json DataSetToJson(platform::db::TMemDataSet& ADataSet, bool AExportFields);
// The elements of DataSetToJson as text, for an array written a piece at a time from an open cursor (its
// batches of rows in turn, never an empty one): AppendDataSetFieldTypes writes the field types' element,
// AppendDataSetRows the rows from the dataset's current one on, each preceded by "," unless `first` (which it
// clears), as the envelope writes them (the no-value marker as null; non-ASCII escaped with AEnsureAscii),
// until the text reaches AStopAt bytes or the dataset its end; the dataset is left on the next row to write.
void AppendDataSetFieldTypes(std::string& out, platform::db::TMemDataSet& ADataSet, bool AEnsureAscii, bool& first);
void AppendDataSetRows(std::string& out, platform::db::TMemDataSet& ADataSet, bool AExportFields, bool AEnsureAscii,
                       bool& first, size_t AStopAt);
// The same, with "ftLargeint" values written as text.
nlohmann::ordered_json ClientDataSetToJson(const std::shared_ptr<IDataSet>& ADataSet, bool AExportFields);
nlohmann::ordered_json ClientDataSetToJson(platform::db::TMemDataSet& ADataSet, bool AExportFields);
// Replaces the fields and rows of ADataSet: with AFiedTypes by JsonToDataSetDataType, otherwise by
// JsonToDataSetAdapeter. The cursor ends on the first row.
void JsonToDataSet(const nlohmann::ordered_json& AJson, platform::db::TMemDataSet& ADataSet, bool AFiedTypes);
// AJson is {"data":[...]}; its first element may be {"fieldTypes":[...]}; without it the first row's
// keys make the fields (texts memo, anything else floating point). A marker row with "isempty" leaves
// the dataset empty with its fields. Failures raise std::runtime_error.
void JsonToDataSetDataType(const nlohmann::ordered_json& AJson, platform::db::TMemDataSet& ADataSet);
// AJson is an array of row objects (or one object); the first object's keys make the fields: texts
// ftString, whole numbers ftLargeint, other numbers ftFloat, Booleans ftBoolean, objects and arrays
// ftMemo with their JSON text; a key whose values are of mixed kinds ftString.
void JsonToDataSetAdapeter(const nlohmann::ordered_json& AJson, platform::db::TMemDataSet& ADataSet);
// Sends the request and loads its JSON answer's "data" into ADataSet; a status other than 200 and 201
// raises with the answer's content as message; an empty answer leaves ADataSet unchanged.
void get(TRecSendRequest& AParams, platform::db::TMemDataSet& ADataSet);
// "yyyy-mm-ddThh:nn:ss" read from fixed positions; the current date and time when it cannot be read.
TDateTime JSONDate_To_Datetime(const std::string& JSONDate);
// The text of AFileName + ".ath" in the executable's folder; empty text when it is missing, empty or
// names a place outside that folder.
std::string LoadFileToObject(const std::string& AFileName);
template <typename T>
T IIF(bool ACondicao, const T& ASeTrue, const std::type_identity_t<T>& ASeFalse) {
    return ACondicao ? ASeTrue : ASeFalse;
}
inline std::string IIF(bool ACondicao, const char* ASeTrue, const char* ASeFalse) {
    return ACondicao ? ASeTrue : ASeFalse;
}
// ADefault when AValue is missing (null, empty or blank text); otherwise AValue converted to the kind
// of ADefault (EVariantTypeCastError when it cannot be).
platform::db::TValue Coalesce(const platform::db::TValue& AValue, const platform::db::TValue& ADefault);
// The first value that is not missing, or null.
platform::db::TValue Coalesce(const std::vector<platform::db::TValue>& AValues);
}  // namespace TLibFunctions
