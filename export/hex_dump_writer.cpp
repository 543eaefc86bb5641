#include "export/hex_dump_writer.h"

#include <cstring>

#include "core/hex_text.h"
#include "core/kernels.h"

namespace zelvora {

namespace {

// Each frame in a block: the two lengths, then the time text and the frame.
struct EntryHead {
    std::uint32_t timeLength;
    std::uint32_t frameLength;
};

// Entries start on cache lines, so that each is written as whole lines.
constexpr std::size_t kLineBytes = 64;
constexpr std::size_t kStagedEntryBytes = 4 * kLineBytes;

std::size_t EntrySize(std::size_t timeLength, std::size_t frameLength) {
    const std::size_t bytes = sizeof(EntryHead) + timeLength + frameLength;
    return (bytes + kLineBytes - 1) / kLineBytes * kLineBytes;
}

} // namespace

HexDumpWriter::HexDumpWriter(ByteSink sink, std::function<void()> writeOut)
    : sink_(std::move(sink)), writeOut_(std::move(writeOut)), blocks_(kBlockCount) {
    for (Block& block : blocks_) {
        block.Reserve(kBlockBytes);
        free_.push_back(&block);
    }
    filling_ = free_.back();
    free_.pop_back();
    // A piece and the line that passes its end; a longer line makes room for itself.
    text_.resize(kPieceBytes + HexDumpLineRoom(64, 128));
    thread_ = std::thread([this] { Run(); });
}

HexDumpWriter::~HexDumpWriter() { Finish(); }

void HexDumpWriter::Block::Reserve(std::size_t size) {
    storage.resize(size + kLineBytes);
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    data = storage.data() + (kLineBytes - address % kLineBytes) % kLineBytes;
    capacity = size;
}

void HexDumpWriter::Add(std::string_view rxTime, std::span<const std::uint8_t> frame) {
    const std::size_t need = EntrySize(rxTime.size(), frame.size());
    if (filling_->used + need > filling_->capacity) {
        if (filling_->used != 0) HandOn();
        // Only a frame far longer than the log's 82 bytes needs more.
        if (need > filling_->capacity) filling_->Reserve(need);
    }
    std::uint8_t* out = filling_->data + filling_->used;
    const EntryHead head{static_cast<std::uint32_t>(rxTime.size()), static_cast<std::uint32_t>(frame.size())};
    if (need <= kStagedEntryBytes) {
        // The block's lines were last read by the writing thread's core:
        // ordinary stores would wait for each line to come back first.
        // CopyLines replaces whole lines without reading them.
        alignas(64) std::uint8_t staged[kStagedEntryBytes];
        std::memcpy(staged, &head, sizeof head);
        std::memcpy(staged + sizeof head, rxTime.data(), rxTime.size());
        std::memcpy(staged + sizeof head + rxTime.size(), frame.data(), frame.size());
        kernels::CopyLines(out, staged, need);
    } else {
        std::memcpy(out, &head, sizeof head);
        std::memcpy(out + sizeof head, rxTime.data(), rxTime.size());
        std::memcpy(out + sizeof head + rxTime.size(), frame.data(), frame.size());
    }
    filling_->used += need;
    addedSinceWriteOut_ = true;
}

void HexDumpWriter::WriteOutNow() {
    if (!addedSinceWriteOut_ || filling_ == nullptr) return;
    addedSinceWriteOut_ = false;
    // Lines of blocks handed on earlier may wait in the writing thread's
    // piece too, so even an empty block goes, to carry the request.
    filling_->writeOutAfter = true;
    HandOn();
}

void HexDumpWriter::HandOn() {
    kernels::FenceCopiedLines();
    std::unique_lock lock(mutex_);
    toWrite_.push_back(filling_);
    queued_.notify_one();
    freed_.wait(lock, [this] { return !free_.empty(); });
    filling_ = free_.back();
    free_.pop_back();
}

void HexDumpWriter::Finish() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        if (filling_->used != 0) {
            kernels::FenceCopiedLines();
            toWrite_.push_back(filling_);
            filling_ = nullptr;
        }
        ending_ = true;
    }
    queued_.notify_one();
    thread_.join();
}

void HexDumpWriter::Run() {
    for (;;) {
        Block* block = nullptr;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return !toWrite_.empty() || ending_; });
            if (toWrite_.empty()) break;
            block = toWrite_.front();
            toWrite_.pop_front();
        }
        WriteLines(*block);
        if (block->writeOutAfter) {
            if (textUsed_ != 0) sink_(std::string_view(text_.data(), textUsed_));
            textUsed_ = 0;
            if (writeOut_) writeOut_();
        }
        {
            std::lock_guard lock(mutex_);
            block->used = 0;
            block->writeOutAfter = false;
            free_.push_back(block);
        }
        freed_.notify_one();
    }
    if (textUsed_ != 0) sink_(std::string_view(text_.data(), textUsed_));
    textUsed_ = 0;
}

void HexDumpWriter::WriteLines(const Block& block) {
    const std::uint8_t* p = block.data;
    const std::uint8_t* const end = p + block.used;
    while (p < end) {
        EntryHead head;
        std::memcpy(&head, p, sizeof head);
        const auto* time = reinterpret_cast<const char*>(p + sizeof head);
        const std::uint8_t* frame = p + sizeof head + head.timeLength;
        p += EntrySize(head.timeLength, head.frameLength);

        const std::size_t room = HexDumpLineRoom(head.timeLength, head.frameLength);
        if (textUsed_ + room > text_.size()) text_.resize(textUsed_ + room);
        char* lineEnd = WriteHexDumpLine(text_.data() + textUsed_, {time, head.timeLength}, frame, head.frameLength);
        textUsed_ = static_cast<std::size_t>(lineEnd - text_.data());
        while (textUsed_ >= kPieceBytes) {
            sink_(std::string_view(text_.data(), kPieceBytes));
            textUsed_ -= kPieceBytes;
            std::memmove(text_.data(), text_.data() + kPieceBytes, textUsed_);
        }
    }
}

} // namespace zelvora
