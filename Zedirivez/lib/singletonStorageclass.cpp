#include "Zedirivez/lib/singletonStorageclass.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>

using json = nlohmann::ordered_json;

namespace {

std::mutex gLock;
std::unique_ptr<json> gStore;  // the store's object; none until first use or after a release

json& Store() {
    if (!gStore) gStore = std::make_unique<json>(json::object());
    return *gStore;
}

// The member a dotted key names, or null.
const json* Find(const json& root, const std::string& key) {
    const json* at = &root;
    size_t from = 0;
    while (true) {
        const size_t dot = key.find('.', from);
        const std::string name = key.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (!at->is_object()) return nullptr;
        auto it = at->find(name);
        if (it == at->end()) return nullptr;
        at = &*it;
        if (dot == std::string::npos) return at;
        from = dot + 1;
    }
}

// Stores the value under the key as the newest, dropping the oldest keys beyond the limit.
void Put(json& store, const std::string& key, json value) {
    store.erase(key);
    store[key] = std::move(value);
    while (store.size() > std::max<size_t>(1, TSingletonStorage::MaxEntries)) store.erase(store.begin());
}

}  // namespace

TSingletonStorage::TSingletonStorage() { throw std::runtime_error("Método não permitido. Use New ou GetInstance."); }

TSingletonStorage& TSingletonStorage::New() {
    static TSingletonStorage handle{TToken{}};
    std::lock_guard<std::mutex> lock(gLock);
    Store();
    return handle;
}

void TSingletonStorage::ReleaseInstance() {
    std::lock_guard<std::mutex> lock(gLock);
    gStore.reset();
}

void TSingletonStorage::addObjectStorage(const std::string& Akey, json Value) {
    std::lock_guard<std::mutex> lock(gLock);
    Put(Store(), Akey, std::move(Value));
}

void TSingletonStorage::RemoveObjectStorage(const std::string& Akey) {
    std::lock_guard<std::mutex> lock(gLock);
    Store().erase(Akey);
}

std::optional<json> TSingletonStorage::getObjectStorage(const std::string& Akey) {
    std::lock_guard<std::mutex> lock(gLock);
    const json* v = Find(Store(), Akey);
    if (!v) return std::nullopt;
    return *v;
}

std::optional<json> TSingletonStorage::getArrayStorage(const std::string& Akey) {
    auto v = getObjectStorage(Akey);
    if (v && !v->is_array()) return std::nullopt;
    return v;
}

std::optional<json> TSingletonStorage::getJsonObjectStorage(const std::string& Akey) {
    auto v = getObjectStorage(Akey);
    if (v && !v->is_object()) return std::nullopt;
    return v;
}

bool TSingletonStorage::ClaimFlag(const std::string& Akey, const std::string& AFlag) {
    std::lock_guard<std::mutex> lock(gLock);
    json& store = Store();
    const json* v = Find(store, Akey);
    if (v && v->is_object()) {
        auto it = v->find(AFlag);
        if (it != v->end() && it->is_boolean() && it->get<bool>()) return false;
    }
    Put(store, Akey, json{{AFlag, true}});
    return true;
}

size_t TSingletonStorage::Count() {
    std::lock_guard<std::mutex> lock(gLock);
    return Store().size();
}
