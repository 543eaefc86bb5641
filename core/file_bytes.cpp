#include "file_bytes.h"

#include "core/kernels.h"
#include "input_blocks.h"

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvora {

namespace {

class Descriptor {
public:
    // Standard input ("-") is read but never closed.
    explicit Descriptor(const std::string& path)
        : fd_(path == kStandardInputName ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
          owned_(path != kStandardInputName) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { if (owned_ && fd_ >= 0) ::close(fd_); }
    int get() const { return fd_; }

private:
    int fd_;
    bool owned_;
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

// Reads to the end of the file (pipes and files that report no size) into a
// buffer grown with realloc, which moves large blocks by remapping their pages
// instead of copying them: the peak stays near the input's size. Past
// maxBytes the input is an error.
bool ReadToEnd(int fd, std::size_t maxBytes, std::unique_ptr<std::uint8_t, FreeBytes>& buffer, std::size_t& size,
               std::string& error) {
    std::size_t capacity = 0;
    size = 0;
    for (;;) {
        if (size == capacity) {
            // One byte beyond the bound shows an input that goes past it.
            const std::size_t grown = std::min(std::max<std::size_t>(2 * capacity, 65536), maxBytes + 1);
            if (grown <= capacity) {
                error = "a pipe or a file of unknown size longer than " + std::to_string(maxBytes) +
                        " bytes is more than is collected in memory";
                return false;
            }
            void* moved = std::realloc(buffer.get(), grown);
            if (moved == nullptr) throw std::bad_alloc();
            buffer.release();
            buffer.reset(static_cast<std::uint8_t*>(moved));
            capacity = grown;
        }
        const ssize_t n = ::read(fd, buffer.get() + size, capacity - size);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        size += static_cast<std::size_t>(n);
    }
}

// Room for a file of `length` bytes, read into at once. Large pages where the
// system gives them: the text is touched once by the copy from the page cache
// and then walked line by line, and with small pages the faults and the
// page-table walks of a few hundred MB cost more than the copy itself.
// A file smaller than one large page takes ordinary memory: a whole large
// page zeroed for an export of a few kilobytes costs more than it saves.
std::uint8_t* MapBuffer(std::size_t length, std::size_t& mappedLength) {
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    if (length < kLargePage) {
        mappedLength = 0;
        void* bytes = std::malloc(length);
        if (bytes == nullptr) throw std::bad_alloc();
        return static_cast<std::uint8_t*>(bytes);
    }
    mappedLength = (length + kLargePage - 1) / kLargePage * kLargePage;
    void* map = ::mmap(nullptr, mappedLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) throw std::bad_alloc();
    kernels::AdviseLargePages(map, mappedLength);
    return static_cast<std::uint8_t*>(map);
}

} // namespace

void FreeBytes::operator()(std::uint8_t* bytes) const {
    if (mappedLength != 0) ::munmap(bytes, mappedLength);
    else std::free(bytes);
}

bool FileBytes::Open(const std::string& path, std::size_t maxUnsizedBytes) {
    buffer_.reset();
    data_ = nullptr;
    size_ = 0;
    sizeWhenOpened_ = 0;
    shrank_ = false;
    error_.clear();

    const Descriptor fd(path);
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
            std::size_t mappedLength = 0;
            std::uint8_t* const mapped = MapBuffer(length, mappedLength);
            buffer_ = std::unique_ptr<std::uint8_t, FreeBytes>(mapped, FreeBytes{mappedLength});
            const ssize_t read = ReadFull(fd.get(), buffer_.get(), length);
            if (read < 0) {
                error_ = std::strerror(errno);
                buffer_.reset();
                return false;
            }
            data_ = buffer_.get();
            size_ = static_cast<std::size_t>(read);
            sizeWhenOpened_ = length;
            // Files of /sys give fewer bytes than their size says without
            // losing any: only a size that went down too is a truncation.
            struct stat now {};
            shrank_ = size_ < length && ::fstat(fd.get(), &now) == 0 && static_cast<std::size_t>(now.st_size) < length;
            return true;
        }
        // Pipes and files that report no size (/proc) are read to their end.
        buffer_ = std::unique_ptr<std::uint8_t, FreeBytes>();
        std::size_t size = 0;
        if (!ReadToEnd(fd.get(), maxUnsizedBytes, buffer_, size, error_)) {
            buffer_.reset();
            return false;
        }
        data_ = buffer_.get();
        size_ = size;
        return true;
    } catch (const std::bad_alloc&) {
        buffer_.reset();
        error_ = "the file is too large to be read into memory";
        return false;
    }
}

} // namespace zelvora
