// The one outgoing request of the server (TRecSendRequest and sendRequest) against fake peers: the URL it
// builds, what it sends by default, that every HTTP status comes back without raising, that transport
// failures and time-outs raise with the record released, and the multipart upload and the download.
#include "Zedirivez/lib/LibFunctionsHttp.h"
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

using testing_support::TFakeHttpPeer;

namespace {

// A port on 127.0.0.1 on which nothing listens.
int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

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
    EXPECT_NE(res.Headers.find("Content-Type=application/json"), std::string::npos);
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

    TRecSendRequest down = Request("http://127.0.0.1:" + std::to_string(ClosedPort()), "x");
    down.GetHeader().Add("h", "1");
    try {
        TLibFunctions::sendRequest(down);
        FAIL() << "a refused connection must raise";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
    }
    EXPECT_EQ(down.GetHeader().Count(), 0u);

    TRecSendRequest download = Request(peer.BaseUrl(), "x");
    download.TipoRequisicao = TTipoRequisicao::trDownload;
    EXPECT_THROW(TLibFunctions::sendRequest(download), std::runtime_error);
}

TEST(SendRequest, APeerSlowerThanTheTimeOutRaisesAtTheTimeOut) {
    TFakeHttpPeer peer;
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    peer.Handle("/slow/", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
        res.set_content("{}", "application/json");
    });
    TRecSendRequest r = Request(peer.BaseUrl(), "slow");
    r.TimeOut = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(TLibFunctions::sendRequest(r), std::runtime_error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    {
        std::lock_guard lock(m);
        released = true;
    }
    cv.notify_all();
}

TEST(SendRequest, UploadsTheRecordsFileAsAFormAndDownloadsIntoTheTargetFile) {
    TFakeHttpPeer peer;
    std::string part, filename;
    peer.Handle("/upload/", [&](const httplib::Request& req, httplib::Response& res) {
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
    up.GetFile() = std::string("%PDF\0bytes", 10);
    TRecResponse res = TLibFunctions::sendRequest(up);
    EXPECT_EQ(res.StatusCode, 201);
    EXPECT_EQ(res.Headers, "/stored/1");
    EXPECT_EQ(part, std::string("%PDF\0bytes", 10));
    EXPECT_EQ(filename, "nota.pdf");
    EXPECT_TRUE(up.GetFile().empty());

    testing_support::TTempDir dir;
    peer.Answer("/file/", 200, "conteúdo", "application/octet-stream");
    TRecSendRequest down = Request(peer.BaseUrl(), "file");
    down.TipoRequisicao = TTipoRequisicao::trDownload;
    down.FilePath = dir.Path() + "sub";
    down.FileName = "a.bin";
    // A folder that does not exist: the download fails and says so.
    res = TLibFunctions::SendRequestMultiPart(down);
    EXPECT_EQ(res.StatusCode, 0);
    EXPECT_NE(res.Content.find("a.bin"), std::string::npos) << res.Content;
    down.FilePath = dir.Path().substr(0, dir.Path().size() - 1);
    res = TLibFunctions::SendRequestMultiPart(down);
    EXPECT_EQ(res.StatusCode, 200);
    EXPECT_EQ(dir.Read("a.bin"), "conteúdo");
}
