// The KISS log of a live session, written as frames come: each frame goes to
// the file in one write as soon as it is whole, so that a crash of the program
// loses at most the frame being written (the bytes are handed to the system
// at once; nothing waits in a buffer of ours).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "export/appending_file.h"
#include "export/file_writer.h"

namespace zelvora {

class KissLogWriter {
public:
    KissLogWriter() = default;
    KissLogWriter(const KissLogWriter&) = delete;
    KissLogWriter& operator=(const KissLogWriter&) = delete;

    // Creates the log, or opens the file of that name as `existing` says: a
    // live log is written in place, not through a temporary file, since it
    // must survive a crash. writeFn replaces the low-level write (tests
    // inject failures with it).
    WriteResult Open(const std::string& path, ExistingFile existing, WriteFn writeFn = nullptr);
    bool IsOpen() const { return file_.IsOpen(); }

    // Writes the frames (raw bytes, escapes in), each between two FENDs, in
    // one write. After the first failure nothing more is written; Status()
    // tells why.
    void WriteFrames(std::span<const std::span<const std::uint8_t>> frames);

    // ok while every write went through (or no log is open).
    const WriteResult& Status() const { return file_.Status(); }
    void Close() { file_.Close(); }

private:
    AppendingFile file_;
    std::string buffer_;
};

// A command-9 time-stamp frame (raw, escaped) of the stamp: 8 data bytes, big-endian.
std::vector<std::uint8_t> KissTimeStampFrame(std::uint64_t millis);

} // namespace zelvora
