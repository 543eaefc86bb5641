// Undoing the KISS escapes of one frame (FESC TFEND and FESC TFESC pairs).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvora {

inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;

// Writes the frame's bytes with FESC TFEND turned into FEND and FESC TFESC
// into FESC. Any other FESC (followed by another byte, or the frame's last
// byte) stays as it is, and the byte after it is read as usual, so nothing of
// a damaged frame is lost. out needs room for size bytes; the result is never
// longer. Returns the number of bytes written.
std::size_t UnescapeKissFrame(const std::uint8_t* frame, std::size_t size, std::uint8_t* out);

// The first FEND or FESC in [from, end), or end when there is none: one pass
// finds where a frame ends and whether it holds an escape before that.
const std::uint8_t* FindFendOrFesc(const std::uint8_t* from, const std::uint8_t* end);

} // namespace zelvora
