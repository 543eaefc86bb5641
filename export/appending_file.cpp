#include "export/appending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelvora {

namespace {

// The descriptor, or -1 with errno set.
int OpenForWriting(const std::string& path, ExistingFile existing) {
    constexpr int kWrite = O_WRONLY | O_CLOEXEC;
    switch (existing) {
    case ExistingFile::Replace: return ::open(path.c_str(), kWrite | O_CREAT | O_TRUNC, 0666);
    case ExistingFile::Append: return ::open(path.c_str(), kWrite | O_CREAT | O_APPEND, 0666);
    case ExistingFile::Refuse: break;
    }
    // O_EXCL makes creating and finding the name one step, so a file that
    // appears meanwhile is never emptied.
    const int created = ::open(path.c_str(), kWrite | O_CREAT | O_EXCL, 0666);
    if (created >= 0 || errno != EEXIST) return created;
    const int fd = ::open(path.c_str(), kWrite);
    if (fd < 0) return fd;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) return fd;
    ::close(fd);
    errno = EEXIST;
    return -1;
}

} // namespace

AppendingFile::~AppendingFile() { Close(); }

WriteResult AppendingFile::Open(const std::string& path, ExistingFile existing, WriteFn writeFn) {
    Close();
    writeFn_ = writeFn != nullptr ? writeFn : PlainWrite;
    name_ = path;
    status_ = {true, {}, {}};
    owned_ = true;
    fd_ = OpenForWriting(path, existing);
    if (fd_ < 0) Fail(errno);
    return status_;
}

WriteResult AppendingFile::OpenStandardOutput() {
    Close();
    writeFn_ = PlainWrite;
    name_ = "standard output";
    status_ = {true, {}, {}};
    fd_ = STDOUT_FILENO;
    owned_ = false;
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
