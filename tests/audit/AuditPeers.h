// The fake audit gateway of the audit suites, and the hub notices the server sent (the fake log service
// stands in for the hub).
#pragma once

#include "tests/fakes/FakeHttpPeer.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace audit_tests {

testing_support::TFakeHttpPeer& Gateway();
// The audit records the gateway received, once every queued record has been posted.
std::vector<nlohmann::ordered_json> AuditRecords();
// Waits for `count` hub notices whose text contains `text`; returns their "data".
std::vector<nlohmann::ordered_json> WaitNotices(size_t count, const std::string& text);

}  // namespace audit_tests
