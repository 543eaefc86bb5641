/*
 * Builds one hex-dump log line in a caller-sized buffer: the time text, a colon and a space, the
 * spaced hex bytes, then CR LF.
 */
#include "hex_text.h"

#include <cstring>

#include "kernels.h"

namespace zelvora {

char* WriteHexDumpLine(char* out, std::string_view rxTime, const std::uint8_t* frame, std::size_t length) {
    std::memcpy(out, rxTime.data(), rxTime.size());
    out += rxTime.size();
    *out++ = ':';
    *out++ = ' ';
    out = kernels::WriteSpacedHex(out, frame, length);
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

} // namespace zelvora
