// An input read in blocks as it comes, into one reused buffer: a regular file
// (never copied whole, never mapped, so a log truncated while it is read ends
// early instead of raising SIGBUS), a FIFO, a pipe, a character device, or
// standard input, named "-".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zelvora {

// The input name that stands for standard input.
inline constexpr const char* kStandardInputName = "-";

class InputBlocks {
public:
    // Small enough that a block read stays in a core's cache (L2) for the
    // scan and the decode that follow the read; larger blocks were slower.
    static constexpr std::size_t kBlockBytes = std::size_t{256} << 10;

    InputBlocks() = default;
    InputBlocks(const InputBlocks&) = delete;
    InputBlocks& operator=(const InputBlocks&) = delete;
    ~InputBlocks();

    // Opens the input; false with error() set when it cannot be read
    // (missing, no permission, a directory).
    bool Open(const std::string& path);

    // The next block, at most kBlockBytes, valid until the next call; empty
    // at the end of the input, and on a read error, with error() set.
    std::span<const std::uint8_t> Next();

    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    bool ownsFd_ = false;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::string error_;
};

} // namespace zelvora
