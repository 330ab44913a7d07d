// Fakes of the service tests: a systemctl first on PATH (in the build folder) that keeps each unit's
// state in a file and records its calls, and a file repository served by a fake legacy server.
#pragma once

#include "tests/fakes/FakeHttpPeer.h"

#include <map>
#include <string>

namespace service_tests {

// Puts the fake systemctl first on PATH; units start "not found" until a state is set. A unit in the state
// "refused" is not started: systemctl says why on stderr and exits 4.
void UseFakeSystemctl();
void SetUnitState(const std::string& unit, const std::string& activeState);
std::string UnitState(const std::string& unit);
std::string Calls();
size_t CallsWith(const std::string& text);

// The legacy server's repository methods for the files added: "Md5Arquivo", "PropertsFile" and
// "GetFile" (parts of `partSize` bytes as hexadecimal text).
class TFakeRepository {
public:
    struct TFile {
        std::string content;
        std::string date = "20240131120000";  // YYYYMMDDHHNNSS
        size_t partSize = 4;
        std::string md5;                       // empty: the content's
        std::map<int, std::string> partText;  // a part answered with this text instead
        bool unwrapped = false;                // parts without the JSON wrapping
    };
    // Points "path.ini" of the server's product folder at this fake.
    void UseAsLegacyServer();
    // `serverPath` as the repository names it, with a leading "\".
    void Add(const std::string& serverPath, const TFile& file);
    size_t RequestsFor(const std::string& serverPath);
    size_t PartRequests(const std::string& serverPath, int part);
    testing_support::TFakeHttpPeer& Peer() { return peer_; }

private:
    testing_support::TFakeHttpPeer peer_;
};

}  // namespace service_tests
