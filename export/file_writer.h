// Writes an export so that a failure never leaves a truncated file in place
// of an older one: regular files and new names are written to a temporary
// file beside the target and renamed over it; other targets (/dev/null, a
// pipe) are written directly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zelvora {

struct WriteResult {
    bool ok = false;
    std::string error;  // a message for the user when !ok, naming the path
    std::string reason; // the cause alone ("Permission denied"), for a front end that names the path itself
};

// The low-level write, replaceable by tests to inject failures (ENOSPC).
using WriteFn = long (*)(int fd, const void* data, unsigned long size);

// ::write itself, the WriteFn when none is injected.
long PlainWrite(int fd, const void* data, unsigned long size);

// The failure to write path for the given errno: "cannot write PATH: REASON".
WriteResult WriteFailure(const std::string& path, int error);

// Writes every byte to fd, going on after short writes and EINTR; a write
// that makes no progress counts as ENOSPC. Returns 0 or the errno of the failure.
int WriteAll(int fd, std::string_view bytes, WriteFn writeFn);

// An export written while it is made: Open() prepares the target (the
// temporary file beside it, or the device or pipe itself), Append() adds bytes,
// written in blocks of at most kBlockBytes, and Commit() writes the rest and
// renames the temporary file over the target. The first failure is kept, later
// bytes are dropped, and Commit reports it with the target left as it was.
// Without a Commit (Abandon, or the object's end) the temporary file is removed.
class StreamedFile {
public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    // A piece of at least this size (and at most a block) appended with
    // nothing pending is written as it is, without a copy.
    static constexpr std::size_t kDirectBytes = std::size_t{256} << 10;

    explicit StreamedFile(WriteFn writeFn = nullptr);
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;
    ~StreamedFile();

    // False when the target cannot be written (Commit then says why).
    bool Open(const std::string& path);
    void Append(std::string_view bytes);
    WriteResult Commit();
    void Abandon();

private:
    void Flush();
    void WriteBlock(std::string_view block);
    void Fail(int error);

    WriteFn writeFn_;
    std::string path_;
    std::string target_;
    std::string temp_;
    std::string pending_;
    std::string openError_;
    mode_t mode_ = 0;
    std::size_t written_ = 0;      // bytes of the temporary file written so far
    std::size_t flushStarted_ = 0; // the disk has been asked to take the bytes before this
    static constexpr std::size_t kFlushStartBytes = std::size_t{8} << 20;
    int fd_ = -1;
    int tempSlot_ = -1; // where the signal handler finds the temporary file
    int error_ = 0;
    bool direct_ = false; // a device, a pipe or a socket, written as the bytes come
};

// True when writing path goes through a temporary file renamed over it (a
// regular file, or a name that does not exist yet), following links; false for
// a device, a pipe, a socket, a folder or a path that cannot be looked at.
bool IsReplacedOnWrite(const std::string& path);

// The whole export at once, through a StreamedFile.
WriteResult WriteFileReplacing(const std::string& path, std::string_view bytes, WriteFn writeFn = nullptr);

} // namespace zelvora
