// A ReaderEvents that writes every notification into one list, so that two
// readers can be compared notification by notification.
#pragma once

#include <string>
#include <vector>

#include "core/reader_events.h"

namespace zelvora::fuzz {

// Each notification appends one string in call order, so comparing two logs with == checks order
// and arguments together.
class RecordingEvents : public ReaderEvents {
public:
    std::vector<std::string> log;

    void BusyBegins() override { log.emplace_back("busy begins"); }
    void BusyEnds() override { log.emplace_back("busy ends"); }
    // The line is kept with its own ending, so a difference in CR LF shows.
    void HexDumpLine(std::string_view line) override { log.emplace_back("hex " + std::string(line)); }
    void SummaryLine(std::string_view line) override { log.emplace_back("summary " + std::string(line)); }
    void Progress(std::int64_t value) override { log.emplace_back("progress " + std::to_string(value)); }
    void FileDone() override { log.emplace_back("file done"); }
    void RunPendingEvents() override { log.emplace_back("pending events"); }
    // Only the path is recorded; the second argument is left out, so two readers may word it
    // differently and still match.
    void InputUnreadable(std::string_view path, std::string_view) override {
        log.emplace_back("unreadable " + std::string(path));
    }
    // Both counts share one entry: 3 STM and 0 AVR drops give "dropped 3 0".
    void FramesDropped(std::int64_t stm, std::int64_t avr) override {
        log.emplace_back("dropped " + std::to_string(stm) + " " + std::to_string(avr));
    }
};

} // namespace zelvora::fuzz
