/*
 * Plain readers of KISS bytes and SatNOGS text, plus a time formatter, that the fuzz targets
 * compare with the fast readers. Both readers place frame bytes in the state's frame buffer, set
 * the reception time text, decode a kind when its signature is found, and tally a FileCounter
 * whose Report comes just before BusyEnds and FileDone.
 */
#include "fuzz/reference_readers.h"

#include <cstdio>

#include "core/decoders.h"
#include "core/frame_kind.h"
#include "core/kiss_stream_reader.h"

namespace zelvora::fuzz {
namespace {

// KISS framing bytes: FEND bounds a frame, and FESC followed by TFEND or TFESC stands for FEND or
// FESC.
constexpr std::uint8_t kFend = 0xC0, kFesc = 0xDB, kTfend = 0xDC, kTfesc = 0xDD;

// Upper-case digit pair for a byte value below 256: 192 gives "C0".
std::string Hex2(unsigned v) {
    const char* digits = "0123456789ABCDEF";
    return {digits[v >> 4], digits[v & 15]};
}

bool IsLeap(std::uint64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::string Two(std::uint64_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02u", static_cast<unsigned>(v));
    return b;
}

// The signature as text: "HH" per byte, with `separator` after each byte.
std::string SignatureText(FrameKind kind, const std::string& separator) {
    std::string text;
    // With " " a two-byte signature reads "HH HH ", matching the hex dump's spacing; with "" it
    // matches SatNOGS payload digits.
    for (std::uint8_t b : SignatureOf(kind)) text += Hex2(b) + separator;
    return text;
}

// Counts dropped frames and frames per file, as the fast readers report them.
struct FileCounter {
    std::int64_t stm = 0, avr = 0;
    std::int64_t seen = 0, withTelemetry = 0;
    std::int64_t cutOff = 0;
    void Report(ReaderEvents& events) const {
        if (cutOff != 0) events.FramesCutOff(cutOff);
        if (stm != 0 || avr != 0) events.FramesDropped(stm, avr);
        events.FramesCounted(seen, withTelemetry);
    }
};

void Decode(TelemetryState& state, bool stm, bool avr, FileCounter& counts) {
    // A frame with a signature counts as telemetry even when decoding then drops it; a false
    // decode counts as one dropped frame of that kind.
    if (stm || avr) ++counts.withTelemetry;
    if (stm && !DecodeStmFrame(state)) ++counts.stm;
    if (avr && !DecodeAvrFrame(state)) ++counts.avr;
}

} // namespace

// Reads the bytes as a big-endian millisecond count from 1970 UTC; leading zero bytes are skipped,
// so longer inputs work while at most 8 significant bytes remain.
std::string ReferenceTimeText(const std::vector<std::uint8_t>& bytes) {
    std::size_t first = 0;
    while (first < bytes.size() && bytes[first] == 0) ++first;
    if (bytes.size() - first > 8) return "--.--.---- --:--:--.---";
    std::uint64_t millis = 0;
    for (std::size_t i = first; i < bytes.size(); ++i) millis = millis * 256 + bytes[i];
    if (millis > 253402300799999ULL) return "--.--.---- --:--:--.---";

    // For example, 86400000 ms gives 1 day and second 0 of that day, which is printed as
    // 02.01.1970 00:00:00.000.
    std::uint64_t seconds = millis / 1000;
    std::uint64_t days = seconds / 86400;
    const std::uint64_t secondOfDay = seconds % 86400;
    // Whole years are taken off the day count, 366 days for a leap year.
    std::uint64_t year = 1970;
    while (days >= (IsLeap(year) ? 366u : 365u)) days -= IsLeap(year++) ? 366 : 365;
    const int monthDays[12] = {31, IsLeap(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    while (days >= static_cast<std::uint64_t>(monthDays[month])) days -= monthDays[month++];

    char text[32];
    std::snprintf(text, sizeof text, "%s.%s.%04u %s:%s:%s.%03u", Two(days + 1).c_str(), Two(month + 1).c_str(),
                  static_cast<unsigned>(year), Two(secondOfDay / 3600).c_str(), Two(secondOfDay / 60 % 60).c_str(),
                  Two(secondOfDay % 60).c_str(), static_cast<unsigned>(millis % 1000));
    return text;
}

void ReferenceReadKiss(TelemetryState& state, const std::vector<std::uint8_t>& file, ReaderEvents& events) {
    events.BusyBegins();
    // An empty vector is 0 ms, so the time text starts at 01.01.1970 00:00:00.000.
    state.SetRxTimeText(ReferenceTimeText({}));
    FileCounter counts;

    auto handleFrame = [&](const std::vector<std::uint8_t>& raw) {
        std::vector<std::uint8_t> frame;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == kFesc && i + 1 < raw.size() && raw[i + 1] == kTfend) {
                frame.push_back(kFend);
                ++i;
            } else if (raw[i] == kFesc && i + 1 < raw.size() && raw[i + 1] == kTfesc) {
                frame.push_back(kFesc);
                ++i;
            } else {
                frame.push_back(raw[i]);
            }
        }
        std::string hex;
        for (std::uint8_t b : frame) hex += Hex2(b) + " ";
        // Slot k takes frame byte k, so byte 0 is never placed and bytes after 512 are ignored.
        for (std::size_t k = 1; k < frame.size() && k <= 512; ++k) state.Frame().Place(static_cast<int>(k), frame[k]);
        // A frame whose first byte is 9 sets the time from the bytes after it.
        if (frame.size() >= 2 && frame[0] == 9)
            state.SetRxTimeText(ReferenceTimeText(std::vector<std::uint8_t>(frame.begin() + 1, frame.end())));
        // Time stamps are no frames, unless one carries a signature.
        bool counted = !frame.empty() && frame[0] != 9;
        // Only 82-byte frames get a hex line and a signature search; searching the "HH " text
        // matches signatures on byte boundaries only.
        if (frame.size() == 82) {
            events.HexDumpLine(state.RxTime() + ": " + hex + "\r\n");
            const bool stm = hex.find(SignatureText(FrameKind::Stm, " ")) != std::string::npos;
            const bool avr = hex.find(SignatureText(FrameKind::Avr, " ")) != std::string::npos;
            counted = counted || stm || avr;
            Decode(state, stm, avr, counts);
        }
        if (counted) ++counts.seen;
    };

    // A frame needs its own opening FEND: in C0 a C0 b C0, the second C0 ends frame a, b starts a
    // skip, and the last C0 only returns to Looking.
    enum { Looking, InFrame, Skipping } mode = Looking;
    std::vector<std::uint8_t> raw;
    for (std::uint8_t b : file) {
        if (mode == Looking) {
            if (b == kFend) {
                raw.clear();
                mode = InFrame;
            } else {
                mode = Skipping;
            }
        } else if (mode == InFrame) {
            if (b == kFend) {
                handleFrame(raw);
                mode = Looking;
            } else if (raw.size() == KissStreamReader::kMaxFrameBytes) {
                // Too long: the frame so far is handled, the rest skipped.
                handleFrame(raw);
                ++counts.cutOff;
                mode = Skipping;
            } else {
                raw.push_back(b);
            }
        } else if (b == kFend) {
            mode = Looking;
        }
    }
    // Input that ends inside a frame handles that frame as if it were closed.
    if (mode == InFrame) handleFrame(raw);

    counts.Report(events);
    events.BusyEnds();
    events.FileDone();
}

void ReferenceReadSatnogs(TelemetryState& state, const std::string& text, ReaderEvents& events) {
    events.BusyBegins();
    std::vector<std::string> pieces;
    // Splitting is on LF only, so a CR stays at the end of its piece, and a final LF leaves an
    // empty last piece.
    if (!text.empty()) {
        std::string piece;
        for (char c : text) {
            if (c == '\n') {
                pieces.push_back(piece);
                piece.clear();
            } else {
                piece += c;
            }
        }
        pieces.push_back(piece);
    }
    const long long p = static_cast<long long>(pieces.size());
    events.SummaryLine("records from SatNOGS: " + std::to_string(p - 1) + "\r\n");

    // Index 0 is a placeholder so kept[k] is line k; only neighbouring duplicates go: a, a, b, a
    // keeps a, b, a.
    std::vector<std::string> kept{""}; // kept lines numbered from 1
    const bool haveKept = pieces.size() >= 2;
    if (haveKept) {
        kept.push_back(pieces[1]);
        for (std::size_t i = 2; i < pieces.size(); ++i) {
            if (pieces[i] != kept.back()) kept.push_back(pieces[i]);
            // Progress comes for every piece from 2 on, duplicate or not.
            events.Progress(static_cast<std::int64_t>(i));
        }
    }
    const long long m = static_cast<long long>(kept.size()) - 1;
    events.SummaryLine("after removing duplicates: " + std::to_string(haveKept ? m : p - 1) + "\r\n");

    FileCounter counts;
    auto decodeLine = [&](const std::string& line) {
        // Characters 0..18 are the time text; the payload starts at 20, and character 19 is passed
        // over unchecked.
        state.SetRxTimeText(line.substr(0, 19));
        const std::string payload = line.size() > 20 ? line.substr(20) : "";
        std::string digits = payload;
        if (!digits.empty() && digits.back() == '\r') digits.pop_back();
        auto hexValue = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        // Digit pair i fills slot i + 1; a pair with a non-hex digit leaves its slot as it was,
        // and a lone last digit is placed alone: "1A3" gives 0x1A and 3.
        for (std::size_t i = 0; 2 * i < digits.size() && i < 512; ++i) {
            const int high = hexValue(digits[2 * i]);
            if (2 * i + 1 < digits.size()) {
                const int low = hexValue(digits[2 * i + 1]);
                if (high >= 0 && low >= 0) state.Frame().Place(static_cast<int>(i + 1), static_cast<std::uint8_t>(high * 16 + low));
            } else if (high >= 0) {
                state.Frame().Place(static_cast<int>(i + 1), static_cast<std::uint8_t>(high));
            }
        }
        if (!payload.empty() && payload != "\r") ++counts.seen;
        // Signatures are looked for in the payload as written, so the case of its digits must
        // match the upper-case signature text.
        Decode(state, payload.find(SignatureText(FrameKind::Stm, "")) != std::string::npos,
               payload.find(SignatureText(FrameKind::Avr, "")) != std::string::npos, counts);
    };

    if (haveKept) {
        // Kept lines decode from last to first; with 250 kept lines, progress and pending events
        // come at 200 and 100.
        for (long long k = m; k >= 1; --k) {
            if (k % 100 == 0) {
                events.Progress(k);
                events.RunPendingEvents();
            }
            decodeLine(kept[static_cast<std::size_t>(k)]);
        }
        // Piece 0 is decoded last unless it equals the first kept line.
        if (pieces[0] != kept[1]) decodeLine(pieces[0]);
    } else if (pieces.size() == 1) {
        decodeLine(pieces[0]);
    }

    counts.Report(events);
    events.BusyEnds();
    events.FileDone();
}

} // namespace zelvora::fuzz
