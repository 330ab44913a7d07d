// The fake audit gateway of the audit suites, the hub notices the server sent (the fake log service
// stands in for the hub), and the rows of protocol records.
#pragma once

#include "platform/db/DataSet.h"
#include "tests/fakes/FakeHttpPeer.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace audit_tests {

testing_support::TFakeHttpPeer& Gateway();
// The audit records the gateway received, once every queued record has been posted.
std::vector<nlohmann::ordered_json> AuditRecords();
// Waits for `count` hub notices whose text contains `text`; returns their "data".
std::vector<nlohmann::ordered_json> WaitNotices(size_t count, const std::string& text);
// The columns of a protocol record's row (nulls when there is none).
std::map<std::string, platform::db::TValue> ProtocolRow(const std::string& id);

}  // namespace audit_tests
