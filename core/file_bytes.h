// Whole-file input for the readers: a read-only memory map of the file (or
// one read of its full length where mapping is not possible).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelvora {

class FileBytes {
public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    // Opens and maps the file; false with error() set when it cannot be read
    // (missing, no permission, a directory, a read error).
    bool Open(const std::string& path);

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    const std::string& error() const { return error_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::string fallback_;
    std::string error_;
};

} // namespace zelvora
