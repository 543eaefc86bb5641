// Reader events recorded in order, for tests of the readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/reader_events.h"

namespace zelvora::test {

class RecordingEvents : public ReaderEvents {
public:
    std::vector<std::string> calls;     // one name per notification, in order
    std::vector<std::string> hexLines;  // texts of HexDumpLine
    std::string unreadableReason;
    std::int64_t stmDropped = 0, avrDropped = 0;

    void BusyBegins() override { calls.push_back("BusyBegins"); }
    void BusyEnds() override { calls.push_back("BusyEnds"); }
    void HexDumpLine(std::string_view line) override {
        calls.push_back("HexDumpLine");
        hexLines.emplace_back(line);
    }
    void FileDone() override { calls.push_back("FileDone"); }
    void InputUnreadable(std::string_view, std::string_view reason) override {
        calls.push_back("InputUnreadable");
        unreadableReason = reason;
    }
    void FramesDropped(std::int64_t stm, std::int64_t avr) override {
        calls.push_back("FramesDropped");
        stmDropped = stm;
        avrDropped = avr;
    }
};

} // namespace zelvora::test
