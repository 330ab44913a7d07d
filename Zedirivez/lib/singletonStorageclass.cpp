#include "Zedirivez/lib/singletonStorageclass.h"

#include <algorithm>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

using TStoredValue = std::shared_ptr<const json>;

// The store's keys in the order they were written (oldest first), each with its value, and an index by key.
// A value is never changed once stored: a write puts a new tree in its place, and a reader holding the old
// one keeps it alive.
struct TStore {
    std::list<std::pair<std::string, TStoredValue>> entries;
    std::unordered_map<std::string, std::list<std::pair<std::string, TStoredValue>>::iterator> index;

    const TStoredValue* Get(const std::string& key) const {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &it->second->second;
    }
    // Takes the key's value out; the caller lets it go once the lock is released.
    TStoredValue Erase(const std::string& key) {
        auto it = index.find(key);
        if (it == index.end()) return nullptr;
        TStoredValue old = std::move(it->second->second);
        entries.erase(it->second);
        index.erase(it);
        return old;
    }
};

std::mutex gStoreLock;
std::unique_ptr<TStore> gStore;  // none until first use or after a release

TStore& Store() {
    if (!gStore) gStore = std::make_unique<TStore>();
    return *gStore;
}

// The value a dotted key names ("a.b": member "b" of the object stored under "a"), sharing ownership of
// the top-level tree that holds it; null when there is none.
TStoredValue Find(const TStore& store, const std::string& key) {
    const size_t dot = key.find('.');
    const TStoredValue* top = store.Get(key.substr(0, dot));
    if (!top) return nullptr;
    const json* at = top->get();
    for (size_t from = dot; from != std::string::npos;) {
        const size_t next = key.find('.', from + 1);
        const std::string name = key.substr(from + 1, next == std::string::npos ? std::string::npos : next - from - 1);
        if (!at->is_object()) return nullptr;
        auto it = at->find(name);
        if (it == at->end()) return nullptr;
        at = &*it;
        from = next;
    }
    return TStoredValue(*top, at);
}

// Stores the value under the key as the newest, dropping the oldest keys beyond the limit. The values
// replaced or dropped are handed back, to be let go outside the lock.
std::vector<TStoredValue> Put(TStore& store, const std::string& key, TStoredValue value) {
    std::vector<TStoredValue> gone;
    gone.push_back(store.Erase(key));
    store.entries.emplace_back(key, std::move(value));
    store.index[key] = std::prev(store.entries.end());
    while (store.entries.size() > std::max<size_t>(1, TSingletonStorage::MaxEntries))
        gone.push_back(store.Erase(store.entries.front().first));
    return gone;
}

}  // namespace

TSingletonStorage::TSingletonStorage() { throw std::runtime_error("Método não permitido. Use New ou GetInstance."); }

TSingletonStorage& TSingletonStorage::New() {
    static TSingletonStorage handle{TToken{}};
    std::lock_guard<std::mutex> lock(gStoreLock);
    Store();
    return handle;
}

void TSingletonStorage::ReleaseInstance() {
    std::unique_ptr<TStore> gone;
    std::lock_guard<std::mutex> lock(gStoreLock);
    gone = std::move(gStore);
}

void TSingletonStorage::addObjectStorage(const std::string& Akey, json Value) {
    auto value = std::make_shared<const json>(std::move(Value));
    std::vector<TStoredValue> gone;
    std::lock_guard<std::mutex> lock(gStoreLock);
    gone = Put(Store(), Akey, std::move(value));
}

void TSingletonStorage::RemoveObjectStorage(const std::string& Akey) {
    TStoredValue gone;
    std::lock_guard<std::mutex> lock(gStoreLock);
    gone = Store().Erase(Akey);
}

std::shared_ptr<const json> TSingletonStorage::getSharedStorage(const std::string& Akey) {
    std::lock_guard<std::mutex> lock(gStoreLock);
    return Find(Store(), Akey);
}

std::optional<json> TSingletonStorage::getObjectStorage(const std::string& Akey) {
    const TStoredValue v = getSharedStorage(Akey);
    if (!v) return std::nullopt;
    return *v;
}

std::optional<json> TSingletonStorage::getArrayStorage(const std::string& Akey) {
    const TStoredValue v = getSharedStorage(Akey);
    if (!v || !v->is_array()) return std::nullopt;
    return *v;
}

std::optional<json> TSingletonStorage::getJsonObjectStorage(const std::string& Akey) {
    const TStoredValue v = getSharedStorage(Akey);
    if (!v || !v->is_object()) return std::nullopt;
    return *v;
}

bool TSingletonStorage::ClaimFlag(const std::string& Akey, const std::string& AFlag) {
    auto claimed = std::make_shared<const json>(json{{AFlag, true}});
    std::vector<TStoredValue> gone;
    std::lock_guard<std::mutex> lock(gStoreLock);
    TStore& store = Store();
    const TStoredValue v = Find(store, Akey);
    if (v && v->is_object()) {
        auto it = v->find(AFlag);
        if (it != v->end() && it->is_boolean() && it->get<bool>()) return false;
    }
    gone = Put(store, Akey, std::move(claimed));
    return true;
}

size_t TSingletonStorage::Count() {
    std::lock_guard<std::mutex> lock(gStoreLock);
    return Store().entries.size();
}
