#include "export/appending_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zelvora {

AppendingFile::~AppendingFile() { Close(); }

WriteResult AppendingFile::Open(const std::string& path, WriteFn writeFn) {
    Close();
    writeFn_ = writeFn != nullptr ? writeFn : PlainWrite;
    name_ = path;
    status_ = {true, {}, {}};
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    owned_ = true;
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
