// TLocalStorage: client of the log service on this machine (plain HTTP on loopback, base path
// "/nimbrel/logs"). Each entry has a file name, an internal id, a title, a content and a status.
//
// Every call is one POST with a JSON body, "Accept-Encoding: gzip", a 2000 ms timeout. Failures never
// reach the caller: they are shown in the log box and the call answers as if nothing was stored.
#pragma once

#include "platform/db/DataSet.h"

#include <nlohmann/json.hpp>

#include <string>

class TLocalStorage {
public:
    // An empty name becomes the executable's folder followed by "sdb\sfb3.xdb"; the folder is created;
    // a name that does not end in "3" gets "3" appended. AFileName is changed in place to the name used.
    explicit TLocalStorage(std::string& AFileName);

    // Posts a new entry; returns its "INTERNAL_ID" whether or not the post succeeded.
    std::string add(const std::string& Atitle, const std::string& AContent, int AStatus);
    // The entries the service returned for a title, loaded by the typed import of TLibFunctions::JsonToDataSet
    // (its answer's "data" array, led by "fieldTypes" when the service sends them). Any other status or a
    // failure gives an empty dataset without fields.
    platform::db::TMemDataSet Get(const std::string& Atitle);
    bool Remove(const std::string& AInternalId);
    bool update(const std::string& AInternalId, int AStatus);

    const std::string& FileName() const { return FFileName; }

private:
    long Post(const std::string& path, const nlohmann::ordered_json& body, std::string* answer);

    std::string FFileName;
};
