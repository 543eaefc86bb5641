// KISS framing: the special bytes, the command-9 time stamp, escaping and
// unescaping. Every reader and writer of KISS bytes (the stream reader, the
// live log, the tests, the benchmarks, the fuzz reference) takes them from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zelvora {

inline constexpr std::uint8_t kFend = 0xC0;  // frame end (and start)
inline constexpr std::uint8_t kFesc = 0xDB;  // frame escape
inline constexpr std::uint8_t kTfend = 0xDC; // FESC TFEND stands for FEND
inline constexpr std::uint8_t kTfesc = 0xDD; // FESC TFESC stands for FESC

// The command byte of a frame whose data bytes are its reception time
// (big-endian milliseconds since 1970).
inline constexpr std::uint8_t kTimeStampCommand = 9;

// Appends the bytes with FEND written as FESC TFEND and FESC as FESC TFESC.
void AppendKissEscaped(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes);

// Appends a whole frame as a KISS writer sends it: FEND, the frame (command
// byte first) escaped, FEND.
void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame);

// Writes the frame's bytes with FESC TFEND turned into FEND and FESC TFESC
// into FESC. Any other FESC (followed by another byte, or the frame's last
// byte) stays as it is, and the byte after it is read as usual, so nothing of
// a damaged frame is lost. out needs room for size bytes; the result is never
// longer. Returns the number of bytes written.
std::size_t UnescapeKissFrame(const std::uint8_t* frame, std::size_t size, std::uint8_t* out);

} // namespace zelvora
