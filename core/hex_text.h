// Hexadecimal texts of bytes, from a table.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string_view>

namespace zelvora {

// Writes "HH " (upper-case digits) for every byte, 3 * count characters at
// out (the frame hex dump, trailing space included), and returns the end.
// out must have room for two scratch characters more (groups are copied
// several at a time).
char* WriteHexDump(char* out, const std::uint8_t* bytes, std::size_t count);

// Characters of a hex-dump log line: the time text, ": ", the frame's dump, CR LF.
constexpr std::size_t HexDumpLineLength(std::size_t timeLength, std::size_t frameLength) {
    return timeLength + 2 + 3 * frameLength + 2;
}
// Room that WriteHexDumpLine needs for such a line (the dump's scratch characters).
constexpr std::size_t HexDumpLineRoom(std::size_t timeLength, std::size_t frameLength) {
    return HexDumpLineLength(timeLength, frameLength) + 2;
}

// Writes the hex-dump log line of a frame received at rxTime and returns its
// end; out needs HexDumpLineRoom characters.
char* WriteHexDumpLine(char* out, std::string_view rxTime, const std::uint8_t* frame, std::size_t length);

} // namespace zelvora
