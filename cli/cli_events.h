// The command-line decoder's side of the reader notifications: it keeps the
// texts the window would show (hex-dump log, source summary), refreshes the
// record view when a file is done, and reports problems on standard error.
#pragma once

#include <functional>

#include <cstdio>
#include <span>
#include <string>

#include "core/reader_events.h"
#include "core/record_view.h"
#include "core/telemetry_state.h"
#include "export/hex_dump_writer.h"

namespace zelvora::cli {

class CliEvents final : public ReaderEvents {
public:
    // keepHexDump: collect the hex-dump log (only when it is to be written,
    // so that memory stays bounded on large logs without it).
    CliEvents(const TelemetryState& state, RecordView& view, char decimalSeparator, bool keepHexDump,
              std::FILE* messages);

    // The hex-dump log's frames go to this writer (which makes and writes the
    // lines on its own thread) instead of being kept.
    void SetHexDumpWriter(HexDumpWriter* writer) { hexDumpWriter_ = writer; }
    // The reader stops once `stop` returns true (asked between frames).
    void StopWhen(std::function<bool()> stop) { stopWhen_ = std::move(stop); }
    bool StopRequested() const override { return stopWhen_ && stopWhen_(); }
    // Called whenever the input has no bytes ready (see InputWaits).
    void WhenInputWaits(std::function<void()> waits) { inputWaits_ = std::move(waits); }
    void InputWaits() override {
        if (inputWaits_) inputWaits_();
    }

    // The file about to be read, for the messages.
    void SetCurrentPath(const std::string& path) { currentPath_ = path; }

    void HexDumpLine(std::string_view line) override;
    bool TakesHexDumpFrames() const override;
    void HexDumpFrame(std::string_view rxTime, std::span<const std::uint8_t> frame) override;
    void SummaryLine(std::string_view line) override;
    void FileDone() override;
    void InputUnreadable(std::string_view path, std::string_view reason) override;
    void InputShrank(std::string_view path, std::int64_t sizeWhenOpened, std::int64_t bytesRead) override;
    void FramesCutOff(std::int64_t count) override;
    void FramesDropped(std::int64_t stmDropped, std::int64_t avrDropped) override;

    // The open command has read its last file: a full table is reported
    // once, with the frames dropped over all its files and the first file
    // in which a table filled.
    void CommandDone();

    const std::string& HexDumpText() const { return hexDump_; }
    const std::string& SummaryText() const { return summary_; }
    bool AnyInputUnreadable() const { return anyUnreadable_; }
    bool AnyFramesDropped() const { return anyDropped_; }

private:
    const TelemetryState& state_;
    RecordView& view_;
    char decimalSeparator_;
    bool keepHexDump_;
    std::function<void()> inputWaits_;
    HexDumpWriter* hexDumpWriter_ = nullptr;
    std::function<bool()> stopWhen_;
    std::FILE* messages_;
    std::string currentPath_;
    std::string hexDump_;
    std::string summary_;
    bool anyUnreadable_ = false;
    bool anyDropped_ = false;
    std::string firstFullPath_;
    std::int64_t stmDropped_ = 0; // over the files of the current command
    std::int64_t avrDropped_ = 0;
};

} // namespace zelvora::cli
