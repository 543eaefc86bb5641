// Large inputs for the reader benchmark, generated in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelvora::bench {

struct BenchInputs {
    std::vector<std::uint8_t> kissLog; // command-9 time stamp, then an 81-data-byte frame, both escaped
    std::string satnogsText;           // the same frames, newest first, CR LF lines
    std::size_t frameCount = 0;
};

// Frames until the KISS log reaches kissBytes; a third carry the STM32
// signature, a third the AVR signature, the rest neither. Deterministic.
BenchInputs MakeBenchInputs(std::size_t kissBytes);

// Appends a KISS frame: FEND, the command byte, the escaped data, FEND.
void AppendKissFrame(std::vector<std::uint8_t>& out, std::uint8_t command, const std::uint8_t* data, std::size_t size);

// Writes a generated input to path; false when it could not be written whole.
bool WriteInputFile(const char* path, const void* data, std::size_t size);

} // namespace zelvora::bench
