// The hex-dump log's lines: a frame's bytes as "HH " groups after its time text.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string_view>

namespace zelvora {

// Characters of a hex-dump log line: the time text, ": ", the frame's dump
// ("HH " per byte, upper-case digits, trailing space included), CR LF.
constexpr std::size_t HexDumpLineLength(std::size_t timeLength, std::size_t frameLength) {
    return timeLength + 2 + 3 * frameLength + 2;
}
// Room that WriteHexDumpLine needs for such a line (the dump's two scratch
// characters, see kernels::WriteSpacedHex).
constexpr std::size_t HexDumpLineRoom(std::size_t timeLength, std::size_t frameLength) {
    return HexDumpLineLength(timeLength, frameLength) + 2;
}

// Writes the hex-dump log line of a frame received at rxTime and returns its
// end; out needs HexDumpLineRoom characters.
char* WriteHexDumpLine(char* out, std::string_view rxTime, const std::uint8_t* frame, std::size_t length);

} // namespace zelvora
