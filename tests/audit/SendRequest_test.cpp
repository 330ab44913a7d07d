// The one outgoing request of the server (TRecSendRequest and sendRequest) against fake peers: the URL it
// builds, what it sends by default, that every HTTP status comes back without raising, that transport
// failures and time-outs raise with the record released, the multipart upload and the download, the limit of
// what an answer may hold, and the secrets kept out of what comes back.
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "platform/http/HttpClient.h"
#include "platform/text/SecretText.h"
#include "platform/text/TextUtil.h"
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <unistd.h>
#include <zlib.h>

using testing_support::UnusedPort;
using testing_support::TFakeHttpPeer;

namespace {

// New() runs before the fields are filled. What a test does not set afterwards stays as New() left
// it, so the tests also exercise those defaults.
TRecSendRequest Request(const std::string& base, const std::string& endPoint) {
    TRecSendRequest r;
    r.New();
    r.BaseURL = base;
    r.EndPoint = endPoint;
    return r;
}

}  // namespace

TEST(SendRequest, BuildsTheUrlFromBaseAndEndPoint) {
    struct TCase {
        std::string base, endPoint;
        bool slash;
        std::string url;
    };
    const std::vector<TCase> cases = {
        {"http://h/api", "/x", true, "http://h/api/x/"},
        {"http://h/api", "/x", false, "http://h/api/x"},
        {"http://h/api/", "x/", true, "http://h/api/x/"},
        {"http://h/api", "", true, "http://h/api/"},
        {"http://h/api", "/", false, "http://h/api"},
        {"http://h/api/", "", false, "http://h/api"},
    };
    for (const auto& c : cases) {
        TRecSendRequest r = Request(c.base, c.endPoint);
        r.TerminarComBarra = c.slash;
        EXPECT_EQ(r.BuildURL(), c.url) << c.base << " + " << c.endPoint;
    }
}

TEST(SendRequest, SendsTheRecordsDefaultsHeadersAndQueryAndReleasesItsLists) {
    TFakeHttpPeer peer;
    std::string query;
    peer.Handle("/api/x/", [&](const httplib::Request& req, httplib::Response& res) {
        for (auto& [k, v] : req.params) query += k + "=" + v + ";";
        res.set_content("{\"ok\":1}", "application/json");
    });
    TRecSendRequest r = Request(peer.BaseUrl() + "/api", "/x");
    r.TipoRequisicao = TTipoRequisicao::trPost;
    r.TerminarComBarra = false;  // a query still goes after a "/"
    r.ContentType = " ";
    r.Accept = "";
    r.Token = "Bearer abc.def";
    r.Body = "{\"a\":1}";
    r.GetHeader().Add("x-one", "1");
    r.GetHeader().Add("x-empty", "");
    r.GetQuery().Add("page", "2");
    TRecResponse res = TLibFunctions::sendRequest(r);
    EXPECT_EQ(res.StatusCode, 200);
    EXPECT_EQ(res.Content, "{\"ok\":1}");
    // The answer's headers come back as one text of Name=value entries.
    EXPECT_NE(res.Headers.find("Content-Type=application/json"), std::string::npos);
    // The counts are unsigned, so a sum of 0 means that each of the three lists is empty. A caller
    // who sends the record again has to fill them again.
    EXPECT_EQ(r.GetHeader().Count() + r.GetQuery().Count() + r.GetParams().Count(), 0u);
    EXPECT_EQ(r.Body, "{\"a\":1}");  // scalar fields stay

    auto got = peer.Requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].body, "{\"a\":1}");
    EXPECT_EQ(query, "page=2;");
    auto header = [&](const char* name) {
        auto it = got[0].headers.find(name);
        return it == got[0].headers.end() ? std::string("<none>") : it->second;
    };
    EXPECT_EQ(header("Content-Type"), "application/json");
    EXPECT_EQ(header("Accept"), "*/*");
    EXPECT_EQ(header("Authorization"), "Bearer abc.def");
    EXPECT_EQ(header("x-one"), "1");
    EXPECT_EQ(header("x-empty"), "<none>");
    EXPECT_NE(header("Accept-Encoding").find("gzip"), std::string::npos);

    // The same record again: its lists start empty, the body goes again.
    peer.ClearRequests();
    // The handler appends to this text, so the first call's "page=2;" would otherwise still be
    // there and hide what the second call sent.
    query.clear();
    TLibFunctions::sendRequest(r);
    EXPECT_EQ(query, "");
    ASSERT_EQ(peer.Requests().size(), 1u);
    EXPECT_EQ(peer.Requests()[0].headers.count("x-one"), 0u);
}

TEST(SendRequest, AnswersEveryStatusAndRaisesOnlyForTransportFailures) {
    TFakeHttpPeer peer;
    peer.Answer("/missing/", 404, "não há");
    TRecSendRequest r = Request(peer.BaseUrl(), "missing");
    TRecResponse res = TLibFunctions::sendRequest(r);
    EXPECT_EQ(res.StatusCode, 404);
    EXPECT_EQ(res.Content, "não há");

    // Nothing listens on this port, so the connection is refused and there is no status to give
    // back; the call raises with the host in its text.
    TRecSendRequest down = Request("http://127.0.0.1:" + std::to_string(UnusedPort()), "x");
    down.GetHeader().Add("h", "1");
    try {
        TLibFunctions::sendRequest(down);
        FAIL() << "a refused connection must raise";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
    }
    // The lists are emptied on the failing path too, as after an answer.
    EXPECT_EQ(down.GetHeader().Count(), 0u);

    TRecSendRequest download = Request(peer.BaseUrl(), "x");
    download.TipoRequisicao = TTipoRequisicao::trDownload;
    // The peer is up and an HTTP status would come back as an answer, so what raises here is the
    // request itself. Downloads go through SendRequestMultiPart.
    EXPECT_THROW(TLibFunctions::sendRequest(download), std::runtime_error);
}

TEST(SendRequest, APeerSlowerThanTheTimeOutRaisesAtTheTimeOut) {
    TFakeHttpPeer peer;
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    peer.Handle("/slow/", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(m);
        // The wait ends when the test releases it, or after 20 seconds at the latest, so the
        // handler cannot hang for good.
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
        res.set_content("{}", "application/json");
    });
    TRecSendRequest r = Request(peer.BaseUrl(), "slow");
    // In milliseconds: were it 300 seconds, the peer's answer after 20 would come first and
    // nothing would be raised.
    r.TimeOut = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(TLibFunctions::sendRequest(r), std::runtime_error);
    // The bound lies far above the 0.3 s time-out, to allow for a slow machine, and below the
    // peer's 20 s, so a call that merely waited for the peer would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    {
        std::lock_guard lock(m);
        // Set under the handler's mutex, so the change cannot fall between its check of the flag
        // and its wait and leave the notice unheard.
        released = true;
    }
    cv.notify_all();
}

TEST(SendRequest, UploadsTheRecordsFileAsAFormAndDownloadsIntoTheTargetFile) {
    TFakeHttpPeer peer;
    std::string part, filename;
    peer.Handle("/upload/", [&](const httplib::Request& req, httplib::Response& res) {
        // The file must come as the form part named "file"; under another name both texts stay
        // empty and the checks below fail.
        if (req.has_file("file")) {
            part = req.get_file_value("file").content;
            filename = req.get_file_value("file").filename;
        }
        res.status = 201;
        res.set_header("Location", "/stored/1");
    });
    TRecSendRequest up = Request(peer.BaseUrl(), "upload");
    up.TipoRequisicao = TTipoRequisicao::trPost;
    up.FileName = "nota.pdf";
    // The length is given because the text holds a zero byte: 4 + 1 + 5 = 10. Without it the
    // string would end at "%PDF", and a body cut at the zero byte would go unnoticed.
    up.GetFile() = std::string("%PDF\0bytes", 10);
    TRecResponse res = TLibFunctions::sendRequest(up);
    EXPECT_EQ(res.StatusCode, 201);
    // Here Headers holds the bare Location value, not the Name=value text that the JSON call
    // gives.
    EXPECT_EQ(res.Headers, "/stored/1");
    EXPECT_EQ(part, std::string("%PDF\0bytes", 10));
    EXPECT_EQ(filename, "nota.pdf");
    // The file's bytes are released after the call, as the lists are, so a second upload needs
    // them set again.
    EXPECT_TRUE(up.GetFile().empty());

    testing_support::TTempDir dir;
    peer.Answer("/file/", 200, "conteúdo", "application/octet-stream");
    TRecSendRequest down = Request(peer.BaseUrl(), "file");
    down.TipoRequisicao = TTipoRequisicao::trDownload;
    down.FilePath = dir.Path() + "sub";
    down.FileName = "a.bin";
    // A folder that does not exist: the download fails and says so.
    res = TLibFunctions::SendRequestMultiPart(down);
    // Unlike sendRequest, a failed download does not raise: it comes back with status 0 and a text
    // naming the file, so callers must look at the status.
    EXPECT_EQ(res.StatusCode, 0);
    EXPECT_NE(res.Content.find("a.bin"), std::string::npos) << res.Content;
    // Path() ends in a separator, which is cut off here to show that the call puts one between
    // folder and file name itself.
    down.FilePath = dir.Path().substr(0, dir.Path().size() - 1);
    res = TLibFunctions::SendRequestMultiPart(down);
    EXPECT_EQ(res.StatusCode, 200);
    EXPECT_EQ(dir.Read("a.bin"), "conteúdo");
}

namespace {

// The text gzip makes of a body.
std::string Gzip(const std::string& text) {
    z_stream z{};
    // 31 is the largest window, 15 bits, plus 16, which asks zlib for a gzip wrapper instead of
    // its own.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // compressBound counts zlib's own wrapper; the extra 32 bytes make room for gzip's longer
    // header and trailer, so a single deflate with Z_FINISH can end the stream.
    std::string out(compressBound(static_cast<uLong>(text.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

// An answer is read up to the request's limit (or the transport's default), its headers and decoded body
// counted, whether its size is told beforehand or not: past it the call fails and says so, and nothing of
// the answer is held.
TEST(SendRequest, AnAnswerPastItsLimitFailsWithoutBeingHeld) {
    TFakeHttpPeer peer;
    const std::string kilobytes(2000, 'x');
    peer.Answer("/told/", 200, kilobytes);
    peer.Handle("/chunked/", [&](const httplib::Request&, httplib::Response& res) {
        // No length is announced, so the limit can only be met while reading. The 2000 bytes go in
        // four writes of 500, and the call at offset 2000 ends the answer; the size must stay a
        // multiple of 500 or the last write would run past the text.
        res.set_chunked_content_provider("application/json", [&](size_t offset, httplib::DataSink& sink) {
            if (offset >= kilobytes.size()) {
                sink.done();
                return true;
            }
            return sink.write(kilobytes.data() + offset, 500);
        });
    });
    // 100000 equal characters shrink to far less than 10000 bytes, so the case with that limit
    // fails only if the decoded size is what counts.
    const std::string zipped = Gzip(std::string(100000, '0'));
    peer.Handle("/gzip/", [&](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(zipped, "application/json");
    });
    peer.Handle("/headers/", [&](const httplib::Request&, httplib::Response& res) {
        // The values alone make 100 * 40 = 4000 bytes beside a body of 2, so a limit of 2000 is
        // passed by the headers.
        for (int i = 0; i < 100; ++i) res.set_header("X-Item-" + std::to_string(i), std::string(40, 'h'));
        res.set_content("{}", "application/json");
    });
    struct TCase {
        const char* path;
        size_t limit;  // 0: the default
        bool over;
    } cases[] = {
        {"told", 1000, true},   {"told", 2500, false},   {"chunked", 1000, true}, {"chunked", 2500, false},
        {"gzip", 10000, true},  {"gzip", 200000, false}, {"headers", 2000, true}, {"told", 0, true},
    };
    // The default belongs to the whole process, so it is kept here and put back after the loop;
    // the tests that follow would otherwise run with 1500.
    const size_t previous = platform::THttpClient::DefaultAnswerLimit();
    platform::THttpClient::SetDefaultAnswerLimit(1500);
    for (const auto& c : cases) {
        TRecSendRequest r = Request(peer.BaseUrl(), c.path);
        r.MaxAnswerBytes = c.limit;
        try {
            TRecResponse res = TLibFunctions::sendRequest(r);
            // Both ways out of the call are checked against the case: an answer where a failure
            // was due is reported here, a failure where an answer was due in the handler below.
            EXPECT_FALSE(c.over) << c.path << " " << c.limit << ": read whole, " << res.Content.size() << " bytes";
            EXPECT_EQ(res.StatusCode, 200) << c.path;
        } catch (const platform::EHttpAnswerTooLarge& e) {
            EXPECT_TRUE(c.over) << c.path << " " << c.limit << ": " << e.what();
            // The message names the limit in force, so the case with 0 must show the default of
            // 1500.
            const std::string limit = std::to_string(c.limit ? c.limit : 1500);
            EXPECT_NE(std::string(e.what()).find("Resposta acima do limite de " + limit + " bytes (" + peer.BaseUrl() +
                                                 "/" + c.path + "/)"),
                      std::string::npos)
                << e.what();
        }
    }
    platform::THttpClient::SetDefaultAnswerLimit(previous);

    // Nesting that the code walking a parsed answer could not go down is refused too; brackets in strings
    // are no nesting.
    peer.Answer("/deep/", 200, std::string(257, '[') + std::string(257, ']'));
    // The 300 brackets in the string do not count. The outer one and the 255 after it make 256
    // levels, the deepest still read; the 257 of the other answer are one too many.
    peer.Answer("/shallow/", 200, "[\"" + std::string(300, '[') + "\"," + std::string(255, '[') + std::string(256, ']'));
    TRecSendRequest shallow = Request(peer.BaseUrl(), "shallow");
    EXPECT_EQ(TLibFunctions::sendRequest(shallow).StatusCode, 200);
    try {
        TRecSendRequest deep = Request(peer.BaseUrl(), "deep");
        TLibFunctions::sendRequest(deep);
        ADD_FAILURE() << "a nesting of 257 levels was read";
    } catch (const platform::EHttpAnswerTooLarge& e) {
        EXPECT_NE(std::string(e.what()).find("Resposta com mais de 256 níveis de aninhamento"), std::string::npos) << e.what();
    }
}

// What comes back from a call is the peer's own (the server parses it, stores it, sends it on); what leaves the
// process from the work that made the call (its failure's text with the URL, the peer's body in an answer or a
// log line) holds none of the call's secrets (secret headers and query entries, its credentials) nor the
// configured ones: they read "***".
TEST(SendRequest, TheAnswerComesBackAsSentAndWhatLeavesHoldsNoSecretOfTheCallNorOfTheSettings) {
    TFakeHttpPeer peer;
    // A peer that echoes the request, as a broken one would.
    peer.Handle("/autenticacao/login", [](const httplib::Request& req, httplib::Response& res) {
        // The secrets are given back in several forms: decoded in their own fields,
        // percent-encoded in the raw target, and in a response header.
        nlohmann::ordered_json echo = {{"codigoAcesso", req.get_header_value("codigoAcesso")},
                                       {"senha", req.get_header_value("senha")},
                                       {"tokenAmbiente", req.get_param_value("tokenAmbiente")},
                                       {"codigoUg", req.get_param_value("codigoUg")},
                                       {"authorization", req.get_header_value("Authorization")},
                                       {"config", "chave configurada-0123"},
                                       {"raw", req.target}};
        res.status = 500;
        res.set_header("X-Echo", req.get_header_value("senha"));
        res.set_content(echo.dump(), "application/json");
    });
    const std::vector<std::string> previous = platform::text::ConfiguredSecrets();
    // The configured secrets are shared by the whole process; the former list is put back at the
    // end of the test.
    platform::text::SetConfiguredSecrets({"configurada-0123"});
    // "/" and "+" change under percent-encoding, so the token has two spellings to hide. A bare
    // "+" in a query would also reach the peer as a space.
    const std::string token = "tok/prod+1001";
    auto login = [&](const std::string& base) {
        TRecSendRequest r = Request(base, "/autenticacao/login?codigoUg=1001&tokenAmbiente=" +
                                              platform::text::PercentEncode(token));
        r.TipoRequisicao = TTipoRequisicao::trPost;
        // The query is part of the end point here, so no slash may be added: the peer listens on
        // the path without one.
        r.TerminarComBarra = false;
        r.Token = "Bearer portador.do.usuario";
        r.GetHeader().Add("codigoAcesso", "12345678901234");
        // The quote in the value is escaped once it is inside JSON, so the masking has to know
        // that spelling as well.
        r.GetHeader().Add("senha", "s3nh@#12\"x");
        return r;
    };
    // The password is listed only up to its quote, so the search finds it in JSON, where a
    // backslash follows, as well as in plain text.
    const std::vector<std::string> secrets = {token, platform::text::PercentEncode(token), "12345678901234",
                                              "s3nh@#12", "portador.do.usuario", "configurada-0123"};

    {
        // Opened before the call: while it lives, MaskForExit knows the secrets of the calls made
        // within it. Once it ends they are forgotten, as the check after this block shows.
        platform::text::TCallSecretsScope work;
        TRecSendRequest echoed = login(peer.BaseUrl());
        TRecResponse res = TLibFunctions::sendRequest(echoed);
        EXPECT_EQ(res.StatusCode, 500);
        const auto body = nlohmann::json::parse(res.Content);
        EXPECT_EQ(body["senha"], "s3nh@#12\"x");
        EXPECT_EQ(body["tokenAmbiente"], token);
        EXPECT_EQ(body["config"], "chave configurada-0123");
        EXPECT_NE(res.Headers.find("s3nh@#12"), std::string::npos) << res.Headers;
        const std::string shown = platform::text::MaskForExit(res.Content + res.Headers);
        for (const auto& secret : secrets) EXPECT_EQ(shown.find(secret), std::string::npos) << secret << " in " << shown;
        // The masked text must still parse, so a mask replaces the value and leaves the JSON
        // around it whole. The codigoUg is no secret and stays; of the config text only the
        // configured part goes.
        const auto masked = nlohmann::json::parse(platform::text::MaskForExit(res.Content));
        EXPECT_EQ(masked["senha"], "***");
        EXPECT_EQ(masked["tokenAmbiente"], "***");
        EXPECT_EQ(masked["codigoUg"], "1001");
        EXPECT_EQ(masked["config"], "chave ***");
    }
    // Outside the work that made the call, its secrets are not known; the configured ones still are.
    EXPECT_EQ(platform::text::MaskForExit("s3nh@#12 configurada-0123"), "s3nh@#12 ***");

    // Unreachable: the failure names the URL without the token.
    TRecSendRequest down = login("http://127.0.0.1:" + std::to_string(UnusedPort()));
    try {
        TLibFunctions::sendRequest(down);
        ADD_FAILURE() << "a refused connection must raise";
    } catch (const std::exception& e) {
        const std::string message = e.what();
        // No secrets scope is open here, so the failure's text comes already masked from the call
        // itself, with the rest of the URL left to tell which call failed.
        EXPECT_NE(message.find("/autenticacao/login?codigoUg=1001&tokenAmbiente=***)"), std::string::npos) << message;
        for (const auto& secret : secrets) EXPECT_EQ(message.find(secret), std::string::npos) << secret;
    }
    platform::text::SetConfiguredSecrets(previous);
}
