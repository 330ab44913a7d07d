/*
 * Answers one route with a stored status and body that a test can replace at any time; one mutex
 * covers both, so no request sees a half-changed answer.
 */
#include "tests/fakes/FakeAccountingBatches.h"

#include <nlohmann/json.hpp>

namespace testing_support {

TFakeAccountingBatches::TFakeAccountingBatches() {
    peer_.Handle(kPath, [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Emptied first, so the result describes a single request; the multimap keeps repeated
        // names.
        lastQuery_.clear();
        for (const auto& [k, v] : req.params) lastQuery_.emplace(k, v);
        res.status = status_;
        res.set_content(body_, "application/json");
    });
}

void TFakeAccountingBatches::Hold(const std::vector<int>& ABatches) {
    nlohmann::json rows = nlohmann::json::array();
    for (int n : ABatches) rows.push_back({{"cdlote", n}});
    // With no batches, "data" is an empty array and the status stays true.
    Answer(200, nlohmann::json{{"status", true}, {"data", rows}}.dump());
}

void TFakeAccountingBatches::Answer(int AStatus, const std::string& ABody) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = AStatus;
    body_ = ABody;
}

std::multimap<std::string, std::string> TFakeAccountingBatches::LastQuery() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastQuery_;
}

}  // namespace testing_support
