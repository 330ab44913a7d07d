// Outgoing HTTP requests of TLibFunctions, the release of the request record and the server certificate
// check.
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "Zedirivez/Constants/constantsClass.h"
#include "platform/text/TextUtil.h"
#include "Zedirivez/lib/LibFunctionsFiles.h"
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/SecretRedaction.h"
#include "Zedirivez/lib/TextCodec.h"
#include "platform/http/HttpClient.h"
#include "platform/text/SecretText.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cctype>
#include <fstream>

using platform::text::IsBlank;
using platform::text::Trim;

namespace {

// The default branch also covers trDownload; sendRequest refuses that type before asking for the
// verb, and SendRequestMultiPart sets GET for it itself.
const char* Verb(TTipoRequisicao t) {
    switch (t) {
        case TTipoRequisicao::trGet: return "GET";
        case TTipoRequisicao::trPost: return "POST";
        case TTipoRequisicao::trPut: return "PUT";
        case TTipoRequisicao::trPatch: return "PATCH";
        case TTipoRequisicao::trDelete: return "DELETE";
        default: return "GET";
    }
}

}  // namespace

// Joins both parts with exactly one "/" when each has at most one at the seam: "host/api" and
// "/items" give "host/api/items/", and the last "/" goes unless TerminarComBarra is set.
std::string TRecSendRequest::BuildURL() const {
    std::string url = BaseURL;
    if (url.empty() || url.back() != '/') url += '/';
    std::string ep = EndPoint;
    if (!ep.empty() && ep[0] == '/') ep.erase(0, 1);
    if (ep.empty() || ep.back() != '/') ep += '/';
    // An empty end point has become "/" by now; adding it would double the slash that already
    // closes the base.
    if (ep != "/") url += ep;
    if (!TerminarComBarra && !url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// The record is cleared on every way out, exceptions included, so a caller has to fill its lists
// again before sending it a second time.
TRecResponse TLibFunctions::sendRequest(TRecSendRequest& AParams, bool AprintBody) {
    platform::THttpRequest req;
    // The body goes out from the request without a copy of it, and is given back after the exchange.
    struct TRelease {
        // Declared after req and therefore destroyed before it, so the request still holds the
        // body when it is moved back.
        TRecSendRequest& r;
        platform::THttpRequest& req;
        // Stays false unless the body was moved out; otherwise the destructor would overwrite Body
        // with a form or an empty text.
        bool lent = false;
        ~TRelease() {
            if (lent) r.Body = std::move(req.body);
            r.clear();
        }
    } release{AParams, req};
    if (AParams.TipoRequisicao == TTipoRequisicao::trDownload)
        throw std::runtime_error("Downloads não são enviados por sendRequest");
    // The file branch releases the record itself; the guard here then clears it once more.
    if (!AParams.GetFile().empty()) return SendRequestMultiPart(AParams);

    req.method = Verb(AParams.TipoRequisicao);
    std::string url = AParams.BuildURL();
    req.timeoutMs = AParams.TimeOut == 0 ? 5000 : AParams.TimeOut;
    req.maxAnswerBytes = AParams.MaxAnswerBytes;
    req.rawAnswer = AParams.RawAnswer;
    req.headers.emplace_back("Accept-Encoding", "gzip");
    req.headers.emplace_back("Content-Type", IsBlank(AParams.ContentType) ? "application/json" : AParams.ContentType);
    req.headers.emplace_back("Accept", IsBlank(AParams.Accept) ? "*/*" : AParams.Accept);
    for (auto& [name, value] : AParams.GetHeader().Items())
        if (!IsBlank(name) && !IsBlank(value)) req.headers.emplace_back(name, value);
    // The token is sent as it stands, so it has to include its scheme word, such as "Bearer". It
    // takes precedence over the basic credentials.
    if (!IsBlank(AParams.Token)) req.headers.emplace_back("Authorization", AParams.Token);
    else if (AParams.BasicAutorization)
        req.headers.emplace_back("Authorization", "Basic " + TTextCodec::EncodeBase64(AParams.BasicAutorizationUser + ":" +
                                                                                       AParams.BasicAutorizationPassWord));
    // The parameters become one encoded text, "a=1&b=2". It is sent as the body when the record
    // has none and the method isn't GET; in the other cases it joins the query of the address.
    std::string form;
    for (auto& [name, value] : AParams.GetParams().Items()) {
        if (IsBlank(name) || IsBlank(value)) continue;
        form += (form.empty() ? "" : "&") + platform::text::PercentEncode(name) + "=" + platform::text::PercentEncode(value);
    }
    if (!IsBlank(AParams.Body)) {
        // Logging has to come before the move below, which empties the record's body. The address
        // is masked and the body redacted before they reach the log.
        if (AprintBody)
            PrintLogs(Tlogs{"[TLibFunctions.sendRequest " + platform::text::MaskUrl(url) + "]",
                            TSecretRedaction::Text(AParams.Body)},
                      true);
        req.body = std::move(AParams.Body);
        release.lent = true;
    } else if (!form.empty() && req.method != "GET") {
        req.body = form;
        // Emptied so that the same parameters are not added to the query as well.
        form.clear();
    }
    std::string query;
    // Unlike the parameters, query items are not encoded here, so names and values have to arrive
    // already encoded.
    for (auto& [name, value] : AParams.GetQuery().Items()) query += (query.empty() ? "?" : "&") + name + "=" + value;
    if (!form.empty()) query += (query.empty() ? "?" : "&") + form;
    if (!query.empty()) {
        // A "/" is put before the "?" even when TerminarComBarra is off: "host/api/items" with a=1
        // is requested as "host/api/items/?a=1".
        if (url.empty() || url.back() != '/') url += '/';
        url += query;
    }
    req.url = url;
    platform::THttpResponse res = platform::THttpClient::Send(req);
    TRecResponse out;
    out.StatusCode = static_cast<int32_t>(res.status);
    out.Content = std::move(res.body);
    // All answer headers are returned as "name=value" lines parted by CRLF, whereas
    // SendRequestMultiPart puts just the value of "location" in this field.
    for (auto& [k, v] : res.headers) out.Headers += (out.Headers.empty() ? "" : "\r\n") + k + "=" + v;
    return out;
}

// Handles three cases: a download into a file, a POST of the record's file as a form, and a plain
// request. Failures come back as status 0 with the message in Content, so callers have to test the
// status instead of catching.
TRecResponse TLibFunctions::SendRequestMultiPart(TRecSendRequest& AParams) {
    struct TRelease {
        TRecSendRequest& r;
        ~TRelease() { r.clear(); }
    } release{AParams};
    TRecResponse out;
    try {
        platform::THttpRequest req;
        req.url = AParams.BuildURL();
        req.timeoutMs = AParams.TimeOut < 1 ? 5000 : AParams.TimeOut;
        req.maxAnswerBytes = AParams.MaxAnswerBytes;
        // A download is a file: its bytes are written as they came.
        req.rawAnswer = AParams.RawAnswer || AParams.TipoRequisicao == TTipoRequisicao::trDownload;
        for (auto& [name, value] : AParams.GetHeader().Items()) req.headers.emplace_back(name, value);
        if (!AParams.Token.empty()) req.headers.emplace_back("Authorization", AParams.Token);
        else if (AParams.BasicAutorization)
            req.headers.emplace_back("Authorization", "Basic " + TTextCodec::EncodeBase64(AParams.BasicAutorizationUser + ":" +
                                                                                           AParams.BasicAutorizationPassWord));
        req.headers.emplace_back("Accept", AParams.Accept.empty() ? "*/*" : AParams.Accept);
        req.headers.emplace_back("Accept-Charset", "UTF-8");
        if (AParams.TipoRequisicao == TTipoRequisicao::trDownload) {
            req.method = "GET";
            auto res = platform::THttpClient::Send(req);
            // The folder must already exist, since opening the stream does not create it. An
            // existing file is replaced, and the answer is written whatever its HTTP status, so an
            // error page can land in the file; StatusCode tells.
            const std::string target = AParams.FilePath + "/" + AParams.FileName;
            std::ofstream file(target, std::ios::binary | std::ios::trunc);
            file << res.body;
            // Closing flushes the buffered bytes, so a full disk shows up in the stream state only
            // after this call; the test has to follow it.
            file.close();
            // A file that could not be written is a failed download, whatever the peer answered.
            if (!file) throw std::runtime_error("Não foi possível gravar o arquivo " + target);
            out.StatusCode = static_cast<int32_t>(res.status);
            out.Headers = res.Header("location");
            return out;
        }
        if (!AParams.GetFile().empty() && AParams.TipoRequisicao == TTipoRequisicao::trPost) {
            // Characters 1 to 36 are the GUID without its braces, which a multipart boundary may
            // not contain. The same text has to appear in the Content-Type header below.
            const std::string boundary = "----nimbrel" + NewGUID().substr(1, 36);
            std::string name = AParams.FileName.empty() ? NewGUID() : AParams.FileName;
            // Each delimiter in the body is the boundary with "--" in front, and the closing one
            // has "--" behind it as well; the CRLF before it belongs to the delimiter and not to
            // the file.
            req.body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
                       "\"\r\nContent-Type: multipart/form-data\r\n\r\n" + AParams.GetFile() + "\r\n--" + boundary + "--\r\n";
            req.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
        } else {
            req.headers.emplace_back("Content-Type", AParams.ContentType.empty() ? "application/json" : AParams.ContentType);
            if (AParams.TipoRequisicao == TTipoRequisicao::trPost) req.body = AParams.Body;
        }
        req.method = Verb(AParams.TipoRequisicao);
        auto res = platform::THttpClient::Send(req);
        out.StatusCode = static_cast<int32_t>(res.status);
        out.Content = std::move(res.body);
        out.Headers = res.Header("location");
    } catch (const std::exception& e) {
        out.Content = e.what();
        // No HTTP answer has status 0, so this tells a failed exchange or an unwritten file from a
        // reply of the peer.
        out.StatusCode = 0;
    }
    return out;
}

void TLibFunctions::doAfeterRequest(TRecSendRequest& AParams) {
    try {
        AParams.clear();
    } catch (...) {
    }
}

TRecResponse TLibFunctions::ClearParams(TRecSendRequest& AParams) {
    doAfeterRequest(AParams);
    return TRecResponse{};
}

void TLibFunctions::OnValidateCertificate(const void* /*Sender*/, const std::string& AHostName,
                                          const std::string& ACertificateChainPem, bool& Accepted) {
    // Starts as a refusal, so every early return and every failed allocation or setup step below
    // leaves the certificate rejected.
    Accepted = false;
    if (IsBlank(AHostName) || ACertificateChainPem.empty()) return;
    // The BIO reads the caller's text in place without copying it. The first certificate in it
    // must be the server's own; the rest are taken as intermediates.
    BIO* bio = BIO_new_mem_buf(ACertificateChainPem.data(), static_cast<int>(ACertificateChainPem.size()));
    X509* leaf = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    STACK_OF(X509)* chain = sk_X509_new_null();
    while (leaf && chain) {
        X509* next = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        if (!next) break;
        sk_X509_push(chain, next);
    }
    // The loop ends by a read that finds no further certificate, which leaves an error in
    // OpenSSL's queue for this thread.
    ERR_clear_error();
    X509_STORE* store = X509_STORE_new();
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    // The certificates sent by the server only help to build the path; the authorities it must end
    // at come from the system's default store.
    if (leaf && chain && store && ctx && X509_STORE_set_default_paths(store) == 1 &&
        X509_STORE_CTX_init(ctx, store, leaf, chain) == 1) {
        X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_SSL_SERVER);
        X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
        const std::string host = Trim(AHostName);
        // The address form is tried first and fails for a name, which is then set as a host. The
        // order matters because OpenSSL compares addresses and DNS names with different entries of
        // the certificate.
        bool hostSet = X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1 ||
                       X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
        // Without a host set, the verification would check the chain alone and accept a valid
        // certificate issued for another name.
        Accepted = hostSet && X509_verify_cert(ctx) == 1;
    }
    ERR_clear_error();
    // The context goes first because it refers to the store, the leaf and the chain without owning
    // them. The stack owns its intermediates, while the leaf was not put in it and is freed
    // separately.
    if (ctx) X509_STORE_CTX_free(ctx);
    if (store) X509_STORE_free(store);
    if (chain) sk_X509_pop_free(chain, X509_free);
    if (leaf) X509_free(leaf);
    if (bio) BIO_free(bio);
}

// Decides from the text alone, without a name lookup, so another name that resolves to this
// machine gives false.
bool TLibFunctions::IsLoopbackHost(const std::string& AHost) {
    std::string host = platform::text::Lower(AHost);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // In a mapped address the IPv4 part fills bytes 12 to 15, so byte 12 is its first number.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::string TLibFunctions::HostOfUrl(const std::string& AUrl) {
    std::string rest = platform::text::Trim(AUrl);
    if (size_t scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (size_t at = rest.rfind('@'); at != std::string::npos) rest.erase(0, at + 1);
    if (!rest.empty() && rest[0] == '[') {
        // Brackets are handled before the port because an IPv6 address contains colons itself:
        // "[::1]:80" gives "::1". Without a closing bracket, everything after the opening one is
        // returned.
        const size_t close = rest.find(']');
        return close == std::string::npos ? rest.substr(1) : rest.substr(1, close - 1);
    }
    return rest.substr(0, rest.find(':'));
}
