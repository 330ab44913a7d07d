// Outgoing requests and the process's stop: a request that waits for a peer past the stop's time ends then,
// with a transport failure that says so, and requests work again once the stop is lifted; requests under a
// stop cut end earlier.
#include "platform/http/HttpClient.h"
#include "tests/fakes/FakeHttpPeer.h"

#include <gtest/gtest.h>

#include <future>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

// A request in flight under a stop cut: `Now` ends as the stop begins, `Halfway` halfway to the stop's time
// (4 s here), both well before that time; the callback that ends them runs about once a second.
TEST(HttpClientStop, CutRequestsEndWhenTheStopBeginsOrHalfwayToItsTime) {
    struct Case {
        platform::THttpStopCut::TKind kind;
        const char* name;
        std::chrono::milliseconds atLeast, below;
    } cases[] = {{platform::THttpStopCut::Now, "now", std::chrono::milliseconds(0), std::chrono::milliseconds(1500)},
                 {platform::THttpStopCut::Halfway, "halfway", std::chrono::milliseconds(2000), std::chrono::milliseconds(3500)}};
    for (const auto& c : cases) {
        std::mutex mutex;
        std::condition_variable changed;
        bool arrived = false, open = false;
        testing_support::TFakeHttpPeer peer;
        peer.Handle("/held", [&](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            arrived = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
            res.set_content("{}", "application/json");
        });
        auto sent = std::async(std::launch::async, [&] {
            platform::THttpStopCut cut(c.kind);
            platform::THttpRequest request;
            request.url = peer.BaseUrl() + "/held";
            request.timeoutMs = 30000;
            try {
                platform::THttpClient::Send(request);
                return std::string("answered");
            } catch (const platform::EHttpTransport& e) {
                return std::string(e.what());
            }
        });
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return arrived; })) << c.name;
        }
        const auto began = std::chrono::steady_clock::now();
        platform::THttpClient::CancelAt(began + std::chrono::seconds(4));
        const std::string outcome = sent.get();
        const auto took = std::chrono::steady_clock::now() - began;
        platform::THttpClient::ClearCancel();
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
        EXPECT_NE(outcome.find("O servidor está parando"), std::string::npos) << c.name << ": " << outcome;
        EXPECT_GE(took, c.atLeast) << c.name;
        EXPECT_LT(took, c.below) << c.name;
    }
}

TEST(HttpClientStop, ARequestWaitingPastTheStopsTimeEndsThen) {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    testing_support::TFakeHttpPeer peer;
    peer.Handle("/held", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        released.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
        res.set_content("{}", "application/json");
    });
    platform::THttpRequest request;
    request.url = peer.BaseUrl() + "/held";
    request.timeoutMs = 30000;

    platform::THttpClient::CancelAt(std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
    const auto t0 = std::chrono::steady_clock::now();
    try {
        platform::THttpClient::Send(request);
        ADD_FAILURE() << "the held request was answered";
    } catch (const platform::EHttpTransport& e) {
        EXPECT_NE(std::string(e.what()).find("O servidor está parando"), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    platform::THttpClient::ClearCancel();
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    released.notify_all();
    EXPECT_EQ(platform::THttpClient::Send(request).status, 200);
}
