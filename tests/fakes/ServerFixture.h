// The server running in the test process on the Firebird test server (settings from the NIMBREL_TEST_FB_*
// variables the test script sets), with its log lines going to a fake log service, and an HTTP client whose
// requests carry a valid access token for the database administrator.
//
// Use: `const auto* env = ::testing::AddGlobalTestEnvironment(new testing_support::TServerEnvironment);`
// in one test file of the executable, then testing_support::ApiClient() in the tests.
#pragma once

#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/TestPlaces.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class TServerEnvironment : public ::testing::Environment {
public:
    // `beforeStart` runs after initialisation and before listening (test routes, extra tables).
    // `extraSettings` are lines added to the server's section of "Vidazori.ini" ("key=value\r\n"...).
    explicit TServerEnvironment(std::function<void()> beforeStart = nullptr, std::string extraSettings = std::string())
        : beforeStart_(std::move(beforeStart)), extraSettings_(std::move(extraSettings)) {}
    void SetUp() override;
    void TearDown() override;

private:
    std::function<void()> beforeStart_;
    std::string extraSettings_;
};

std::string EnvVar(const char* name);
// An access token whose subject names the database administrator.
std::string AdminToken();
// A client of the running server; every request carries the administrator's token.
std::unique_ptr<httplib::Client> ApiClient();
TTempDir& ServerDir();
TFakeHttpPeer& LogService();
// The log service's lines so far (once the log pool is idle) whose text contains `text`.
std::vector<std::string> LogLinesWith(const std::string& text);
// Runs a statement on a new administrator connection.
void Sql(const std::string& statement);
nlohmann::ordered_json Body(const httplib::Result& res);

// A GET of the running server's (as ApiClient) while lists of more than `pieceRows` models are written as
// they are sent: the answer's bytes as they came (not inflated) and its Transfer-Encoding.
struct TAnswerBytes {
    int status = 0;
    std::string body;
    std::string transfer;
};
TAnswerBytes GetWithPieceRows(int pieceRows, const std::string& path, const httplib::Headers& headers = {});

}  // namespace testing_support
