#include "file_bytes.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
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

FileBytes::~FileBytes() {
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

bool FileBytes::Open(const std::string& path) {
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
    fallback_.clear();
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
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        const std::size_t length = static_cast<std::size_t>(info.st_size);
        void* map = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd.get(), 0);
        if (map != MAP_FAILED) {
            ::madvise(map, length, MADV_SEQUENTIAL);
            data_ = static_cast<const std::uint8_t*>(map);
            size_ = length;
            mapped_ = true;
            return true;
        }
        fallback_.reserve(length);
    }
    if (!ReadToEnd(fd.get(), fallback_, error_)) {
        fallback_.clear();
        return false;
    }
    data_ = reinterpret_cast<const std::uint8_t*>(fallback_.data());
    size_ = fallback_.size();
    return true;
}

} // namespace zelvora
