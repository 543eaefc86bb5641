// Hexadecimal texts of bytes, from a table.
#pragma once

#include <cstdint>
#include <string>

namespace zelvora {

// A byte as two upper-case hex digits ("0A", "FF").
std::string HexByte(std::uint8_t value);

// Appends "HH " for every byte (the frame hex dump, trailing space included).
void AppendHexDump(std::string& out, const std::uint8_t* bytes, std::size_t count);

// Writes the same 3 * count characters at out and returns the end. out must
// have room for two scratch characters more (groups are copied several at a time).
char* WriteHexDump(char* out, const std::uint8_t* bytes, std::size_t count);

} // namespace zelvora
