// An output written in place as it is made, for outputs that a reader may
// follow while they grow and that must survive a crash (the live CSV, the
// live KISS log): each piece goes to the file in one call as soon as it is
// given, nothing waits in a buffer of ours. Exports made whole go through the
// safe writer (StreamedFile) instead.
#pragma once

#include <string>
#include <string_view>

#include "export/file_writer.h"

namespace zelvora {

// What opening does to a regular file that already has the name. Devices and
// FIFOs are written as they are in every case: opening them destroys nothing.
enum class ExistingFile {
    Replace, // empty it
    Append,  // write after its bytes
    Refuse,  // fail with EEXIST and leave it untouched
};

class AppendingFile {
public:
    AppendingFile() = default;
    AppendingFile(const AppendingFile&) = delete;
    AppendingFile& operator=(const AppendingFile&) = delete;
    ~AppendingFile();

    // Creates the file (mode 0666 less the umask), or opens the file of that
    // name as `existing` says. Messages name it by path. writeFn replaces the
    // low-level write (tests inject failures with it).
    WriteResult Open(const std::string& path, ExistingFile existing, WriteFn writeFn = nullptr);

    // Open in two steps, for a run that must check all its outputs before it
    // changes any: Prepare opens (or creates) the file and changes nothing of
    // an existing one; then Begin empties it when `existing` said Replace, or
    // Discard closes it and removes it when Prepare created it.
    WriteResult Prepare(const std::string& path, ExistingFile existing, WriteFn writeFn = nullptr);
    const WriteResult& Begin();
    void Discard();
    // Writes to standard output instead, which is never closed; messages
    // name it "standard output".
    WriteResult OpenStandardOutput();
    bool IsOpen() const { return fd_ >= 0; }

    // Writes every byte of the piece, going on after short writes and EINTR.
    // After the first failure, or with no file open, nothing more is written.
    // Returns Status().
    const WriteResult& Write(std::string_view bytes);

    // Closes the file (a failure to close counts as a failed write) and returns Status().
    const WriteResult& Close();

    // ok while every write went through; else the first failure.
    const WriteResult& Status() const { return status_; }

private:
    void Fail(int error);

    WriteFn writeFn_ = PlainWrite;
    std::string name_;
    WriteResult status_{true, {}, {}};
    int fd_ = -1;
    bool owned_ = false;
    bool created_ = false;      // Prepare made the file
    bool emptyOnBegin_ = false; // Begin empties it
};

} // namespace zelvora
