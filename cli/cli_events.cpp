#include "cli_events.h"

#include "core/kiss_stream_reader.h"

namespace zelvora::cli {

CliEvents::CliEvents(const TelemetryState& state, RecordView& view, char decimalSeparator, bool keepHexDump,
                     std::FILE* messages)
    : state_(state), view_(view), decimalSeparator_(decimalSeparator), keepHexDump_(keepHexDump),
      messages_(messages) {}

void CliEvents::HexDumpLine(std::string_view line) {
    if (keepHexDump_) hexDump_.append(line);
}

// Frames rather than lines whenever the lines are not kept here: they are
// made on the writer's thread, or not at all when no hex-dump log is wanted.
bool CliEvents::TakesHexDumpFrames() const { return hexDumpWriter_ != nullptr || !keepHexDump_; }

void CliEvents::HexDumpFrame(std::string_view rxTime, std::span<const std::uint8_t> frame) {
    if (hexDumpWriter_ != nullptr) hexDumpWriter_->Add(rxTime, frame);
}

void CliEvents::SummaryLine(std::string_view line) { summary_.append(line); }

void CliEvents::FileDone() {
    // The window selects field 1 here, which only draws a chart; what matters
    // for the outputs is the refresh of the record view.
    view_.Refresh(state_, decimalSeparator_);
}

void CliEvents::InputUnreadable(std::string_view path, std::string_view reason) {
    anyUnreadable_ = true;
    std::fprintf(messages_, "zelvora-decode: cannot read %.*s: %.*s\n", static_cast<int>(path.size()), path.data(),
                 static_cast<int>(reason.size()), reason.data());
}

// A warning: the records of what was read are kept, and the exit status
// stays; the operator learns that the file was not read whole.
void CliEvents::InputShrank(std::string_view path, std::int64_t sizeWhenOpened, std::int64_t bytesRead) {
    std::fprintf(messages_,
                 "zelvora-decode: warning: %.*s shrank while it was read (truncated or rotated by another program?): "
                 "it held %lld bytes when opened, %lld were read, and the rest is not in this run\n",
                 static_cast<int>(path.size()), path.data(), static_cast<long long>(sizeWhenOpened),
                 static_cast<long long>(bytesRead));
}

// A warning only: telemetry frames are far shorter than the bound, so no
// record was lost, and the exit status stays as it is.
void CliEvents::FramesCutOff(std::int64_t count) {
    std::fprintf(messages_, "zelvora-decode: %s: %lld frames of more than %zu bytes without FEND cut off\n",
                 currentPath_.c_str(), static_cast<long long>(count), KissStreamReader::kMaxFrameBytes);
}

void CliEvents::FramesDropped(std::int64_t stmDropped, std::int64_t avrDropped) {
    anyDropped_ = true;
    if (stmDropped_ == 0 && avrDropped_ == 0) firstFullPath_ = currentPath_;
    stmDropped_ += stmDropped;
    avrDropped_ += avrDropped;
}

// One line for the whole command: a command of thousands of small logs
// would otherwise repeat it for every file after the table filled.
void CliEvents::CommandDone() {
    if (stmDropped_ == 0 && avrDropped_ == 0) return;
    std::fprintf(messages_,
                 "zelvora-decode: table full (--max-records %d) from %s on: %lld STM32 and %lld AVR frames dropped\n",
                 state_.MaxRecords(), firstFullPath_.c_str(), static_cast<long long>(stmDropped_),
                 static_cast<long long>(avrDropped_));
    stmDropped_ = 0;
    avrDropped_ = 0;
}

} // namespace zelvora::cli
