/*
 * Keeps two process-wide objects, each under its own mutex: a map of column type names that a pool
 * worker fills from the database, and a shared hub client made on first demand. Starting a fill or
 * clearing raises a generation number, and a worker that finds its number outdated stops without
 * touching the newer state. Waiters sleep on a condition variable until the finished flag is set.
 * The field-type lookups answer from whatever the map holds at that moment, so a caller that needs
 * the complete map waits for the fill first.
 */
#include "Zedirivez/lib/Vars.h"
#include "platform/text/TextUtil.h"

#include "Zedirivez/connections/FunctionsDatabase.h"
#include "Zedirivez/lib/LibFunctionsHost.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/WebSocket.h"
#include "Zedirivez/lib/XvServer.h"
#include "platform/ini/IniFile.h"
#include "platform/web/WorkerPool.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

using platform::text::Upper;

#ifndef NIMBREL_EXE_VERSION
#define NIMBREL_EXE_VERSION ""
#endif

namespace {

struct TFieldTypeCache {
    std::mutex mutex;
    std::condition_variable done;
    // Null until the first fill starts and again after clear; an empty map means a fill has begun
    // but stored nothing yet.
    std::unique_ptr<std::map<std::string, std::string>> types;
    // Starts true so that waiting before any fill returns at once.
    bool finished = true;
    unsigned generation = 0;
};

TFieldTypeCache& Cache() {
    // Never deleted, so a worker still running while the process's static objects are destroyed
    // finds the mutex and map alive.
    static TFieldTypeCache* c = new TFieldTypeCache();  // for the process
    return *c;
}

std::mutex gSocketMutex;
std::shared_ptr<TXvSocket> gSocket;

std::string PathIni() { return TLibFunctions::PastaUtilitarios() + "path.ini"; }

}  // namespace

std::string TVars::PathIniFileName() { return PathIni(); }

std::string TVars::IPXvServer() { return platform::TIniFile(PathIni()).ReadString("SISTEMA", "IP", ""); }

int TVars::PortXvServer() { return platform::TIniFile(PathIni()).ReadInteger("SISTEMA", "PORTA", 0); }

std::string TVars::TypeName(int fieldType, int subType) {
    switch (fieldType) {
        case 7: return "SmallInt";
        case 8: return "Integer";
        case 9: return "Quad";
        case 10: return "Single";
        case 11:
        case 12: return "TDate";
        case 13: return "TTime";
        case 14: return "Char";
        // NUMERIC and DECIMAL columns stored in 64 bits are told from plain integers only by the
        // sub type, 1 or 2.
        case 16: return subType == 1 || subType == 2 ? "Currency" : "Int64";
        case 23: return "Boolean";
        case 27: return "Double";
        case 35: return "TDateTime";
        case 37: return "String";
        case 261: return subType == 1 ? "String" : "Blob";
        default: return "Unknown";
    }
}

void TVars::GetTablePropertsFields(bool AWaitFinish) {
    auto& c = Cache();
    unsigned generation;
    {
        std::lock_guard lock(c.mutex);
        // The map and the flag are reset before the task is queued; otherwise a wait could see the
        // finished flag of the previous fill and return early. Until rows arrive, GetFieldType
        // answers with an empty text.
        c.types = std::make_unique<std::map<std::string, std::string>>();
        c.finished = false;
        generation = ++c.generation;
    }
    // The generation is captured by value because the task can outlive this call when nobody
    // waits.
    auto fill = [generation] {
        auto& cache = Cache();
        try {
            auto db = TLibFunctionsDatabase::newConnection();
            auto ds = db->GetDataSet(
                "SELECT TRIM(R.RDB$RELATION_NAME) AS TABELA, TRIM(RF.RDB$FIELD_NAME) AS CAMPO, "
                "F.RDB$FIELD_TYPE AS TIPO, F.RDB$FIELD_SUB_TYPE AS SUBTIPO "
                "FROM RDB$RELATION_FIELDS RF "
                "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                "WHERE R.RDB$VIEW_BLR IS NULL AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                "ORDER BY R.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION",
                true);
            auto& rows = ds->DataSet();
            for (rows.First(); !rows.Eof(); rows.Next()) {
                std::string key = rows.FieldByName("TABELA").AsString() + "." + rows.FieldByName("CAMPO").AsString();
                std::string type = TypeName(rows.FieldByName("TIPO").AsInteger(), rows.FieldByName("SUBTIPO").AsInteger());
                // Taken row by row rather than around the query, so lookups are not held up while
                // the database works.
                std::lock_guard lock(cache.mutex);
                // A newer fill or clear owns the finished flag now, so an outdated one returns
                // without setting it.
                if (cache.generation != generation || !cache.types) return;
                (*cache.types)[key] = type;
            }
        } catch (const std::exception& e) {
            // A failed fill keeps what it read; the failure goes to the log.
            TLibFunctions::PrintLogs(Tlogs{"[TVars.GetTablePropertsFields]", e.what()}, true);
        }
        {
            std::lock_guard lock(cache.mutex);
            // Reached after a caught failure too, which is what lets waiters go when the database
            // cannot be read.
            if (cache.generation == generation) cache.finished = true;
        }
        cache.done.notify_all();
    };
    // When Enqueue answers false the fill runs on the calling thread; without that the flag would
    // stay false and waiters would hang.
    if (!horse::TWorkerPools::Pool("fieldTypes").Enqueue(fill, "GetTablePropertsFields")) fill();
    if (AWaitFinish) {
        std::unique_lock lock(c.mutex);
        // Ends when this fill is done or another has taken its place. WaitTablePropertsFields has
        // no such second condition and stays until the newest fill is done.
        c.done.wait(lock, [&] { return c.finished || c.generation != generation; });
    }
}

void TVars::WaitTablePropertsFields() {
    auto& c = Cache();
    std::unique_lock lock(c.mutex);
    c.done.wait(lock, [&] { return c.finished; });
}

std::string TVars::GetFieldType(const std::string& ATable, const std::string& AField) {
    auto& c = Cache();
    std::lock_guard lock(c.mutex);
    if (!c.types) return "";
    // Keys have the form TABLE.FIELD as the database returns the names, hence the upper case of
    // both arguments.
    auto it = c.types->find(Upper(ATable) + "." + Upper(AField));
    return it == c.types->end() ? std::string() : it->second;
}

size_t TVars::FieldTypeCount() {
    auto& c = Cache();
    std::lock_guard lock(c.mutex);
    return c.types ? c.types->size() : 0;
}

std::shared_ptr<TXvSocket> TVars::getXvScokect() {
    // Held through the registration request, so threads that ask meanwhile wait and then get the
    // same client.
    std::lock_guard lock(gSocketMutex);
    if (gSocket) return gSocket;
    int entity = TXvServer::getCodigoEntidade();
    TSystemIdentity::CodigoEntidade = entity;
    const std::string name = TSystemIdentity::SystemName + std::to_string(TSystemIdentity::HttpPort) +
                             std::to_string(entity) + TLibFunctions::GetComputerName();
    auto socket = std::make_shared<TXvSocket>(TSystemIdentity::SystemId, TSystemIdentity::SystemId, entity, name,
                                              TSystemIdentity::HttpPort, "/api/v1/nimbrel/wsReceive", -1);
    // Set before registering, or the outcome of the registration would not be logged.
    socket->onLoginfo = [](const std::string& text) { TLibFunctions::PrintLogs(Tlogs{text}, true); };
    socket->registerSocket();
    // Stored even when registration failed, since registerSocket only logs that; sending tries it
    // again. An exception earlier in this function leaves gSocket null, and the next call starts
    // over.
    gSocket = socket;
    return gSocket;
}

void TVars::closeXvScokect() {
    std::lock_guard lock(gSocketMutex);
    // The closed client stays in gSocket, so getXvScokect goes on returning it.
    if (gSocket) gSocket->Close();
}

void TVars::clear() {
    {
        // This lock is released before the cache's is taken, so the two are never held together
        // here.
        std::lock_guard lock(gSocketMutex);
        if (gSocket) {
            // Closing comes before the reset because other threads may still hold the shared
            // pointer; Close wakes one that is pausing between attempts.
            gSocket->Close();
            gSocket.reset();
            TLibFunctions::Clear();
        }
    }
    auto& c = Cache();
    {
        std::lock_guard lock(c.mutex);
        c.types.reset();
        c.finished = true;
        // Makes a fill still under way stop at its next row instead of writing into a cleared
        // cache.
        ++c.generation;
    }
    c.done.notify_all();
}

std::string GetServerVersion() {
    static const std::string version = NIMBREL_EXE_VERSION;
    return version;
}
