#include "kiss_stream_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decoders.h"
#include "hex_text.h"
#include "kiss_unescape.h"

namespace zelvora {

namespace {

constexpr std::uint8_t kTimeStampCommand = 9;
constexpr std::size_t kTelemetryFrameLength = 82; // command byte and 81 data bytes

// The signatures are searched in the frame's bytes, command byte included:
// the same matches as a search in the frame's hex dump, where every byte
// takes three characters. Both begin with the same head (six 0x55 and a
// 0x00): one pass looks for that head and tells them apart by the bytes after
// it (two separate searches would stop at every 0x55 of the run twice).
// Every start is tried, so a head inside another cannot be missed.
constexpr std::size_t CommonHeadLength(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}
constexpr std::size_t kSignatureHead = CommonHeadLength(kStmSignature, kAvrSignature);
static_assert(kSignatureHead >= 1 && kSignatureHead < kStmSignature.size() && kSignatureHead < kAvrSignature.size(),
              "each signature goes on after the shared head");

struct SignatureHits {
    bool stm = false;
    bool avr = false;
};

// The signature's bytes after the head follow at head (which starts a head).
// Sizes known when compiling turn the compare into a few loads.
template <std::size_t N>
bool TailFollows(const std::uint8_t* head, const std::uint8_t* end, const std::array<std::uint8_t, N>& signature) {
    return static_cast<std::size_t>(end - head) >= N &&
           std::memcmp(head + kSignatureHead, signature.data() + kSignatureHead, N - kSignatureHead) == 0;
}

// A signature head at p: its tail decides which signature it starts.
void CheckHead(const std::uint8_t* p, const std::uint8_t* end, SignatureHits& hits) {
    if (std::memcmp(p, kStmSignature.data(), kSignatureHead) != 0) return;
    if (TailFollows(p, end, kAvrSignature)) hits.avr = true;
    else if (TailFollows(p, end, kStmSignature)) hits.stm = true;
}

SignatureHits FindSignatures(const std::uint8_t* frame, std::size_t length) {
    constexpr std::size_t shortest = std::min(kStmSignature.size(), kAvrSignature.size());
    constexpr std::uint8_t headFirst = kStmSignature[0];
    constexpr std::uint8_t headLast = kStmSignature[kSignatureHead - 1];
    SignatureHits hits;
    if (length < shortest) return hits;
    const std::uint8_t* const end = frame + length;
    const std::size_t starts = length - shortest + 1; // a signature may start at 0 .. starts - 1
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen starts at a time: only those whose head begins and ends right
    // are compared whole.
    const __m128i first = _mm_set1_epi8(static_cast<char>(headFirst));
    const __m128i last = _mm_set1_epi8(static_cast<char>(headLast));
    for (; i + 16 <= starts; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + i + kSignatureHead - 1));
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        for (; candidates != 0; candidates &= candidates - 1) {
            CheckHead(frame + i + static_cast<std::size_t>(__builtin_ctz(candidates)), end, hits);
            if (hits.stm && hits.avr) return hits;
        }
    }
#endif
    for (; i < starts; ++i) {
        if (frame[i] != headFirst || frame[i + kSignatureHead - 1] != headLast) continue;
        CheckHead(frame + i, end, hits);
        if (hits.stm && hits.avr) break;
    }
    return hits;
}

const std::uint8_t* FindFend(const std::uint8_t* from, const std::uint8_t* end) {
    return static_cast<const std::uint8_t*>(std::memchr(from, kFend, static_cast<std::size_t>(end - from)));
}

} // namespace

KissStreamReader::KissStreamReader(TelemetryState& state, ReaderEvents& events)
    : state_(state), events_(events), frontEndMakesLines_(events.TakesHexDumpFrames()) {
    state_.SetRxTime(TimeTextFromMillis(0), ReceptionTime::OfKissMillis(0));
}

void KissStreamReader::Feed(const std::uint8_t* data, std::size_t size) {
    FeedPiece(data, size);
    // The piece's bytes are the caller's again once this returns.
    PlaceFrames();
}

void KissStreamReader::FeedPiece(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* p = data;
    const std::uint8_t* const end = data + size;
    while (p < end && !stopped_) {
        switch (phase_) {
        case Phase::Looking:
            // Every frame ends here or in Skipping: a stop asked for during
            // it takes effect before the next one.
            if (events_.StopRequested()) {
                stopped_ = true;
                break;
            }
            // A FEND here opens a frame; anything else is skipped up to and
            // including the next FEND, which opens nothing.
            phase_ = *p++ == kFend ? Phase::InFrame : Phase::Skipping;
            break;
        case Phase::Skipping: {
            const std::uint8_t* fend = FindFend(p, end);
            if (fend == nullptr) return;
            p = fend + 1;
            phase_ = Phase::Looking;
            break;
        }
        case Phase::InFrame: {
            // One pass finds the frame's end, or the escape before it.
            const std::uint8_t* stop = FindFendOrFesc(p, end);
            const bool escaped = stop != end && *stop == kFesc;
            const std::uint8_t* close = escaped ? FindFend(stop, end) : stop != end ? stop : nullptr;
            if (pending_.empty()) {
                // Most frames lie whole in one piece and are read where they lie.
                if (close != nullptr) {
                    HandleBounded(p, close, escaped ? stop : close);
                    p = close + 1;
                    phase_ = Phase::Looking;
                } else if (static_cast<std::size_t>(end - p) > kMaxFrameBytes) {
                    HandleBounded(p, end, escaped ? stop : end);
                    p += kMaxFrameBytes;
                    phase_ = Phase::Skipping;
                } else {
                    pending_.assign(p, end);
                    return;
                }
                break;
            }
            // The frame began in an earlier piece: it goes on here.
            const std::uint8_t* frameEnd = close != nullptr ? close : end;
            const std::size_t room = kMaxFrameBytes - pending_.size();
            if (static_cast<std::size_t>(frameEnd - p) > room) {
                pending_.insert(pending_.end(), p, p + room);
                HandleRaw(pending_.data(), pending_.data() + pending_.size());
                ++framesCutOff_;
                pending_.clear();
                p += room;
                phase_ = Phase::Skipping;
                break;
            }
            pending_.insert(pending_.end(), p, frameEnd);
            if (close == nullptr) return;
            HandleRaw(pending_.data(), pending_.data() + pending_.size());
            pending_.clear();
            p = close + 1;
            phase_ = Phase::Looking;
            break;
        }
        }
    }
}

void KissStreamReader::Finish() {
    // A frame cut by the end of the input is handled as it is.
    if (phase_ == Phase::InFrame && !stopped_) HandleRaw(pending_.data(), pending_.data() + pending_.size());
    pending_.clear();
    phase_ = Phase::Looking;
    if (framesCutOff_ != 0) events_.FramesCutOff(framesCutOff_);
    if (stmDropped_ != 0 || avrDropped_ != 0) events_.FramesDropped(stmDropped_, avrDropped_);
    events_.FramesCounted(framesSeen_, framesWithTelemetry_);
}

void KissStreamReader::HandleBounded(const std::uint8_t* begin, const std::uint8_t* end,
                                     const std::uint8_t* firstEscape) {
    if (static_cast<std::size_t>(end - begin) <= kMaxFrameBytes) {
        HandleRaw(begin, end, firstEscape);
        return;
    }
    // The escapes of the kept part are searched afresh.
    HandleRaw(begin, begin + kMaxFrameBytes);
    ++framesCutOff_;
}

void KissStreamReader::InsertFrame(std::span<const std::uint8_t> raw) {
    Unescape(raw.data(), raw.data() + raw.size());
}

bool KissStreamReader::DropOpenFrame() {
    const bool dropped = phase_ == Phase::InFrame && !pending_.empty();
    pending_.clear();
    phase_ = Phase::Looking;
    return dropped;
}

void KissStreamReader::HandleRaw(const std::uint8_t* begin, const std::uint8_t* end) {
    if (listener_ != nullptr && begin != end) listener_->FrameArrives({begin, end});
    Unescape(begin, end);
}

void KissStreamReader::HandleRaw(const std::uint8_t* begin, const std::uint8_t* end, const std::uint8_t* firstEscape) {
    if (listener_ != nullptr && begin != end) listener_->FrameArrives({begin, end});
    Unescape(begin, end, firstEscape, true);
}

void KissStreamReader::Unescape(const std::uint8_t* begin, const std::uint8_t* end) {
    const auto* escape = begin == end ? nullptr
                                      : static_cast<const std::uint8_t*>(
                                            std::memchr(begin, kFesc, static_cast<std::size_t>(end - begin)));
    Unescape(begin, end, escape != nullptr ? escape : end, false);
}

// One frame as cut from the input, escapes still in it; firstEscape is its
// first FESC, or end.
void KissStreamReader::Unescape(const std::uint8_t* begin, const std::uint8_t* end, const std::uint8_t* firstEscape,
                                bool inPiece) {
    const std::size_t rawLength = static_cast<std::size_t>(end - begin);
    // Most frames hold no escape and are read where they lie.
    if (firstEscape == end) {
        Handle(begin, rawLength, inPiece);
        return;
    }
    if (unescaped_.size() < rawLength) unescaped_.resize(rawLength);
    // The bytes before the first FESC are copied as they are; unescaping
    // starts there, so that part is not searched twice.
    const std::size_t plain = static_cast<std::size_t>(firstEscape - begin);
    std::memcpy(unescaped_.data(), begin, plain);
    const std::size_t rest =
        UnescapeKissFrame(firstEscape, static_cast<std::size_t>(end - firstEscape), unescaped_.data() + plain);
    Handle(unescaped_.data(), plain + rest, false);
}

// One unescaped frame: byte 0 the command byte, then the data bytes.
void KissStreamReader::Handle(const std::uint8_t* frame, std::size_t length, bool inPiece) {
    if (length == 0) return;
    if (inPiece) {
        PlaceLater(frame + 1, length - 1);
    } else {
        PlaceFrames();
        state_.Frame().PlaceRun(frame + 1, length - 1);
    }
    const bool timeStamp = frame[0] == kTimeStampCommand;
    if (timeStamp && length >= 2) SetTime(frame + 1, length - 1);
    framesSeen_ += timeStamp ? 0 : 1;
    if (length != kTelemetryFrameLength) return;

    const std::string& rxTime = state_.RxTime();
    if (frontEndMakesLines_) {
        events_.HexDumpFrame(rxTime, {frame, length});
    } else {
        line_.resize(HexDumpLineRoom(rxTime.size(), length));
        const char* lineEnd = WriteHexDumpLine(line_.data(), rxTime, frame, length);
        events_.HexDumpLine(std::string_view(line_.data(), static_cast<std::size_t>(lineEnd - line_.data())));
    }

    const SignatureHits hits = FindSignatures(frame, length);
    if (hits.stm || hits.avr) {
        ++framesWithTelemetry_;
        // An 82-byte time stamp with a signature is decoded like any
        // frame, and then counts as one.
        if (timeStamp) ++framesSeen_;
    }
    if (hits.stm || hits.avr) PlaceFrames(); // the decoders read the frame buffer
    const bool stmAdded = hits.stm && DecodeStmFrame(state_);
    const bool avrAdded = hits.avr && DecodeAvrFrame(state_);
    stmDropped_ += hits.stm && !stmAdded ? 1 : 0;
    avrDropped_ += hits.avr && !avrAdded ? 1 : 0;
    // Told once the frame is decoded whole: a frame with both signatures has
    // made both records, so a CSV line written for the STM32 record pairs it
    // with the AVR record of the same frame.
    if (stmAdded) events_.RecordAdded(FrameKind::Stm, state_.Count(FrameKind::Stm));
    if (avrAdded) events_.RecordAdded(FrameKind::Avr, state_.Count(FrameKind::Avr));
}

void KissStreamReader::PlaceLater(const std::uint8_t* data, std::size_t size) {
    size = std::min<std::size_t>(size, kFrameSlots);
    // Earlier frames no longer than this one are covered by it whole.
    while (unplacedCount_ > 0 && unplaced_[unplacedCount_ - 1].size <= size) --unplacedCount_;
    if (unplacedCount_ == unplaced_.size()) {
        state_.Frame().PlaceRun(unplaced_[0].data, unplaced_[0].size);
        std::move(unplaced_.begin() + 1, unplaced_.end(), unplaced_.begin());
        --unplacedCount_;
    }
    unplaced_[unplacedCount_++] = {data, size};
}

void KissStreamReader::PlaceFrames() {
    for (std::size_t i = 0; i < unplacedCount_; ++i) state_.Frame().PlaceRun(unplaced_[i].data, unplaced_[i].size);
    unplacedCount_ = 0;
}

void KissStreamReader::SetTime(const std::uint8_t* data, std::size_t count) {
    char text[kTimeTextLength];
    const std::optional<std::uint64_t> millis = MillisFromBigEndian(data, count);
    if (millis && timeCache_.Write(*millis, text)) {
        state_.SetRxTime({text, kTimeTextLength}, ReceptionTime::OfKissMillis(*millis));
    } else {
        state_.SetRxTime(kUnformableTimeText, ReceptionTime());
    }
}

} // namespace zelvora
