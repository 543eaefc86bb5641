#include "intake/satnogs_reader.h"

#include <array>
#include <cstring>

#include "core/decoders.h"
#include "core/file_bytes.h"

namespace zelvora {
namespace {

// A SatNOGS line: reception time in characters 1..19, a separator, then the
// frame as hex text from character 21.
constexpr std::size_t kTimeLength = 19;
constexpr std::size_t kPayloadStart = 20;
constexpr std::size_t kProgressStep = 100;

// Value of a hex digit, -1 for any other byte; a negative OR of two look-ups
// tells that one of them was not a digit.
constexpr std::array<std::int8_t, 256> MakeHexTable() {
    std::array<std::int8_t, 256> table{};
    for (auto& entry : table) entry = -1;
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    return table;
}
constexpr std::array<std::int8_t, 256> kHexValue = MakeHexTable();

inline int HexValue(char c) { return kHexValue[static_cast<unsigned char>(c)]; }

// A signature with its Horspool skip table: the payload is searched as text
// (hex digits without separators may match at an odd digit, and the text may
// hold other bytes), skipping ahead by the table on every mismatch.
struct Signature {
    std::string_view text;
    std::array<std::uint8_t, 256> skip;
};

constexpr Signature MakeSignature(std::string_view text) {
    Signature signature{text, {}};
    for (auto& entry : signature.skip) entry = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        signature.skip[static_cast<unsigned char>(text[i])] = static_cast<std::uint8_t>(text.size() - 1 - i);
    }
    return signature;
}

constexpr Signature kStmSignature = MakeSignature("5555555555550000087780000063");
constexpr Signature kAvrSignature = MakeSignature("5555555555550026");

bool Contains(std::string_view text, const Signature& signature) {
    const std::size_t length = signature.text.size();
    if (text.size() < length) return false;
    const char* at = text.data();
    const char* const lastStart = at + (text.size() - length);
    const char lastChar = signature.text[length - 1];
    while (at <= lastStart) {
        const char c = at[length - 1];
        if (c == lastChar && std::memcmp(at, signature.text.data(), length - 1) == 0) return true;
        at += signature.skip[static_cast<unsigned char>(c)];
    }
    return false;
}

struct DropCounts {
    std::int64_t stm = 0;
    std::int64_t avr = 0;
};

// Places the payload's bytes into the frame buffer. A trailing CR is set
// aside; a position that does not hold hex digits keeps its slot.
void PlacePayload(FrameBuffer& buffer, std::string_view payload) {
    std::size_t digits = payload.size();
    if (digits > 0 && payload[digits - 1] == '\r') --digits;
    std::size_t positions = (digits + 1) / 2;
    if (positions > static_cast<std::size_t>(kFrameSlots)) positions = kFrameSlots;
    const char* text = payload.data();
    const std::size_t wholePairs = digits / 2 < positions ? digits / 2 : positions;
    for (std::size_t i = 0; i < wholePairs; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if ((high | low) >= 0) buffer.Place(static_cast<int>(i) + 1, static_cast<std::uint8_t>(high * 16 + low));
    }
    if (wholePairs < positions) { // odd number of digits: the last one stands alone
        const int single = HexValue(text[2 * wholePairs]);
        if (single >= 0) buffer.Place(static_cast<int>(wholePairs) + 1, static_cast<std::uint8_t>(single));
    }
}

void DecodeLine(TelemetryState& state, std::string_view line, DropCounts& dropped) {
    // assign() reuses the string's storage: no allocation per line.
    state.currentRxTime.assign(line.data(), line.size() < kTimeLength ? line.size() : kTimeLength);
    if (line.size() <= kPayloadStart) return;
    const std::string_view payload = line.substr(kPayloadStart);
    PlacePayload(state.frameBuffer, payload);
    if (Contains(payload, kStmSignature) && !DecodeStmFrame(state)) ++dropped.stm;
    if (Contains(payload, kAvrSignature) && !DecodeAvrFrame(state)) ++dropped.avr;
}

std::string SummaryText(std::string_view label, std::int64_t number) {
    std::string line(label);
    line += std::to_string(number);
    line += "\r\n";
    return line;
}

// Pieces: the text cut at every LF; the LFs belong to no piece. An empty text
// has no pieces; a text ending with LF has an empty last piece.
std::vector<std::string_view> CutAtLineFeeds(std::string_view text) {
    std::vector<std::string_view> pieces;
    if (text.empty()) return pieces;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // Counting first sizes the vector once: a scan of the text costs less
    // than regrowing and copying the pieces of a large file.
    std::size_t lineFeeds = 0;
    for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr; ++at) {
        ++lineFeeds;
    }
    pieces.reserve(lineFeeds + 1);
    const char* start = begin;
    while (true) {
        const void* found = std::memchr(start, '\n', static_cast<std::size_t>(end - start));
        if (found == nullptr) {
            pieces.emplace_back(start, static_cast<std::size_t>(end - start));
            break;
        }
        const char* lineFeed = static_cast<const char*>(found);
        pieces.emplace_back(start, static_cast<std::size_t>(lineFeed - start));
        start = lineFeed + 1;
    }
    return pieces;
}

// Everything between busy begins and busy ends, on the file's text.
void ReadText(TelemetryState& state, std::string_view text, ReaderEvents& events) {
    const std::vector<std::string_view> pieces = CutAtLineFeeds(text);
    const std::int64_t pieceCount = static_cast<std::int64_t>(pieces.size());
    events.SummaryLine(SummaryText("records from SatNOGS: ", pieceCount - 1));

    const auto kept = RemoveAdjacentDuplicates(pieces, [&events](std::int64_t i) { events.Progress(i); });
    const std::int64_t keptCount = kept ? static_cast<std::int64_t>(kept->size()) : pieceCount - 1;
    events.SummaryLine(SummaryText("after removing duplicates: ", keptCount));

    DropCounts dropped;
    if (kept) {
        // Newest frame first in the file: the pass runs from the end of the
        // file to its start, kept line M (the last, unterminated one
        // included) down to kept line 1.
        for (std::size_t k = kept->size(); k >= 1; --k) {
            if (k % kProgressStep == 0) {
                events.Progress(static_cast<std::int64_t>(k));
                events.RunPendingEvents();
            }
            DecodeLine(state, (*kept)[k - 1], dropped);
        }
        // The first line is a frame too (exports carry no header), unless it
        // only repeats kept line 1.
        if (pieces[0] != (*kept)[0]) DecodeLine(state, pieces[0], dropped);
    } else if (pieces.size() == 1) {
        DecodeLine(state, pieces[0], dropped);
    }

    if (dropped.stm != 0 || dropped.avr != 0) events.FramesDropped(dropped.stm, dropped.avr);
}

} // namespace

std::optional<std::vector<std::string_view>> RemoveAdjacentDuplicates(
    const std::vector<std::string_view>& pieces, const std::function<void(std::int64_t)>& progress) {
    if (pieces.size() < 2) return std::nullopt;
    std::vector<std::string_view> kept;
    kept.reserve(pieces.size() - 1);
    kept.push_back(pieces[1]);
    for (std::size_t i = 2; i < pieces.size(); ++i) {
        if (pieces[i] != kept.back()) kept.push_back(pieces[i]);
        if (progress) progress(static_cast<std::int64_t>(i));
    }
    return kept;
}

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
    events.BusyEnds();
    events.FileDone();
}

} // namespace zelvora
