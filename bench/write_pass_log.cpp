// Writes a KISS log of STM32 frames received in passes over days, for
// looking at a long history in the window:  zelvora-pass-log RECORDS OUT
// Passes of 600 frames a second apart, one about every 97 minutes, and a
// day without passes every fourth day; battery voltages and temperatures
// swing slowly over the days and a little within a pass. Deterministic.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_inputs.h"
#include "core/frame_kind.h"
#include "core/kiss_framing.h"

namespace {

constexpr std::size_t kDataBytes = 81;
constexpr int kPassFrames = 600;
constexpr std::uint64_t kPassEvery = 97 * 60 * 1000; // ms
constexpr std::uint64_t kDay = 86'400'000;

// A big-endian 16-bit value at slot k (data byte k - 1) of the frame.
void PutS16(std::array<std::uint8_t, kDataBytes>& frame, int slot, double value) {
    const auto raw = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value)));
    frame[static_cast<std::size_t>(slot - 1)] = static_cast<std::uint8_t>(raw >> 8);
    frame[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(raw & 0xFF);
}

} // namespace

int main(int argc, char** argv) {
    const long records = argc == 3 ? std::atol(argv[1]) : 0;
    if (records <= 0) {
        std::fprintf(stderr, "usage: zelvora-pass-log RECORDS OUT\n");
        return 2;
    }
    std::vector<std::uint8_t> log;
    std::uint64_t passStart = 1595324462250ULL; // 21.07.2020 09:41:02.250
    for (long n = 0; n < records; ++n) {
        const long inPass = n % kPassFrames;
        if (n > 0 && inPass == 0) {
            passStart += kPassEvery;
            if ((passStart / kDay) % 4 == 3) passStart += kDay; // a quiet day
        }
        const std::uint64_t millis = passStart + static_cast<std::uint64_t>(inPass) * 1000;
        const double days = static_cast<double>(millis - 1595324462250ULL) / kDay;
        const double inPassShare = static_cast<double>(inPass) / kPassFrames;

        std::array<std::uint8_t, kDataBytes> frame{};
        std::copy(zelvora::kStmSignature.begin(), zelvora::kStmSignature.end(), frame.begin());
        PutS16(frame, 28, 10 * (120 + 30 * std::sin(days * 1.3) + 25 * inPassShare));     // 3v3 Current, mA
        PutS16(frame, 34, 2000 * (7.6 + 0.35 * std::sin(days * 0.9) - 0.15 * inPassShare)); // Battery Volt TX, V
        PutS16(frame, 38, 2000 * (7.5 + 0.3 * std::cos(days * 0.7)));                         // Battery Volt RX, V

        std::array<std::uint8_t, 8> stamp{};
        for (int i = 0; i < 8; ++i) stamp[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(millis >> (56 - 8 * i));
        zelvora::bench::AppendKissFrame(log, zelvora::kTimeStampCommand, stamp.data(), stamp.size());
        zelvora::bench::AppendKissFrame(log, 0, frame.data(), frame.size());
    }
    if (!zelvora::bench::WriteInputFile(argv[2], log.data(), log.size())) {
        std::perror("zelvora-pass-log");
        return 1;
    }
    return 0;
}
