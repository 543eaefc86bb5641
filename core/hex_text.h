// Hexadecimal texts of bytes, from a table.
#pragma once

#include <cstdint>
#include <cstddef>

namespace zelvora {

// Writes "HH " (upper-case digits) for every byte, 3 * count characters at
// out (the frame hex dump, trailing space included), and returns the end.
// out must have room for two scratch characters more (groups are copied
// several at a time).
char* WriteHexDump(char* out, const std::uint8_t* bytes, std::size_t count);

} // namespace zelvora
