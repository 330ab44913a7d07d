// TVars: process-wide objects of the server that are not tied to a request: the legacy server's address
// ("path.ini" in the product's utilities folder, read at every call), the field-type cache of the
// database's columns and the executable's version.
#pragma once

#include <memory>
#include <string>

class TXvSocket;

class TVars {
public:
    // Returns its argument: background work is registered here just before it starts.
    template <class T>
    static T AddThreadMonitor(T AThread) {
        return AThread;
    }
    // The hub client, created and registered on first use (once, also when several threads ask at once).
    static std::shared_ptr<TXvSocket> getXvScokect();
    // Closes the hub client when there is one (its pauses and retries end), without creating it.
    static void closeXvScokect();
    static std::string IPXvServer();
    static int PortXvServer();
    // The file the two above are read from: "path.ini" in the product's utilities folder.
    static std::string PathIniFileName();
    // Fills the field-type cache from the database's system tables in the background; waits for the end of
    // the fill when asked (also when the fill fails).
    static void GetTablePropertsFields(bool AWaitFinish);
    // Waits for the end of the fill under way (returns at once when none is).
    static void WaitTablePropertsFields();
    // The type name of a column ("TDate", "Integer", ...), or an empty text when the cache has none.
    static std::string GetFieldType(const std::string& ATable, const std::string& AField);
    // Number of columns in the cache.
    static size_t FieldTypeCount();
    // The type name of a Firebird field type and sub type.
    static std::string TypeName(int fieldType, int subType);
    // Frees the hub client and the field-type cache (called when the server stops); safe to call twice.
    static void clear();
};

// The executable's version text, cached.
std::string GetServerVersion();
