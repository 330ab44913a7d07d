// Request values of TLibFunctions: client address, multipart check, and one part of a live request or a
// snapshot read, written or emptied alike.
#include "Zedirivez/lib/LibFunctionsRequest.h"
#include "platform/text/TextUtil.h"

using platform::text::Trim;

namespace {

// Gives one way to reach request values whether the request is live or a stored snapshot, and
// works out the client address and the multipart check from a live one. The get, set and clear
// functions follow one pattern: they pick the side that TRequestRef holds, then the query, header
// or parameter collection named by TTypeRequest. They act on the request itself, so a value set
// here is what a later getRequest on that request reads.
std::string FirstOfList(const std::string& value) {
    size_t i = 0;
    while (i <= value.size()) {
        size_t c = value.find(',', i);
        // The end of the text counts as a final comma, so the last item is read as well and i then
        // passes the size, which ends the loop. " , a, b" gives "a".
        if (c == std::string::npos) c = value.size();
        std::string item = Trim(value.substr(i, c - i));
        if (!item.empty()) return item;
        i = c + 1;
    }
    return {};
}

}  // namespace

// Tries the headers in a fixed order and returns the first value that is not blank, so the order
// of the steps decides which one wins. The connection's own address is the last resort.
std::string TLibFunctions::ClientIP(const THorseRequest& Req) {
    const auto& h = Req.Headers();
    std::string v = Trim(h.Get("HTTP_CLIENT_IP"));
    if (!v.empty()) return v;
    // The forwarded-for headers may list several addresses separated by commas; the first entry
    // that is not blank is taken.
    v = FirstOfList(h.Get("HTTP_X_FORWARDED_FOR"));
    if (!v.empty()) return v;
    v = FirstOfList(h.Get("x-forwarded-for"));
    if (!v.empty()) return v;
    // These values are used whole, without splitting at commas.
    for (const char* name : {"HTTP_X_FORWARDED", "HTTP_X_CLUSTER_CLIENT_IP", "HTTP_FORWARDED_FOR", "HTTP_FORWARDED",
                             "REMOTE_ADDR"}) {
        v = Trim(h.Get(name));
        if (!v.empty()) return v;
    }
    return Trim(Req.RemoteAddr());
}

bool TLibFunctions::isMultiPartForm(const THorseRequest& AReq) {
    static const std::string prefix = "multipart/form-data";
    // Only the first 19 characters are compared, since a boundary normally follows:
    // "multipart/form-data; boundary=x" matches. A shorter content type yields a shorter text and
    // does not match.
    return platform::text::SameText(AReq.ContentType().substr(0, prefix.size()), prefix);
}

// Returns whether the field was found. AValue is emptied before the lookup, so a caller's old
// value cannot pass for a result; only a reference with neither a live request nor a snapshot
// leaves it untouched.
bool TLibFunctions::getRequest(TRequestRef AReq, TTypeRequest AType, const std::string& AField, std::string& AValue) {
    if (AReq.IsLive()) {
        AValue.clear();
        auto& r = *AReq.live;
        switch (AType) {
            case TTypeRequest::trQuery: return r.Query().TryGetValue(AField, AValue);
            case TTypeRequest::trHeader: return r.Headers().TryGetValue(AField, AValue);
            case TTypeRequest::trParams: return r.Params().TryGetValue(AField, AValue);
        }
        // Reached only by a type outside the three enumerators.
        return false;
    }
    if (AReq.IsSnapshot()) {
        AValue.clear();
        auto& r = *AReq.snapshot;
        switch (AType) {
            case TTypeRequest::trQuery: return r.query.TryGetValue(AField, AValue);
            case TTypeRequest::trHeader: return r.header.TryGetValue(AField, AValue);
            case TTypeRequest::trParams: return r.params.TryGetValue(AField, AValue);
        }
    }
    return false;
}

// Adds the field or overwrites its value. A reference that holds no request is ignored without any
// sign to the caller.
void TLibFunctions::setRequest(TRequestRef AReq, TTypeRequest AType, const std::string& AField, const std::string& AValue) {
    if (AReq.IsLive()) {
        auto& r = *AReq.live;
        switch (AType) {
            case TTypeRequest::trQuery: r.Query().AddOrSetValue(AField, AValue); break;
            case TTypeRequest::trHeader: r.Headers().AddOrSetValue(AField, AValue); break;
            case TTypeRequest::trParams: r.Params().AddOrSetValue(AField, AValue); break;
        }
    } else if (AReq.IsSnapshot()) {
        auto& r = *AReq.snapshot;
        switch (AType) {
            case TTypeRequest::trQuery: r.query.AddOrSetValue(AField, AValue); break;
            case TTypeRequest::trHeader: r.header.AddOrSetValue(AField, AValue); break;
            case TTypeRequest::trParams: r.params.AddOrSetValue(AField, AValue); break;
        }
    }
}

// Empties one collection and leaves the other two as they are.
void TLibFunctions::clearRequest(TRequestRef AReq, TTypeRequest AType) {
    if (AReq.IsLive()) {
        auto& r = *AReq.live;
        switch (AType) {
            case TTypeRequest::trQuery: r.Query().Clear(); break;
            case TTypeRequest::trHeader: r.Headers().Clear(); break;
            case TTypeRequest::trParams: r.Params().Clear(); break;
        }
    } else if (AReq.IsSnapshot()) {
        auto& r = *AReq.snapshot;
        switch (AType) {
            case TTypeRequest::trQuery: r.query.clear(); break;
            case TTypeRequest::trHeader: r.header.clear(); break;
            case TTypeRequest::trParams: r.params.clear(); break;
        }
    }
}
