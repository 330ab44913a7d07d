// Outgoing requests and the process's stop: a request that waits for a peer past the stop's time ends then,
// with a transport failure that says so, and requests work again once the stop is lifted.
#include "platform/http/HttpClient.h"
#include "tests/fakes/FakeHttpPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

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
