// Request snapshot: a detached copy of a request (path, body, headers, query and route parameters, client
// address, route and method) for work that runs after the answer, on another thread.
//
// Header, query and parameter names are stored in lower case. The snapshot may keep a reference to the
// live request it was taken from; that request is gone once answered, so background work uses the copied
// members only. TRequestRef is "a request" as the system's operations accept it: a live request, a
// snapshot, or nothing.
#pragma once

#include "platform/web/HorseTypes.h"

#include <map>
#include <string>

using horse::THorseRequest;
using horse::THorseResponse;

class TRequestValue : public std::map<std::string, std::string> {
public:
    std::map<std::string, std::string>& Dictionary() { return *this; }
    const std::map<std::string, std::string>& Dictionary() const { return *this; }
    bool TryGetValue(const std::string& key, std::string& value) const {
        auto it = find(key);
        if (it == end()) return false;
        value = it->second;
        return true;
    }
    bool ContainsKey(const std::string& key) const { return count(key) != 0; }
    void AddOrSetValue(const std::string& key, const std::string& value) { (*this)[key] = value; }
};

class TRequestContent {
public:
    // ABodyLimit: a longer body is kept as its first ABodyLimit bytes, as they came (a record that keeps
    // only the start of it never copies or parses the rest).
    explicit TRequestContent(THorseRequest* AReq = nullptr, bool AFreeHashCode = false,
                             size_t ABodyLimit = std::string::npos);

    TRequestValue params;
    std::string body;
    // The size of the request's body, also when `body` holds only its start: above `body.size()` only then
    // (a whole JSON body kept in its compact form counts as its compact size).
    size_t BodyBytes = 0;
    TRequestValue header;
    TRequestValue query;
    std::string PathInfo;
    std::string ClienteIP;
    std::string Rota;
    std::string Method;
    // The request's session as it was copied: the token a guard verified for it, which a copy kept for
    // later work (a background run) presents without its token being checked again.
    std::any Session;

    THorseRequest* RequestReference() const { return FRequestReference; }
    void DetachRequest() { FRequestReference = nullptr; }

    // The pairs as one JSON object of text members; an empty text when the list is empty.
    static std::string ToJsonString(const TRequestValue* AValue);

private:
    THorseRequest* FRequestReference = nullptr;
};

struct TRequestRef {
    THorseRequest* live = nullptr;
    TRequestContent* snapshot = nullptr;

    TRequestRef() = default;
    TRequestRef(std::nullptr_t) {}
    TRequestRef(THorseRequest& r) : live(&r) {}
    TRequestRef(THorseRequest* r) : live(r) {}
    TRequestRef(TRequestContent& r) : snapshot(&r) {}
    TRequestRef(TRequestContent* r) : snapshot(r) {}

    bool IsLive() const { return live != nullptr; }
    bool IsSnapshot() const { return live == nullptr && snapshot != nullptr; }
    bool Empty() const { return live == nullptr && snapshot == nullptr; }
};
