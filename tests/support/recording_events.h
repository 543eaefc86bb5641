// A ReaderEvents that writes down every notification as one text, so that
// tests (and the fuzz targets, reader against reader) can compare the exact
// sequence a reader sends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/reader_events.h"

namespace zelvora::testing {

struct RecordingEvents : ReaderEvents {
    std::vector<std::string> log;      // one text per notification, in order
    std::vector<std::string> hexLines; // the texts of HexDumpLine alone
    std::string unreadableReason;

    void BusyBegins() override { log.push_back("busy begins"); }
    void BusyEnds() override { log.push_back("busy ends"); }
    void HexDumpLine(std::string_view line) override {
        log.push_back("hex " + std::string(line));
        hexLines.emplace_back(line);
    }
    void SummaryLine(std::string_view line) override { log.push_back("summary " + std::string(line)); }
    void Progress(std::int64_t value) override { log.push_back("progress " + std::to_string(value)); }
    void FileDone() override { log.push_back("file done"); }
    void RunPendingEvents() override { log.push_back("pending"); }
    void InputUnreadable(std::string_view path, std::string_view reason) override {
        log.push_back("unreadable " + std::string(path));
        unreadableReason = reason;
    }
    void FramesCutOff(std::int64_t count) override { log.push_back("cut off " + std::to_string(count)); }
    void FramesDropped(std::int64_t stm, std::int64_t avr) override {
        log.push_back("dropped " + std::to_string(stm) + " " + std::to_string(avr));
    }
    void FramesCounted(std::int64_t seen, std::int64_t withTelemetry) override {
        log.push_back("counted " + std::to_string(seen) + " " + std::to_string(withTelemetry));
    }

    // The log without the notifications of the given kind (by prefix).
    std::vector<std::string> Without(const std::string& prefix) const {
        std::vector<std::string> kept;
        for (const auto& entry : log) {
            if (entry.rfind(prefix, 0) != 0) kept.push_back(entry);
        }
        return kept;
    }
    int CountOf(const std::string& prefix) const {
        int count = 0;
        for (const auto& entry : log) count += entry.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
    // The log with every hex-dump line cut to "hex": the order of the
    // notifications without the dump texts.
    std::vector<std::string> Order() const {
        std::vector<std::string> order;
        for (const auto& entry : log) order.push_back(entry.rfind("hex ", 0) == 0 ? "hex" : entry);
        return order;
    }
};

} // namespace zelvora::testing
