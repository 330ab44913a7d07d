// TSingletonStorage: one in-memory store per process of JSON values by text key, where background jobs
// leave results for later requests. Every operation runs under one lock and looks the store up under it,
// so a release at server stop never frees the store under a running operation; lookups hand out copies
// that the caller owns, or share the stored value itself (getSharedStorage). A stored value never changes:
// a write puts a new value in its place, and whoever shares the old one keeps it. A key with dots names a nested member ("a.b" is member "b" of object "a").
// The store holds MaxEntries keys at most: a write of a new key beyond them drops the key written longest
// ago (every write of a key makes it the newest).
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

class TSingletonStorage {
public:
    // Always refuses: "Método não permitido. Use New ou GetInstance."
    TSingletonStorage();

    // The store (made on first use). The returned object has no state of its own: every operation takes
    // the lock and works on the current store, so it may be kept.
    static TSingletonStorage& New();
    // Frees the store with every value; the next operation starts an empty one.
    static void ReleaseInstance();

    // Stores (a copy of) the value under the key, replacing any value there.
    void addObjectStorage(const std::string& Akey, nlohmann::ordered_json Value);
    void RemoveObjectStorage(const std::string& Akey);
    // A copy of the value under the key, or nothing.
    std::optional<nlohmann::ordered_json> getObjectStorage(const std::string& Akey);
    // The same, only when it is an array (an object); nothing for another kind.
    std::optional<nlohmann::ordered_json> getArrayStorage(const std::string& Akey);
    std::optional<nlohmann::ordered_json> getJsonObjectStorage(const std::string& Akey);
    // The value under the key itself, shared and never changed, or null: what a long answer writes from
    // without a copy. It stays whole while held, whatever is written to the key meanwhile.
    std::shared_ptr<const nlohmann::ordered_json> getSharedStorage(const std::string& Akey);

    // Under the lock: when the object under the key has the Boolean member `AFlag` true, false; otherwise
    // stores {AFlag: true} under the key and answers true. A job that starts only when this answers true
    // never runs twice at once for the key.
    bool ClaimFlag(const std::string& Akey, const std::string& AFlag);

    // The keys at the top of the store (tests and diagnostics).
    size_t Count();
    static inline size_t MaxEntries = 512;

private:
    struct TToken {};
    explicit TSingletonStorage(TToken) {}
};
