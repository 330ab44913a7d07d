#include "platform/http/HttpClient.h"
#include "platform/text/SecretText.h"
#include "platform/text/TextUtil.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

using platform::text::SameText;

namespace platform {

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What arrived of an answer so far, its headers and body counted against the request's limit.
struct TReceived {
    THttpResponse& response;
    size_t limit;
    size_t taken = 0;
    bool over = false;
    // Room for n more bytes; false (and marked) past the limit.
    bool Take(size_t n) {
        if (n > limit - taken) {
            over = true;
            return false;
        }
        taken += n;
        return true;
    }
};

size_t WriteBody(char* ptr, size_t size, size_t nmemb, void* userdata) {
    auto* received = static_cast<TReceived*>(userdata);
    if (!received->Take(size * nmemb)) return 0;  // curl ends the transfer
    received->response.body.append(ptr, size * nmemb);
    return size * nmemb;
}

size_t WriteHeader(char* ptr, size_t size, size_t nmemb, void* userdata) {
    auto* received = static_cast<TReceived*>(userdata);
    if (!received->Take(size * nmemb)) return 0;
    auto* headers = &received->response.headers;
    std::string line(ptr, size * nmemb);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        headers->clear();  // a new answer (after a 100 Continue or a redirect)
        return size * nmemb;
    }
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        size_t b = value.find_first_not_of(' ');
        headers->emplace_back(line.substr(0, colon), b == std::string::npos ? "" : value.substr(b));
    }
    return size * nmemb;
}

constexpr size_t kUnsetDefaultAnswerLimit = 16u << 20;  // 16 MB, until the settings give theirs
std::atomic<size_t> gDefaultAnswerLimit{kUnsetDefaultAnswerLimit};

// "16 MB" for whole megabytes, else the bytes.
std::string SizeText(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

// Answers nested deeper than this (JSON's arrays and objects, outside its strings) are refused: the code that
// walks a parsed answer, and the writer of JSON texts, go down one call per level.
constexpr size_t kMaxAnswerDepth = 256;

bool NestedWithin(const std::string& ABody, size_t AMax) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < ABody.size(); ++i) {
        const char c = ABody[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > AMax) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

using TClock = std::chrono::steady_clock;
constexpr TClock::rep kNever = TClock::time_point::max().time_since_epoch().count();
std::atomic<TClock::rep> gCancelAt{kNever};
std::atomic<TClock::rep> gStopBegan{kNever};
thread_local THttpStopCut::TKind gStopCut = THttpStopCut::Deadline;

TClock::rep Now() { return TClock::now().time_since_epoch().count(); }

// When the stop ends a request of this kind that started at `start`; kNever while no stop runs.
TClock::rep CutTime(THttpStopCut::TKind kind, TClock::rep start) {
    const TClock::rep at = gCancelAt.load(), began = gStopBegan.load();
    if (at == kNever || began == kNever) return at;
    if (kind == THttpStopCut::Now) return began;
    if (kind == THttpStopCut::Halfway) {
        const TClock::rep from = std::max(start, began);
        return from >= at ? at : from + (at - from) / 2;
    }
    return at;
}

struct TCutState {
    THttpStopCut::TKind kind;
    TClock::rep start;
};

// Called by curl while a request runs (at least once a second): a non-zero answer ends it.
int CheckCancel(void* state, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cut = static_cast<const TCutState*>(state);
    return Now() >= CutTime(cut->kind, cut->start) ? 1 : 0;
}

}  // namespace

void THttpClient::CancelAt(std::chrono::steady_clock::time_point at) {
    gStopBegan = Now();
    gCancelAt = at.time_since_epoch().count();
}
void THttpClient::ClearCancel() {
    gCancelAt = kNever;
    gStopBegan = kNever;
}
bool THttpClient::Stopping() { return gCancelAt.load() != kNever; }

void THttpClient::SetDefaultAnswerLimit(size_t bytes) { gDefaultAnswerLimit = bytes > 0 ? bytes : kUnsetDefaultAnswerLimit; }
size_t THttpClient::DefaultAnswerLimit() { return gDefaultAnswerLimit.load(); }

THttpStopCut::THttpStopCut(TKind kind) : previous_(gStopCut) { gStopCut = kind; }
THttpStopCut::~THttpStopCut() { gStopCut = previous_; }

std::string THttpResponse::Header(const std::string& name) const {
    for (auto& [k, v] : headers)
        if (SameText(k, name)) return v;
    return {};
}

THttpResponse THttpClient::Send(const THttpRequest& request) {
    GlobalInit();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw EHttpTransport("curl_easy_init failed");
    CURL* c = curl.get();

    THttpResponse response;
    // The call's secrets: its failure's text names its URL without them and holds none of them; what leaves
    // the process from this thread's work is masked with them too (the answer's bytes are the peer's own).
    const std::vector<std::string> callSecrets = text::CallSecrets(request.url, request.headers);
    text::TCallSecretsScope::Note(callSecrets);
    const text::TSecretMask secrets(callSecrets);
    const std::string shownUrl = text::MaskUrl(request.url);
    auto failure = [&secrets, &shownUrl](const std::string& AWhat) {
        return secrets.Apply(AWhat + " (" + shownUrl + ")");
    };
    curl_slist* headerList = nullptr;
    bool acceptsEncoding = false;
    for (auto& [k, v] : request.headers) {
        if (SameText(k, "Accept-Encoding")) {
            acceptsEncoding = true;
            continue;
        }
        headerList = curl_slist_append(headerList, (k + ": " + v).c_str());
    }
    // Without this curl adds "Expect: 100-continue" to larger bodies, which some peers do not answer.
    headerList = curl_slist_append(headerList, "Expect:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> guard(headerList, curl_slist_free_all);

    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method == "HEAD") curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList);
    if (acceptsEncoding) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    long timeout = request.timeoutMs > 0 ? request.timeoutMs : 30000;
    // A request that begins while the stop runs gets no more than its cut leaves.
    TCutState cut{gStopCut, Now()};
    bool stopTimeout = false;  // the timeout is what the stop leaves
    if (const TClock::rep at = CutTime(cut.kind, cut.start); at != kNever) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::duration(at - cut.start)).count();
        if (left <= 0) throw EHttpTransport(failure("O servidor está parando; a chamada foi cancelada"));
        stopTimeout = left < timeout;
        timeout = std::min(timeout, static_cast<long>(left));
    }
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs > 0 ? request.connectTimeoutMs : timeout);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, request.verifyPeer ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, request.verifyPeer ? 2L : 0L);
    TReceived received{response, request.maxAnswerBytes > 0 ? request.maxAnswerBytes : DefaultAnswerLimit()};
    // An answer that says beforehand that it is larger is refused before its body.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(received.limit));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, WriteHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &received);

    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &cut);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    CURLcode rc = curl_easy_perform(c);
    if (received.over || rc == CURLE_FILESIZE_EXCEEDED) {
        response = THttpResponse();  // what arrived is let go at once
        throw EHttpAnswerTooLarge(failure("Resposta acima do limite de " + SizeText(received.limit)));
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK || (rc == CURLE_OPERATION_TIMEDOUT && stopTimeout))
        throw EHttpTransport(failure("O servidor está parando; a chamada foi cancelada"));
    if (rc != CURLE_OK) throw EHttpTransport(failure(curl_easy_strerror(rc)));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    if (!request.rawAnswer && !NestedWithin(response.body, kMaxAnswerDepth)) {
        response = THttpResponse();
        throw EHttpAnswerTooLarge(failure("Resposta com mais de " + std::to_string(kMaxAnswerDepth) + " níveis de aninhamento"));
    }
    return response;
}

}  // namespace platform
