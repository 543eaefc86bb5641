#include "input_blocks.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvora {

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
    if (fd_ >= 0) ::close(fd_);
}

void StopSignal::Raise() {
    if (fd_ < 0) return;
    // The counter stays above zero, so the descriptor stays readable for
    // every later wait; a full counter is readable already.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

bool StopSignal::Raised() const {
    if (fd_ < 0) return false;
    pollfd waiting{fd_, POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0;
}

InputBlocks::~InputBlocks() {
    if (ownsFd_) ::close(fd_);
}

bool InputBlocks::Open(const std::string& path, int stopDescriptor) {
    if (ownsFd_) ::close(fd_);
    fd_ = -1;
    ownsFd_ = false;
    stopFd_ = stopDescriptor;
    stopped_ = false;
    regular_ = false;
    shrank_ = false;
    sizeWhenOpened_ = 0;
    bytesRead_ = 0;
    error_.clear();
    if (path == kStandardInputName) {
        fd_ = STDIN_FILENO;
    } else {
        // Waited for with poll, a FIFO must not block the open until a
        // writer comes; reads then wait in poll, never in read.
        const int waiting = stopFd_ >= 0 ? O_NONBLOCK : 0;
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | waiting);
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
    regular_ = S_ISREG(info.st_mode);
    if (regular_) {
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        sizeWhenOpened_ = info.st_size;
    }
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes);
    return true;
}

bool InputBlocks::WaitForInput() {
    pollfd waiting[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        if (::poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) continue;
            error_ = std::strerror(errno);
            return false;
        }
        // A stop wins over bytes that came at the same time.
        if (waiting[1].revents != 0) {
            stopped_ = true;
            return false;
        }
        // Readable, at its end, or failed: the read tells which.
        if (waiting[0].revents != 0) return true;
    }
}

std::span<const std::uint8_t> InputBlocks::Next() {
    if (fd_ < 0 || !error_.empty() || stopped_) return {};
    // A pipe gives what has come so far; that is handed on at once, so frames
    // are decoded as they arrive.
    for (;;) {
        if (stopFd_ >= 0 && !WaitForInput()) return {};
        const ssize_t n = ::read(fd_, buffer_.get(), kBlockBytes);
        if (n > 0) bytesRead_ += n;
        if (n == 0 && regular_) NoteEnd();
        if (n >= 0) return {buffer_.get(), static_cast<std::size_t>(n)};
        // EAGAIN: a FIFO opened without waiting had nothing after all.
        if (errno == EINTR || (errno == EAGAIN && stopFd_ >= 0)) continue;
        error_ = std::strerror(errno);
        return {};
    }
}

void InputBlocks::NoteEnd() {
    // A file that grows while it is read (a log being written) is read to
    // where it ends now; only one that lost bytes is a surprise.
    struct stat info {};
    const bool shorterNow = ::fstat(fd_, &info) == 0 && info.st_size < bytesRead_;
    shrank_ = bytesRead_ < sizeWhenOpened_ || shorterNow;
}

bool InputBlocks::MoreReady() const {
    if (regular_ || fd_ < 0) return true;
    pollfd input{fd_, POLLIN, 0};
    return ::poll(&input, 1, 0) != 0;
}

} // namespace zelvora
