// The log box of the foreground mode: lines kept as the main form's memo keeps them (at most 1200, cut
// back to 1000) and written to standard output as they arrive. A replaced last line is written again.
#pragma once

#include "Zedirivez/lib/LibFunctionsLog.h"

#include <deque>
#include <iostream>
#include <string>

class TConsoleLogBox : public ILogBox {
public:
    explicit TConsoleLogBox(std::ostream& out = std::cout) : out_(out) {}

    void AppendLine(const std::string& text) override {
        lines_.push_back(text);
        out_ << text << std::endl;
    }
    bool IsEmpty() const override { return lines_.empty(); }
    std::string LastLine() const override { return lines_.empty() ? std::string() : lines_.back(); }
    void ReplaceLastLine(const std::string& text) override {
        if (lines_.empty()) lines_.push_back(text);
        else lines_.back() = text;
        out_ << text << std::endl;
    }
    size_t LineCount() const override { return lines_.size(); }
    void TrimTo(size_t keep) override {
        while (lines_.size() > keep) lines_.pop_front();
    }
    const std::deque<std::string>& Lines() const { return lines_; }

private:
    std::ostream& out_;
    std::deque<std::string> lines_;
};
