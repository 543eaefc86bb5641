// Makes the hex-dump log's lines and hands them to their target on a thread
// of its own. The log is the largest output (some 3.7 bytes for every byte of
// a KISS log): formatting and writing it beside the reading lets a second
// core do that work, while the reading thread only copies each logged
// frame's bytes and time text into a block.
//
// The blocks go round a fixed set: the reading thread waits when all of them
// wait to be written, so memory stays bounded whatever the input.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "export/byte_sink.h"
#include "export/file_writer.h"

namespace zelvora {

class HexDumpWriter {
public:
    // Frames' bytes (with their time texts) a block takes before it is handed on.
    static constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
    static constexpr std::size_t kBlockCount = 4;
    // The sink gets the log in pieces of exactly this size (the last one, and
    // those WriteOutNow hands on, shorter): the safe writer then writes them as they are, uncopied, and
    // a piece stays in the core's cache until the write has copied it.
    static constexpr std::size_t kPieceBytes = std::size_t{256} << 10;
    static_assert(kPieceBytes >= StreamedFile::kDirectBytes && kPieceBytes <= StreamedFile::kBlockBytes);

    // Starts the writing thread. The sink is called on that thread only, until
    // Finish returns; its target must not be touched by others meanwhile.
    // writeOut, when given, is called on that thread after the sink has had
    // every line asked for by WriteOutNow, for a sink that buffers.
    explicit HexDumpWriter(ByteSink sink, std::function<void()> writeOut = {});
    HexDumpWriter(const HexDumpWriter&) = delete;
    HexDumpWriter& operator=(const HexDumpWriter&) = delete;
    // Finishes (every line added still reaches the sink).
    ~HexDumpWriter();

    // Adds the line of one frame received at rxTime (see WriteHexDumpLine).
    // Called from one thread at a time; waits while every block is queued.
    void Add(std::string_view rxTime, std::span<const std::uint8_t> frame);

    // Hands every line added so far to the sink soon, and then calls
    // writeOut: a follower of a slow input sees each frame's line while the
    // input waits. Called from the adding thread; nothing when no line came
    // since the last call.
    void WriteOutNow();

    // Hands on what is left, waits until every line has reached the sink and
    // ends the thread: from here on the sink's target is the caller's again.
    // Nothing may be added afterwards.
    void Finish();

private:
    struct Block {
        // Holds `capacity` bytes from `data` on, which starts a cache line.
        void Reserve(std::size_t capacity);
        std::vector<std::uint8_t> storage;
        std::uint8_t* data = nullptr;
        std::size_t capacity = 0;
        std::size_t used = 0;
        bool writeOutAfter = false; // then hand on the partial piece and call writeOut_
    };

    void HandOn();
    void Run();
    void WriteLines(const Block& block);

    ByteSink sink_;
    std::function<void()> writeOut_;
    std::vector<Block> blocks_;
    Block* filling_ = nullptr; // the reading thread's, outside the queues
    bool addedSinceWriteOut_ = false;

    std::mutex mutex_;
    std::condition_variable queued_; // a block to write, or the end
    std::condition_variable freed_;  // a block to fill again
    std::deque<Block*> toWrite_;     // oldest first
    std::vector<Block*> free_;
    bool ending_ = false;

    // The writing thread's: lines made and not yet handed to the sink.
    std::vector<char> text_;
    std::size_t textUsed_ = 0;

    std::thread thread_;
};

} // namespace zelvora
