#include "intake/satnogs_reader.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/decoders.h"
#include "core/file_bytes.h"

namespace zelvora {
namespace {

// A SatNOGS line: reception time in characters 1..19, a separator, then the
// frame as hex text from character 21.
constexpr std::size_t kTimeLength = 19;
constexpr std::size_t kPayloadStart = 20;
constexpr std::size_t kProgressStep = 100;

// Value of a pair of hex digits, indexed by the two characters as one 16-bit
// load reads them; -1 when either is not a hex digit. One look-up per byte,
// and the entries that hex text touches fit in a few cache lines.
std::array<std::int16_t, 65536> MakeHexPairTable() {
    std::array<std::int8_t, 256> digit{};
    for (auto& entry : digit) entry = -1;
    for (int c = '0'; c <= '9'; ++c) digit[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) digit[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) digit[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    std::array<std::int16_t, 65536> table{};
    for (std::size_t first = 0; first < 256; ++first) {
        for (std::size_t second = 0; second < 256; ++second) {
            const std::size_t index =
                std::endian::native == std::endian::little ? (second << 8 | first) : (first << 8 | second);
            const bool valid = digit[first] >= 0 && digit[second] >= 0;
            table[index] = static_cast<std::int16_t>(valid ? digit[first] * 16 + digit[second] : -1);
        }
    }
    return table;
}
const std::array<std::int16_t, 65536> kHexPairValue = MakeHexPairTable();

// Value of a hex pair at text, -1 unless both characters are hex digits.
inline int HexPairValue(const char* text) {
    std::uint16_t index;
    std::memcpy(&index, text, sizeof index);
    return kHexPairValue[index];
}

// Value of a lone hex digit, -1 for any other character.
inline int HexDigitValue(char c) {
    const char pair[2] = {'0', c};
    return HexPairValue(pair);
}

constexpr std::size_t kNotHex = ~std::size_t{0};

#if defined(__SSE2__)
// Sixteen hex characters as eight bytes, or a negative mask when any of them
// is no hex digit. Signed compares: bytes from 0x80 up are negative and fail
// both tests; setting the case bit leaves the digits as they are.
inline __m128i DecodeHex16(__m128i c, int& valid) {
    const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    valid &= _mm_movemask_epi8(_mm_or_si128(digit, letter));
    const __m128i value = _mm_sub_epi8(_mm_sub_epi8(lower, _mm_set1_epi8('0')),
                                       _mm_and_si128(letter, _mm_set1_epi8('a' - '0' - 10)));
    // Each 16-bit lane holds the high digit's value in its low byte and the low digit's above it.
    const __m128i high = _mm_and_si128(_mm_slli_epi16(value, 4), _mm_set1_epi16(0x00FF));
    return _mm_or_si128(high, _mm_srli_epi16(value, 8));
}

// Thirty-two characters, sixteen bytes per step (then sixteen, eight): a
// frame line is mostly hex, and this is the reader's hottest loop. Returns
// how many bytes were written (the rest is left to the table), or kNotHex
// when a block holds any other character.
std::size_t DecodeHexBlocks(const char* text, std::size_t pairs, std::uint8_t* out) {
    std::size_t done = 0;
    for (; done + 16 <= pairs; done += 16) {
        int valid = 0xFFFF;
        const __m128i first = DecodeHex16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * done)), valid);
        const __m128i second =
            DecodeHex16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * done + 16)), valid);
        if (valid != 0xFFFF) return kNotHex;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(first, second));
    }
    for (; done + 8 <= pairs; done += 8) {
        int valid = 0xFFFF;
        const __m128i bytes = DecodeHex16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * done)), valid);
        if (valid != 0xFFFF) return kNotHex;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(bytes, bytes));
    }
    return done;
}
#else
std::size_t DecodeHexBlocks(const char*, std::size_t, std::uint8_t*) { return 0; }
#endif

// The payload is searched as text: hex digits without separators may match
// at an odd digit, and the text may hold other characters. Both signatures
// are twelve '5' followed by a '0', so a match ends a run of at least twelve
// '5'; one scan finds such runs and checks each signature's tail after it.
constexpr std::size_t kFivesRun = 12;
constexpr std::string_view kStmTail = "0000087780000063";
constexpr std::string_view kAvrTail = "0026";

struct SignatureHits {
    bool stm = false;
    bool avr = false;
};

SignatureHits FindSignatures(std::string_view text) {
    SignatureHits hits;
    const char* const chars = text.data();
    const std::size_t size = text.size();
    // Every twelfth character is probed: a run of twelve '5' covers one of them.
    std::size_t probe = kFivesRun - 1;
    while (probe < size) {
        if (chars[probe] != '5') {
            probe += kFivesRun;
            continue;
        }
        std::size_t runEnd = probe + 1;
        while (runEnd < size && chars[runEnd] == '5') ++runEnd;
        // The run is twelve long or more exactly when the twelve characters
        // before its end are all '5' (they cannot reach before the previous run).
        if (runEnd >= kFivesRun && std::memcmp(chars + runEnd - kFivesRun, "555555555555", kFivesRun) == 0) {
            const std::string_view after = text.substr(runEnd);
            if (after.starts_with(kStmTail)) hits.stm = true;
            if (after.starts_with(kAvrTail)) hits.avr = true;
        }
        // The next run starts after runEnd; probing from runEnd + 12 on covers it.
        probe = runEnd + kFivesRun;
    }
    return hits;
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
    // Hex text throughout (the usual case) goes into the slots in one run.
    std::array<std::uint8_t, kFrameSlots> bytes;
    int invalid = 0;
    std::size_t decoded = DecodeHexBlocks(text, wholePairs, bytes.data());
    if (decoded == kNotHex) {
        invalid = -1;
        decoded = wholePairs;
    }
    for (; decoded < wholePairs; ++decoded) {
        const int value = HexPairValue(text + 2 * decoded);
        invalid |= value;
        bytes[decoded] = static_cast<std::uint8_t>(value);
    }
    if (invalid >= 0) {
        buffer.PlaceRun(bytes.data(), wholePairs);
    } else {
        for (std::size_t i = 0; i < wholePairs; ++i) {
            const int value = HexPairValue(text + 2 * i);
            if (value >= 0) buffer.Place(static_cast<int>(i) + 1, static_cast<std::uint8_t>(value));
        }
    }
    if (wholePairs < positions) { // odd number of digits: the last one stands alone
        const int single = HexDigitValue(text[2 * wholePairs]);
        if (single >= 0) buffer.Place(static_cast<int>(wholePairs) + 1, static_cast<std::uint8_t>(single));
    }
}

void DecodeLine(TelemetryState& state, std::string_view line, DropCounts& dropped) {
    // assign() reuses the string's storage: no allocation per line.
    state.currentRxTime.assign(line.data(), line.size() < kTimeLength ? line.size() : kTimeLength);
    if (line.size() <= kPayloadStart) return;
    const std::string_view payload = line.substr(kPayloadStart);
    PlacePayload(state.frameBuffer, payload);
    const SignatureHits hits = FindSignatures(payload);
    if (hits.stm && !DecodeStmFrame(state)) ++dropped.stm;
    if (hits.avr && !DecodeAvrFrame(state)) ++dropped.avr;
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

// Everything between busy begins and busy ends, on the file's text. The
// duplicate rule is RemoveAdjacentDuplicates's without its list: the line
// kept last always equals the piece before the one compared, so piece i
// (i >= 2) is a kept line exactly when it differs from piece i - 1. A
// forward pass counts the kept lines; the decoding pass walks the pieces
// backwards and needs no memory per line, however many lines the file has.
void ReadText(TelemetryState& state, std::string_view text, ReaderEvents& events) {
    // One forward pass cuts the pieces and counts the kept lines. Pieces: the
    // text cut at every LF (the LFs belong to no piece); an empty text has no
    // pieces, a text ending with LF an empty last piece.
    std::size_t pieceCount = 0;
    std::size_t keptLines = 0;
    std::string_view piece0, piece1, previous;
    if (!text.empty()) {
        const char* at = text.data();
        const char* const end = at + text.size();
        for (;;) {
            const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
            const char* const pieceEnd = found != nullptr ? static_cast<const char*>(found) : end;
            const std::string_view piece(at, static_cast<std::size_t>(pieceEnd - at));
            if (pieceCount == 0) piece0 = piece;
            else if (pieceCount == 1) piece1 = piece, keptLines = 1;
            else if (!SameText(piece, previous)) ++keptLines;
            previous = piece;
            ++pieceCount;
            if (found == nullptr) break;
            at = pieceEnd + 1;
        }
    }
    events.SummaryLine(SummaryText("records from SatNOGS: ", static_cast<std::int64_t>(pieceCount) - 1));
    // Progress of the duplicate pass: one notification per comparison, piece 2 on.
    for (std::size_t i = 2; i < pieceCount; ++i) events.Progress(static_cast<std::int64_t>(i));
    const std::int64_t keptCount =
        pieceCount >= 2 ? static_cast<std::int64_t>(keptLines) : static_cast<std::int64_t>(pieceCount) - 1;
    events.SummaryLine(SummaryText("after removing duplicates: ", keptCount));

    DropCounts dropped;
    if (pieceCount >= 2) {
        // Newest frame first in the file: the pass runs from the end of the
        // file to its start, kept line M (the last, unterminated one
        // included) down to kept line 1.
        const char* const textStart = text.data();
        PieceBefore current = PieceEndingAt(textStart, textStart + text.size());
        std::size_t k = keptLines;
        bool stopped = false;
        while (current.lineFeed != nullptr) { // pieces P - 1 down to 1
            const PieceBefore previous = PieceEndingAt(textStart, current.lineFeed);
            if (previous.lineFeed == nullptr || !SameText(current.piece, previous.piece)) {
                if (k % kProgressStep == 0) {
                    events.Progress(static_cast<std::int64_t>(k));
                    events.RunPendingEvents();
                    if (events.StopRequested()) {
                        stopped = true;
                        break;
                    }
                }
                DecodeLine(state, current.piece, dropped);
                --k;
            }
            current = previous;
        }
        // The first line is a frame too (exports carry no header), unless it
        // only repeats kept line 1 (piece 1).
        if (!stopped && !SameText(piece0, piece1)) DecodeLine(state, piece0, dropped);
    } else if (pieceCount == 1) {
        DecodeLine(state, piece0, dropped);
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
        if (!SameText(pieces[i], kept.back())) kept.push_back(pieces[i]);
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
