/*
 * Builds a deterministic benchmark input in memory, one frame at a time, until the KISS log
 * reaches the requested size. Each frame gets random data bytes, and then possibly a signature
 * over its start. The clock moves forward, and the log gets a time stamp frame followed by the
 * data frame. The same time and bytes also become one SatNOGS text line. The lines are joined
 * newest first only after the loop ends.
 */
#include "bench_inputs.h"

#include "core/frame_kind.h"
#include "core/kiss_framing.h"
#include "core/time_text.h"

#include <array>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zelvora::bench {

namespace {

constexpr std::size_t kDataBytes = 81;

struct XorShift {
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    std::uint64_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

// "YYYY-MM-DD HH:MM:SS" of milliseconds since 1970, as SatNOGS writes it.
void FormatSatnogsTime(std::uint64_t millis, char* out) {
    // The shown form "YYYY-MM-DD HH:MM:SS" is 4+1+2+1+2+1+2+1+2+1+2 = 19 characters.
    const CalendarTime t = *EpochSecondsToDate(millis / 1000);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    // Copying only those 19 characters leaves out snprintf's terminating NUL, so the caller's
    // string keeps its own byte at index 19.
    std::memcpy(out, text, 19);
}

} // namespace

void AppendKissFrame(std::vector<std::uint8_t>& out, std::uint8_t command, const std::uint8_t* data,
                     std::size_t size) {
    out.push_back(kFend);
    AppendKissEscaped(out, {&command, 1});
    AppendKissEscaped(out, {data, size});
    out.push_back(kFend);
}

BenchInputs MakeBenchInputs(std::size_t kissBytes) {
    static const char* const kHex = "0123456789ABCDEF";
    BenchInputs inputs;
    inputs.kissLog.reserve(kissBytes + 256);
    XorShift random;
    std::uint64_t millis = 1595324462250ULL; // 21.07.2020 09:41:02.250
    std::vector<std::string> lines;

    while (inputs.kissLog.size() < kissBytes) {
        std::array<std::uint8_t, kDataBytes> frame{};
        // Each random draw fills 8 bytes, lowest byte first. With 81 bytes there are 11 draws, and
        // the last one (i = 80) uses a single byte.
        for (std::size_t i = 0; i < kDataBytes; i += 8) {
            const std::uint64_t bits = random.Next();
            for (std::size_t j = 0; j < 8 && i + j < kDataBytes; ++j) frame[i + j] = static_cast<std::uint8_t>(bits >> (8 * j));
        }
        // The frame count picks the kind: 0, 3, 6… get the STM32 signature, 1, 4, 7… the AVR
        // signature, and 2, 5, 8… stay random. The signature overwrites the frame's leading bytes.
        switch (inputs.frameCount % 3) {
        case 0: std::copy(kStmSignature.begin(), kStmSignature.end(), frame.begin()); break;
        case 1: std::copy(kAvrSignature.begin(), kAvrSignature.end(), frame.begin()); break;
        default: break;
        }
        // Each frame is 9000 to 10999 ms after the previous one, so the times strictly rise.
        millis += 9000 + random.Next() % 2000;

        std::array<std::uint8_t, 8> stamp{};
        // The stamp is written most significant byte first.
        for (int i = 0; i < 8; ++i) stamp[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(millis >> (56 - 8 * i));
        AppendKissFrame(inputs.kissLog, kTimeStampCommand, stamp.data(), stamp.size());
        AppendKissFrame(inputs.kissLog, 0, frame.data(), frame.size());

        // 19 time characters, a '|', 2 × 81 = 162 hex digits and CR LF: 184 bytes.
        std::string line(20 + 2 * kDataBytes + 2, '|');
        FormatSatnogsTime(millis, line.data());
        line[19] = '|';
        for (std::size_t i = 0; i < kDataBytes; ++i) {
            line[20 + 2 * i] = kHex[frame[i] >> 4];
            line[21 + 2 * i] = kHex[frame[i] & 15];
        }
        line[line.size() - 2] = '\r';
        line[line.size() - 1] = '\n';
        lines.push_back(std::move(line));
        ++inputs.frameCount;
    }

    std::size_t textSize = 0;
    for (const std::string& line : lines) textSize += line.size();
    inputs.satnogsText.reserve(textSize);
    // The lines are appended in reverse, so the SatNOGS text runs newest first while the KISS log
    // runs oldest first.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) inputs.satnogsText += *it;
    return inputs;
}

bool WriteInputFile(const char* path, const void* data, std::size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    // The file is closed even after a short write. A failing close also counts as failure.
    return std::fclose(file) == 0 && written;
}

} // namespace zelvora::bench
