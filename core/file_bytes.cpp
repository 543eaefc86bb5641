#include "file_bytes.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvora {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { if (fd_ >= 0) ::close(fd_); }
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads up to `length` bytes; fewer when the file was cut short meanwhile.
// Returns the count read, or -1 with errno set.
ssize_t ReadFull(int fd, std::uint8_t* out, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd, out + done, length - done);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Reads to the end of the file (pipes and files that report no size).
bool ReadToEnd(int fd, std::string& out, std::string& error) {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        out.append(chunk, static_cast<std::size_t>(n));
    }
}

} // namespace

bool FileBytes::Open(const std::string& path) {
    buffer_.reset();
    data_ = nullptr;
    size_ = 0;
    error_.clear();

    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error_ = std::strerror(EISDIR);
        return false;
    }
    try {
        if (S_ISREG(info.st_mode) && info.st_size > 0) {
            const std::size_t length = static_cast<std::size_t>(info.st_size);
            buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(length);
            const ssize_t read = ReadFull(fd.get(), buffer_.get(), length);
            if (read < 0) {
                error_ = std::strerror(errno);
                buffer_.reset();
                return false;
            }
            data_ = buffer_.get();
            size_ = static_cast<std::size_t>(read);
            return true;
        }
        // Pipes and files that report no size (/proc) are read to their end.
        std::string text;
        if (!ReadToEnd(fd.get(), text, error_)) return false;
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(text.size() + 1);
        std::memcpy(buffer_.get(), text.data(), text.size());
        data_ = buffer_.get();
        size_ = text.size();
        return true;
    } catch (const std::bad_alloc&) {
        buffer_.reset();
        error_ = "the file is too large to be read into memory";
        return false;
    }
}

} // namespace zelvora
