// RecordingEvents that write a run of progress notifications counting up by
// one ("progress 2", "progress 3", ... "progress 9041") as one entry,
// "progress 2..9041". The SatNOGS duplicate pass reports once per line, and
// one string per line, made and compared for both readers, cost the target
// most of its time; the comparison stays exact.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/recording_events.h"

namespace zelvora::fuzz {

struct ProgressRunEvents : testing::RecordingEvents {
    void Progress(std::int64_t value) override {
        if (!runs_.empty() && runs_.back().entry + 1 == log.size() && runs_.back().last + 1 == value) {
            runs_.back().last = value;
            return;
        }
        log.emplace_back();
        runs_.push_back({log.size() - 1, value, value});
    }
    // The log with every run written out; call once, after the reading.
    const std::vector<std::string>& Log() {
        for (const Run& run : runs_) {
            log[run.entry] = "progress " + std::to_string(run.first);
            if (run.last != run.first) log[run.entry] += ".." + std::to_string(run.last);
        }
        runs_.clear();
        return log;
    }

private:
    struct Run {
        std::size_t entry;
        std::int64_t first;
        std::int64_t last;
    };
    std::vector<Run> runs_;
};

} // namespace zelvora::fuzz
