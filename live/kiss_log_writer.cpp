/*
 * Wraps each frame of a batch in FEND bytes inside one reused buffer and hands the batch to the
 * appending file in a single write; also builds command-9 stamp frames.
 */
#include "live/kiss_log_writer.h"

#include "core/kiss_framing.h"

namespace zelvora {

WriteResult KissLogWriter::Open(const std::string& path, ExistingFile existing, WriteFn writeFn) {
    return file_.Open(path, existing, writeFn);
}

void KissLogWriter::WriteFrames(std::span<const std::span<const std::uint8_t>> frames) {
    // Once a write has failed, no later batch is written.
    if (!file_.IsOpen() || !file_.Status().ok) return;
    buffer_.clear();
    for (const std::span<const std::uint8_t> frame : frames) {
        buffer_ += static_cast<char>(kFend);
        buffer_.append(reinterpret_cast<const char*>(frame.data()), frame.size());
        buffer_ += static_cast<char>(kFend);
    }
    file_.Write(buffer_);
}

std::vector<std::uint8_t> KissTimeStampFrame(std::uint64_t millis) {
    std::uint8_t stamp[8];
    // Most significant byte first: millis 258 gives stamp bytes 00 00 00 00 00 00 01 02.
    for (int i = 0; i < 8; ++i) stamp[i] = static_cast<std::uint8_t>(millis >> (56 - 8 * i));
    std::vector<std::uint8_t> frame{kTimeStampCommand};
    AppendKissEscaped(frame, stamp);
    return frame;
}

} // namespace zelvora
