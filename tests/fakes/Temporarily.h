// A setting changed for one test and put back as it was when the test ends, also when it fails.
#pragma once

#include <utility>

namespace testing_support {

// TTemporarily workers(TServerSettings::PeerWorkers, 3): PeerWorkers is 3 until `workers` goes.
template <typename T>
class TTemporarily {
public:
    TTemporarily(T& setting, T value) : setting_(setting), saved_(std::move(setting)) { setting_ = std::move(value); }
    ~TTemporarily() { setting_ = std::move(saved_); }
    TTemporarily(const TTemporarily&) = delete;
    TTemporarily& operator=(const TTemporarily&) = delete;

private:
    T& setting_;
    T saved_;
};

}  // namespace testing_support
