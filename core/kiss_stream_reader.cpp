#include "kiss_stream_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "decoders.h"
#include "hex_text.h"
#include "kernels.h"
#include "kiss_framing.h"

namespace zelvora {

namespace {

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
static_assert(kSignatureHead >= 2 && kSignatureHead < kStmSignature.size() && kSignatureHead < kAvrSignature.size(),
              "each signature goes on after the shared head");

struct SignatureHits {
    bool stm = false;
    bool avr = false;
};

// The signature starts at p (which starts a head) and fits before end.
template <std::size_t N>
bool StartsWith(const std::uint8_t* p, const std::uint8_t* end, const std::array<std::uint8_t, N>& signature) {
    return static_cast<std::size_t>(end - p) >= N && std::memcmp(p, signature.data(), N) == 0;
}

SignatureHits FindSignatures(std::span<const std::uint8_t> frame) {
    constexpr std::size_t shortest = std::min(kStmSignature.size(), kAvrSignature.size());
    SignatureHits hits;
    if (frame.size() < shortest) return hits;
    const std::uint8_t* const end = frame.data() + frame.size();
    const std::uint8_t* const lastStart = end - shortest + 1; // one past the last start a signature fits at
    // Only starts whose head begins and ends right are compared whole.
    auto nextHead = [lastStart](const std::uint8_t* from) {
        return kernels::FindBytePair(from, lastStart, kStmSignature[0], kStmSignature[kSignatureHead - 1],
                                     kSignatureHead - 1);
    };
    for (const std::uint8_t* p = nextHead(frame.data()); p != lastStart && !(hits.stm && hits.avr); p = nextHead(p + 1)) {
        if (std::memcmp(p, kStmSignature.data(), kSignatureHead) != 0) continue;
        if (StartsWith(p, end, kAvrSignature)) hits.avr = true;
        else if (StartsWith(p, end, kStmSignature)) hits.stm = true;
    }
    return hits;
}

const std::uint8_t* FindFend(const std::uint8_t* from, const std::uint8_t* end) {
    return static_cast<const std::uint8_t*>(std::memchr(from, kFend, static_cast<std::size_t>(end - from)));
}

// Where an open frame ends, and whether it holds an escape before that,
// found in one pass: most frames hold none and are then searched once.
struct FrameScan {
    const std::uint8_t* close; // the FEND that closes it, nullptr when the piece ends first
    bool escaped;              // a FESC comes first
};

FrameScan ScanFrame(const std::uint8_t* from, const std::uint8_t* end) {
    const std::uint8_t* const stop = kernels::FindEitherByte(from, end, kFend, kFesc);
    if (stop == end) return {nullptr, false};
    if (*stop == kFend) return {stop, false};
    return {FindFend(stop, end), true};
}

} // namespace

KissStreamReader::KissStreamReader(TelemetryState& state, ReaderEvents& events)
    : state_(state), events_(events), frontEndMakesLines_(events.TakesHexDumpFrames()) {
    state_.SetRxTime(TimeTextFromMillis(0), ReceptionTime::OfKissMillis(0));
}

void KissStreamReader::Feed(const std::uint8_t* data, std::size_t size) {
    placement_.PieceBegins({data, size});
    FeedPiece(data, size);
    // The piece's bytes are the caller's again once this returns.
    placement_.PieceEnds(state_.Frame());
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
            const FrameScan scan = ScanFrame(p, end);
            const std::uint8_t* const frameEnd = scan.close != nullptr ? scan.close : end;
            const auto length = static_cast<std::size_t>(frameEnd - p);
            // Most frames lie whole in one piece and are read where they lie.
            if (pending_.empty() && scan.close != nullptr && length <= kMaxFrameBytes) {
                HandleRaw({p, length}, scan.escaped);
                p = scan.close + 1;
                phase_ = Phase::Looking;
                break;
            }
            // The frame goes on in a later piece, or passes the bound here.
            const std::size_t room = kMaxFrameBytes - pending_.size();
            if (length > room) {
                pending_.insert(pending_.end(), p, p + room);
                HandleRaw(pending_, true);
                ++framesCutOff_;
                pending_.clear();
                p += room;
                phase_ = Phase::Skipping;
                break;
            }
            pending_.insert(pending_.end(), p, frameEnd);
            if (scan.close == nullptr) return;
            HandleRaw(pending_, true);
            pending_.clear();
            p = scan.close + 1;
            phase_ = Phase::Looking;
            break;
        }
        }
    }
}

void KissStreamReader::Finish() {
    // A frame cut by the end of the input is handled as it is.
    if (phase_ == Phase::InFrame && !stopped_) HandleRaw(pending_, true);
    pending_.clear();
    phase_ = Phase::Looking;
    if (framesCutOff_ != 0) events_.FramesCutOff(framesCutOff_);
    if (stmDropped_ != 0 || avrDropped_ != 0) events_.FramesDropped(stmDropped_, avrDropped_);
    events_.FramesCounted(framesSeen_, framesWithTelemetry_);
}

void KissStreamReader::InsertFrame(std::span<const std::uint8_t> raw) { HandleUnseen(raw, true); }

bool KissStreamReader::DropOpenFrame() {
    const bool dropped = phase_ == Phase::InFrame && !pending_.empty();
    pending_.clear();
    phase_ = Phase::Looking;
    return dropped;
}

void KissStreamReader::HandleRaw(std::span<const std::uint8_t> raw, bool mayHoldEscapes) {
    if (listener_ != nullptr && !raw.empty()) listener_->FrameArrives(raw);
    HandleUnseen(raw, mayHoldEscapes);
}

void KissStreamReader::HandleUnseen(std::span<const std::uint8_t> raw, bool mayHoldEscapes) {
    // Most frames hold no escape and are read where they lie.
    if (!mayHoldEscapes) {
        Handle(raw);
        return;
    }
    if (unescaped_.size() < raw.size()) unescaped_.resize(raw.size());
    Handle({unescaped_.data(), UnescapeKissFrame(raw.data(), raw.size(), unescaped_.data())});
}

void KissStreamReader::Handle(std::span<const std::uint8_t> frame) {
    if (frame.empty()) return;
    const std::span<const std::uint8_t> data = frame.subspan(1);
    placement_.Place(state_.Frame(), data);
    const bool timeStamp = frame[0] == kTimeStampCommand;
    if (timeStamp && !data.empty()) SetTime(data.data(), data.size());
    framesSeen_ += timeStamp ? 0 : 1;
    if (frame.size() != kTelemetryFrameLength) return;

    const std::string& rxTime = state_.RxTime();
    if (frontEndMakesLines_) {
        events_.HexDumpFrame(rxTime, frame);
    } else {
        line_.resize(HexDumpLineRoom(rxTime.size(), frame.size()));
        const char* lineEnd = WriteHexDumpLine(line_.data(), rxTime, frame.data(), frame.size());
        events_.HexDumpLine(std::string_view(line_.data(), static_cast<std::size_t>(lineEnd - line_.data())));
    }

    const SignatureHits hits = FindSignatures(frame);
    if (hits.stm || hits.avr) {
        ++framesWithTelemetry_;
        // An 82-byte time stamp with a signature is decoded like any
        // frame, and then counts as one.
        if (timeStamp) ++framesSeen_;
    }
    if (hits.stm || hits.avr) placement_.PlaceWaiting(state_.Frame()); // the decoders read the frame buffer
    const bool stmAdded = hits.stm && DecodeStmFrame(state_);
    const bool avrAdded = hits.avr && DecodeAvrFrame(state_);
    stmDropped_ += hits.stm && !stmAdded ? 1 : 0;
    avrDropped_ += hits.avr && !avrAdded ? 1 : 0;
    // Told once the frame is decoded whole: a frame with both signatures has
    // made both records, so a CSV line written for the STM32 record pairs it
    // with the AVR record of the same frame.
    if (stmAdded) events_.RecordAdded(FrameKind::Stm, state_.Count(FrameKind::Stm));
    if (avrAdded) events_.RecordAdded(FrameKind::Avr, state_.Count(FrameKind::Avr));
    events_.TelemetryFrameDecoded({rxTime, data, frame[0], hits.stm, hits.avr});
}

void LatePlacement::PieceBegins(std::span<const std::uint8_t> piece) {
    pieceBegin_ = reinterpret_cast<std::uintptr_t>(piece.data());
    pieceEnd_ = pieceBegin_ + piece.size();
}

void LatePlacement::PieceEnds(FrameBuffer& buffer) {
    PlaceWaiting(buffer);
    pieceBegin_ = pieceEnd_ = 0;
}

void LatePlacement::Place(FrameBuffer& buffer, std::span<const std::uint8_t> data) {
    const auto at = reinterpret_cast<std::uintptr_t>(data.data());
    if (at < pieceBegin_ || at >= pieceEnd_) {
        // Bytes that do not stay (a frame put together from pieces, unescaped, or inserted).
        PlaceWaiting(buffer);
        buffer.PlaceRun(data.data(), data.size());
        return;
    }
    const std::size_t size = std::min<std::size_t>(data.size(), kFrameSlots);
    // Earlier frames no longer than this one are covered by it whole.
    while (count_ > 0 && waiting_[count_ - 1].size() <= size) --count_;
    if (count_ == waiting_.size()) {
        buffer.PlaceRun(waiting_[0].data(), waiting_[0].size());
        std::move(waiting_.begin() + 1, waiting_.end(), waiting_.begin());
        --count_;
    }
    waiting_[count_++] = data.first(size);
}

void LatePlacement::PlaceWaiting(FrameBuffer& buffer) {
    for (std::size_t i = 0; i < count_; ++i) buffer.PlaceRun(waiting_[i].data(), waiting_[i].size());
    count_ = 0;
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
