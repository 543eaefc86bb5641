// Whole-file input for the SatNOGS reader, which must see the whole text: the
// file read into memory with one read of its full length. Not a memory map: a log truncated by log rotation while
// it is being read would kill the program with SIGBUS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace zelvora {

// The buffer of an input of unknown size is malloc'ed, so that it can grow
// with realloc, and so is that of a small regular file; that of a larger one
// is mapped memory of its size, which mappedLength gives (0 for malloc'ed).
struct FreeBytes {
    std::size_t mappedLength = 0;
    void operator()(std::uint8_t* bytes) const;
};

class FileBytes {
public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() = default;

    // Bytes collected from an input whose size is not known beforehand (a
    // pipe, standard input, /proc); past it the input is an error.
    static constexpr std::size_t kMaxUnsizedBytes = std::size_t{1} << 30;

    // Reads the whole file, "-" meaning standard input; false with error() set
    // when it cannot be read (missing, no permission, a directory, a read
    // error, too large for memory, an unsized input past maxUnsizedBytes).
    bool Open(const std::string& path, std::size_t maxUnsizedBytes = kMaxUnsizedBytes);

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    const std::string& error() const { return error_; }
    // A regular file that ended before the size it had when opened and is
    // now shorter than that: truncated or rotated while it was read.
    bool Shrank() const { return shrank_; }
    std::size_t SizeWhenOpened() const { return sizeWhenOpened_; }

private:
    std::unique_ptr<std::uint8_t, FreeBytes> buffer_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t sizeWhenOpened_ = 0;
    bool shrank_ = false;
    std::string error_;
};

} // namespace zelvora
