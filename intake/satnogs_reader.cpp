#include "intake/satnogs_reader.h"

#include <cstring>

#include "core/decoders.h"
#include "core/file_bytes.h"
#include "intake/satnogs_payload.h"

namespace zelvora {
namespace {

// A SatNOGS line: reception time in characters 1..19, a separator, then the
// frame as hex text from character 21.
constexpr std::size_t kTimeLength = 19;
constexpr std::size_t kPayloadStart = 20;
constexpr std::size_t kProgressStep = 100;

// What one file's decoding pass reports when it ends.
struct PassCounts {
    std::int64_t stmDropped = 0;
    std::int64_t avrDropped = 0;
    std::int64_t framesSeen = 0;
    std::int64_t framesWithTelemetry = 0;
    std::int64_t bytesReported = 0; // through BytesRead
};

void DecodeLine(TelemetryState& state, std::string_view line, ReaderEvents& events, PassCounts& counts) {
    state.SetRxTimeText(line.substr(0, kTimeLength));
    if (line.size() <= kPayloadStart) return;
    const std::string_view payload = line.substr(kPayloadStart);
    // A frame is a line with a payload; a lone CR after the separator is none.
    if (payload != "\r") ++counts.framesSeen;
    const DecodedFrame frame = PlaceSatnogsFrame(state.Frame(), state.RxTime(), payload);
    if (frame.stm || frame.avr) ++counts.framesWithTelemetry;
    if (frame.stm && !DecodeStmFrame(state)) ++counts.stmDropped;
    if (frame.avr && !DecodeAvrFrame(state)) ++counts.avrDropped;
    if (frame.stm || frame.avr) events.TelemetryFrameDecoded(frame);
}

std::string SummaryText(std::string_view label, std::int64_t number) {
    std::string line(label);
    line += std::to_string(number);
    line += "\r\n";
    return line;
}

bool SameText(std::string_view a, std::string_view b) {
    // Lengths first: lines of other lengths differ without a byte compare.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// The piece that ends at pieceEnd, found backwards: it starts after the line
// feed before it, or at the start of the text (piece 0, lineFeed nullptr).
struct PieceBefore {
    std::string_view piece;
    const char* lineFeed;
};

PieceBefore PieceEndingAt(const char* textStart, const char* pieceEnd) {
    const void* found = ::memrchr(textStart, '\n', static_cast<std::size_t>(pieceEnd - textStart));
    const char* const lineFeed = static_cast<const char*>(found);
    const char* const pieceStart = lineFeed != nullptr ? lineFeed + 1 : textStart;
    return {std::string_view(pieceStart, static_cast<std::size_t>(pieceEnd - pieceStart)), lineFeed};
}

// The text cut at every LF (the LFs belong to no piece): an empty text has no
// pieces, a text ending with LF an empty last piece. Lines equal to the line
// kept before them are duplicates: piece 1 is kept, and piece i (i >= 2) is
// kept when it differs from the last kept line, which always equals piece
// i - 1 (piece 0 is never compared). So a kept line is one that differs from
// the piece before it, and no list of kept lines is needed.
struct PieceCensus {
    std::size_t pieceCount = 0;
    std::size_t keptLines = 0;
    std::string_view piece0;
    std::string_view piece1;
};

// One forward pass cuts the pieces and counts the kept lines.
PieceCensus CountPieces(std::string_view text) {
    PieceCensus census;
    if (text.empty()) return census;
    std::string_view previous;
    const char* at = text.data();
    const char* const end = at + text.size();
    for (;;) {
        const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        const char* const pieceEnd = found != nullptr ? static_cast<const char*>(found) : end;
        const std::string_view piece(at, static_cast<std::size_t>(pieceEnd - at));
        if (census.pieceCount == 0) census.piece0 = piece;
        else if (census.pieceCount == 1) census.piece1 = piece, census.keptLines = 1;
        else if (!SameText(piece, previous)) ++census.keptLines;
        previous = piece;
        ++census.pieceCount;
        if (found == nullptr) break;
        at = pieceEnd + 1;
    }
    return census;
}

// The two summary lines, with the duplicate pass's progress between them
// (one notification per comparison, piece 2 on).
void SendSummary(const PieceCensus& census, ReaderEvents& events) {
    const auto pieceCount = static_cast<std::int64_t>(census.pieceCount);
    events.SummaryLine(SummaryText("records from SatNOGS: ", pieceCount - 1));
    for (std::int64_t i = 2; i < pieceCount; ++i) events.Progress(i);
    const std::int64_t keptCount = pieceCount >= 2 ? static_cast<std::int64_t>(census.keptLines) : pieceCount - 1;
    events.SummaryLine(SummaryText("after removing duplicates: ", keptCount));
}

// Newest frame first in the file: the pass runs from the end of the file to
// its start, kept line M (the last, unterminated one included) down to kept
// line 1, walking the pieces backwards with no memory per line. False when a
// stop was asked for at a pending-events point.
bool DecodeKeptLinesNewestFirst(TelemetryState& state, std::string_view text, std::size_t keptLines,
                                ReaderEvents& events, PassCounts& counts) {
    const char* const textStart = text.data();
    PieceBefore current = PieceEndingAt(textStart, textStart + text.size());
    std::int64_t& reported = counts.bytesReported;
    std::size_t k = keptLines;
    while (current.lineFeed != nullptr) { // pieces P - 1 down to 1
        const PieceBefore previous = PieceEndingAt(textStart, current.lineFeed);
        if (previous.lineFeed == nullptr || !SameText(current.piece, previous.piece)) {
            if (k % kProgressStep == 0) {
                events.Progress(static_cast<std::int64_t>(k));
                // The lines from the end of the text down to this one have been taken.
                const auto taken = static_cast<std::int64_t>(textStart + text.size() - current.piece.data());
                if (taken > reported) events.BytesRead(taken - reported);
                reported = taken;
                events.RunPendingEvents();
                if (events.StopRequested()) return false;
            }
            DecodeLine(state, current.piece, events, counts);
            --k;
        }
        current = previous;
    }
    return true;
}

// Everything between busy begins and busy ends, on the file's text.
void ReadText(TelemetryState& state, std::string_view text, ReaderEvents& events) {
    const PieceCensus census = CountPieces(text);
    SendSummary(census, events);

    PassCounts counts;
    bool stopped = false;
    if (census.pieceCount >= 2) {
        // The first line is a frame too (exports carry no header), unless it
        // only repeats kept line 1 (piece 1).
        stopped = !DecodeKeptLinesNewestFirst(state, text, census.keptLines, events, counts);
        if (!stopped && !SameText(census.piece0, census.piece1)) DecodeLine(state, census.piece0, events, counts);
    } else if (census.pieceCount == 1) {
        DecodeLine(state, census.piece0, events, counts);
    }

    // A stopped pass reports the text up to where it stopped; a whole one all of it.
    if (!stopped) counts.bytesReported = static_cast<std::int64_t>(text.size()) - counts.bytesReported;
    else counts.bytesReported = 0;
    if (counts.bytesReported > 0) events.BytesRead(counts.bytesReported);
    if (counts.stmDropped != 0 || counts.avrDropped != 0) events.FramesDropped(counts.stmDropped, counts.avrDropped);
    events.FramesCounted(counts.framesSeen, counts.framesWithTelemetry);
}

} // namespace

void ReadSatnogsText(TelemetryState& state, std::string_view text, ReaderEvents& events) {
    events.BusyBegins();
    ReadText(state, text, events);
    events.BusyEnds();
    events.FileDone();
}

void ReadSatnogsCsv(TelemetryState& state, const std::string& path, ReaderEvents& events) {
    events.BusyBegins();
    FileBytes file;
    std::string_view text;
    if (file.Open(path)) {
        text = std::string_view(reinterpret_cast<const char*>(file.data()), file.size());
    } else {
        events.InputUnreadable(path, file.error());
    }
    ReadText(state, text, events);
    if (file.Shrank())
        events.InputShrank(path, static_cast<std::int64_t>(file.SizeWhenOpened()), static_cast<std::int64_t>(file.size()));
    events.BusyEnds();
    events.FileDone();
}

} // namespace zelvora
