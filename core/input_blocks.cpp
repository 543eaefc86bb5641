#include "input_blocks.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvora {

InputBlocks::~InputBlocks() {
    if (ownsFd_) ::close(fd_);
}

bool InputBlocks::Open(const std::string& path) {
    if (ownsFd_) ::close(fd_);
    fd_ = -1;
    ownsFd_ = false;
    error_.clear();
    if (path == kStandardInputName) {
        fd_ = STDIN_FILENO;
    } else {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = std::strerror(errno);
            return false;
        }
        ownsFd_ = true;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error_ = std::strerror(EISDIR);
        return false;
    }
    // A file is read once from start to end: a larger read-ahead, and pages
    // behind the reader may go first. Only a hint; its failure changes nothing.
    if (S_ISREG(info.st_mode)) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes);
    return true;
}

std::span<const std::uint8_t> InputBlocks::Next() {
    if (fd_ < 0 || !error_.empty()) return {};
    // A pipe gives what has come so far; that is handed on at once, so frames
    // are decoded as they arrive.
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.get(), kBlockBytes);
        if (n >= 0) return {buffer_.get(), static_cast<std::size_t>(n)};
        if (errno == EINTR) continue;
        error_ = std::strerror(errno);
        return {};
    }
}

} // namespace zelvora
