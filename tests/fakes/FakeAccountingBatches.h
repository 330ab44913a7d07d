// A fake accounting server on 127.0.0.1 for the payroll-to-accounting batches: its batch route
// "/api/v1/nimbrel/tarvesk/ipc/lote/folha/" answers the batch numbers it is told it holds, in the answer
// envelope ({"status": true, "data": [{"cdlote": n}, ...]}), or a failure; every request is recorded
// (with its query parameters).
#pragma once

#include "tests/fakes/FakeHttpPeer.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

class TFakeAccountingBatches {
public:
    static constexpr const char* kPath = "/api/v1/nimbrel/tarvesk/ipc/lote/folha/";

    TFakeAccountingBatches();

    int Port() const { return peer_.Port(); }
    // The batches held from now on (200, envelope).
    void Hold(const std::vector<int>& ABatches);
    // The answer from now on.
    void Answer(int AStatus, const std::string& ABody);
    // The batch requests received, and the query parameters of the last one.
    std::vector<TRecordedRequest> Requests() { return peer_.Requests(); }
    std::multimap<std::string, std::string> LastQuery();
    void Clear() { peer_.ClearRequests(); }

private:
    TFakeHttpPeer peer_;
    std::mutex mutex_;
    int status_ = 200;
    std::string body_ = R"({"status":true,"data":[]})";
    std::multimap<std::string, std::string> lastQuery_;
};

}  // namespace testing_support
