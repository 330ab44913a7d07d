// Request and response objects of the web layer, and the callback shapes.
//
// A THorseRequest is the live request of one route run: method, path, headers (names compared without
// regard to case), query (names kept as sent), route parameters, body and content fields. The system's
// code may read and also write headers, query and parameters. A THorseResponse holds the status, the
// headers and either a text body or a JSON content, which the JSON writer turns into text after the
// route. Both belong to the worker thread that runs the request.
#pragma once

#include <nlohmann/json.hpp>

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace horse {

using json = nlohmann::ordered_json;

// A body written piece by piece while it is sent: each call appends the next piece to `out` and returns
// false once nothing follows. What it holds goes as the pieces are written.
using TBodyProducer = std::function<bool(std::string& out)>;

enum class TMethodType { mtAny, mtGet, mtPut, mtPost, mtHead, mtDelete, mtPatch, mtOptions };

std::string MethodTypeToText(TMethodType m);
TMethodType MethodTypeFromText(const std::string& text);

// Case-insensitive comparison for header names.
struct TCaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// A name-to-text dictionary. Header lists compare names without regard to case; query and parameter
// lists keep the case they were given.
template <typename Compare>
class THorseListT {
public:
    using Map = std::map<std::string, std::string, Compare>;

    bool TryGetValue(const std::string& name, std::string& value) const {
        auto it = items_.find(name);
        if (it == items_.end()) return false;
        value = it->second;
        return true;
    }
    bool ContainsKey(const std::string& name) const { return items_.count(name) != 0; }
    // The value stored under name, or an empty text.
    std::string Get(const std::string& name) const {
        auto it = items_.find(name);
        return it == items_.end() ? std::string() : it->second;
    }
    const std::string* Find(const std::string& name) const {
        auto it = items_.find(name);
        return it == items_.end() ? nullptr : &it->second;
    }
    void AddOrSetValue(const std::string& name, const std::string& value) { items_[name] = value; }
    void Remove(const std::string& name) { items_.erase(name); }
    void Clear() { items_.clear(); }
    size_t Count() const { return items_.size(); }
    const Map& Dictionary() const { return items_; }
    typename Map::const_iterator begin() const { return items_.begin(); }
    typename Map::const_iterator end() const { return items_.end(); }

private:
    Map items_;
};

using THorseHeaders = THorseListT<TCaseInsensitiveLess>;
using THorseList = THorseListT<std::less<std::string>>;

// One part of a multipart form.
struct TContentField {
    std::string name;
    std::string content;
    std::string filename;
    std::string contentType;
};

class THorseRequest {
public:
    TMethodType MethodType() const { return method_; }
    const std::string& Method() const { return methodText_; }
    // Path without the query string, as received (URL-decoded).
    const std::string& PathInfo() const { return path_; }
    const std::string& RawQueryString() const { return rawQuery_; }

    THorseHeaders& Headers() { return headers_; }
    const THorseHeaders& Headers() const { return headers_; }
    THorseList& Query() { return query_; }
    const THorseList& Query() const { return query_; }
    THorseList& Params() { return params_; }
    const THorseList& Params() const { return params_; }

    const std::string& Body() const { return body_; }
    // Swapped, not moved: the old text's room goes with it (a move of a short text keeps it).
    void SetBody(std::string body) {
        body_.swap(body);
        bodySize_ = 0;
    }
    // Lets the body's text go but for its first `keep` bytes, once nothing after reads more of it (a route
    // that parsed it); BodySize() stays the size received.
    void CutBody(size_t keep) {
        if (body_.size() <= keep) return;
        const size_t size = body_.size();
        std::string(body_, 0, keep).swap(body_);
        bodySize_ = size;
    }
    // The size of the body received, whole or cut.
    size_t BodySize() const { return bodySize_ ? bodySize_ : body_.size(); }
    std::string ContentType() const { return headers_.Get("Content-Type"); }

    // Parts of a multipart form, in the order received.
    const std::vector<TContentField>& ContentFields() const { return contentFields_; }
    std::vector<TContentField>& ContentFields() { return contentFields_; }

    // The JSON body parsed by the JSON body middleware, when it parsed.
    const json* JsonBody() const { return jsonBody_ ? &*jsonBody_ : nullptr; }
    // The same tree, for a route that lets parts of it go once it has read them.
    json* EditJsonBody() { return jsonBody_ ? &*jsonBody_ : nullptr; }
    void SetJsonBody(std::optional<json> value) { jsonBody_ = std::move(value); }

    // What a middleware established about the request for the code after it (a guard keeps the identity
    // it verified here); empty until one does.
    std::any& Session() { return session_; }
    const std::any& Session() const { return session_; }
    // What the guard of the route's group read and checked for its handler (the eZavodo routes keep their
    // send's context here); empty until one does.
    std::any& Context() { return context_; }
    const std::any& Context() const { return context_; }

    // Address of the peer of the connection, as the HTTP server reports it.
    const std::string& RemoteAddr() const { return remoteAddr_; }
    int RemotePort() const { return remotePort_; }

    // Filled by the web layer.
    void Init(TMethodType m, std::string methodText, std::string path, std::string rawQuery,
              std::string remoteAddr, int remotePort) {
        method_ = m;
        methodText_ = std::move(methodText);
        path_ = std::move(path);
        rawQuery_ = std::move(rawQuery);
        remoteAddr_ = std::move(remoteAddr);
        remotePort_ = remotePort;
    }

private:
    TMethodType method_ = TMethodType::mtAny;
    std::string methodText_;
    std::string path_;
    std::string rawQuery_;
    THorseHeaders headers_;
    THorseList query_;
    THorseList params_;
    std::string body_;
    size_t bodySize_ = 0;  // the size received, once the text was cut
    std::vector<TContentField> contentFields_;
    std::optional<json> jsonBody_;
    std::any session_;
    std::any context_;
    std::string remoteAddr_;
    int remotePort_ = 0;
};

class THorseResponse {
public:
    THorseResponse& Status(int code) { status_ = code; return *this; }
    int Status() const { return status_; }

    // A text body; the content type becomes text/plain unless one was set.
    THorseResponse& Send(const std::string& text);
    THorseResponse& Send(const char* text) { return Send(std::string(text)); }
    // A JSON content, written as text by the JSON writer after the route. A discarded value (the envelope's
    // "no value") sends an empty body.
    THorseResponse& Send(json value);
    // Raw bytes with their content type, sent as a stream (files, downloads).
    THorseResponse& SendBytes(std::string bytes, const std::string& contentType);
    // A JSON answer already written as text ("application/json; charset=UTF-8").
    THorseResponse& SendJsonText(std::string text);
    // A file from disk, sent as a stream under its own name; throws when it cannot be read.
    THorseResponse& SendFile(const std::string& path, const std::string& contentType = "application/octet-stream");
    // A JSON answer written by `producer` while it is sent (chunked); nothing of it is held whole.
    THorseResponse& SendJsonPieces(TBodyProducer producer);
    bool HasPieces() const { return static_cast<bool>(pieces_); }
    TBodyProducer& Pieces() { return pieces_; }
    // Runs the producer to its end into the text body, for code that needs the body whole.
    void CollectPieces();
    bool IsStream() const { return stream_; }
    const std::string& StreamFileName() const { return streamFileName_; }

    THorseResponse& ContentType(const std::string& type) { headers_.AddOrSetValue("Content-Type", type); return *this; }
    std::string ContentType() const { return headers_.Get("Content-Type"); }
    THorseResponse& AddHeader(const std::string& name, const std::string& value) {
        headers_.AddOrSetValue(name, value);
        return *this;
    }
    THorseResponse& RemoveHeader(const std::string& name) { headers_.Remove(name); return *this; }
    THorseHeaders& Headers() { return headers_; }
    const THorseHeaders& Headers() const { return headers_; }

    // The JSON content set by the handler, or nullptr.
    json* Content() { return content_ ? &*content_ : nullptr; }
    void SetContent(std::optional<json> value) { content_ = std::move(value); }
    bool HasContent() const { return content_.has_value(); }

    const std::string& Body() const { return body_; }
    void SetBody(std::string body) { body_ = std::move(body); }
    // Hands the text body over (the server writing the answer), leaving it empty.
    std::string TakeBody() { return std::exchange(body_, std::string()); }

    // Writes a JSON content as the text body (UTF-8, "application/json; charset=UTF-8") and forgets it. The
    // answer of a piece of work that made outgoing calls, but for a stream or one written while it is sent,
    // then leaves with those calls' secrets and the configured ones "***" (platform/text/SecretText.h), once.
    void WriteContent();

private:
    int status_ = 200;
    THorseHeaders headers_;
    std::optional<json> content_;
    std::string body_;
    TBodyProducer pieces_;
    bool stream_ = false;
    bool masked_ = false;  // the text body was masked; a new one set through Send is not
    std::string streamFileName_;
};

using TNextProc = std::function<void()>;
using THorseCallback = std::function<void(THorseRequest&, THorseResponse&, const TNextProc&)>;
using THorseHandler = std::function<void(THorseRequest&, THorseResponse&)>;

// Thrown by a middleware that has answered: it ends the chain without an error answer.
class EHorseCallbackInterrupted : public std::exception {
public:
    const char* what() const noexcept override { return "EHorseCallbackInterrupted"; }
};

// An error of the web layer carrying an HTTP status.
class EHorseException : public std::runtime_error {
public:
    EHorseException(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};

}  // namespace horse
