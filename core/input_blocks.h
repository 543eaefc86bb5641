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

// A stop that wakes a reader waiting for input: a descriptor (an eventfd)
// that becomes readable once Raise has been called, from any thread.
class StopSignal {
public:
    StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;
    ~StopSignal();

    void Raise();
    bool Raised() const;
    // For poll; -1 when no eventfd could be made (the stop then waits for the input).
    int Descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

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
    // (missing, no permission, a directory). With a stop descriptor
    // (StopSignal::Descriptor) Next waits for the input or the stop, whichever
    // comes first, and a FIFO opens without waiting for its writer.
    bool Open(const std::string& path, int stopDescriptor = -1);

    // The next block, at most kBlockBytes, valid until the next call; empty
    // at the end of the input, on a read error, with error() set, and once
    // the stop descriptor is readable, with Stopped() true.
    std::span<const std::uint8_t> Next();

    const std::string& error() const { return error_; }
    bool Stopped() const { return stopped_; }

    // True when another read would give bytes without waiting: always for a
    // regular file, else asked of the input (poll without a time-out).
    bool MoreReady() const;
    // A regular file whose end came before the size it had when opened, or
    // that is now shorter than what was read: truncated or rotated while it
    // was read. Known once Next has returned the empty block of its end.
    bool Shrank() const { return shrank_; }
    std::int64_t SizeWhenOpened() const { return sizeWhenOpened_; }
    std::int64_t BytesRead() const { return bytesRead_; }

private:
    // Waits until the input or the stop is readable; false on the stop or an error.
    bool WaitForInput();
    // At a regular file's end: did it lose bytes while it was read?
    void NoteEnd();

    int fd_ = -1;
    bool ownsFd_ = false;
    int stopFd_ = -1;
    bool stopped_ = false;
    bool regular_ = false;
    bool shrank_ = false;
    std::int64_t sizeWhenOpened_ = 0;
    std::int64_t bytesRead_ = 0;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::string error_;
};

} // namespace zelvora
