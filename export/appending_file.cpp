#include "export/appending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelvora {

namespace {

// The descriptor, or -1 with errno set; nothing of an existing file is
// changed yet. `created` tells whether the file is new.
int OpenForWriting(const std::string& path, ExistingFile existing, bool& created) {
    constexpr int kWrite = O_WRONLY | O_CLOEXEC;
    const int append = existing == ExistingFile::Append ? O_APPEND : 0;
    // O_EXCL makes creating and finding the name one step, so a file that
    // appears meanwhile is never taken for a new one.
    const int fresh = ::open(path.c_str(), kWrite | append | O_CREAT | O_EXCL, 0666);
    created = fresh >= 0;
    if (fresh >= 0 || errno != EEXIST) return fresh;
    const int fd = ::open(path.c_str(), kWrite | append);
    if (fd < 0 || existing != ExistingFile::Refuse) return fd;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) return fd;
    ::close(fd);
    errno = EEXIST;
    return -1;
}

} // namespace

AppendingFile::~AppendingFile() { Close(); }

WriteResult AppendingFile::Open(const std::string& path, ExistingFile existing, WriteFn writeFn) {
    if (Prepare(path, existing, writeFn).ok) Begin();
    return status_;
}

WriteResult AppendingFile::Prepare(const std::string& path, ExistingFile existing, WriteFn writeFn) {
    Close();
    writeFn_ = writeFn != nullptr ? writeFn : PlainWrite;
    name_ = path;
    status_ = {true, {}, {}};
    owned_ = true;
    emptyOnBegin_ = existing == ExistingFile::Replace;
    fd_ = OpenForWriting(path, existing, created_);
    if (fd_ < 0) Fail(errno);
    return status_;
}

const WriteResult& AppendingFile::Begin() {
    if (fd_ >= 0 && status_.ok && emptyOnBegin_ && !created_) {
        // A device or a FIFO has nothing to empty.
        struct stat info {};
        if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd_, 0) != 0) Fail(errno);
    }
    emptyOnBegin_ = false;
    return status_;
}

void AppendingFile::Discard() {
    const bool remove = fd_ >= 0 && owned_ && created_;
    if (fd_ >= 0 && owned_) ::close(fd_);
    fd_ = -1;
    if (remove) ::unlink(name_.c_str());
    created_ = false;
}

WriteResult AppendingFile::OpenStandardOutput() {
    Close();
    writeFn_ = PlainWrite;
    name_ = "standard output";
    status_ = {true, {}, {}};
    fd_ = STDOUT_FILENO;
    owned_ = false;
    created_ = false;
    emptyOnBegin_ = false;
    return status_;
}

const WriteResult& AppendingFile::Write(std::string_view bytes) {
    if (fd_ >= 0 && status_.ok) {
        if (const int error = WriteAll(fd_, bytes, writeFn_); error != 0) Fail(error);
    }
    return status_;
}

const WriteResult& AppendingFile::Close() {
    if (fd_ >= 0 && owned_ && ::close(fd_) != 0) Fail(errno);
    fd_ = -1;
    return status_;
}

void AppendingFile::Fail(int error) {
    if (status_.ok) status_ = WriteFailure(name_, error);
}

} // namespace zelvora
