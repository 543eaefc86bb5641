#include "frame_bytes.h"

namespace zelvora::testing {
namespace {

std::string Body(const std::string& signature, std::uint8_t fill) {
    std::string body = signature;
    body.resize(81, static_cast<char>(fill));
    return body;
}

} // namespace

std::string StmBody(std::uint8_t fill) {
    return Body(std::string("\x55\x55\x55\x55\x55\x55\x00\x00\x08\x77\x80\x00\x00\x63", 14), fill);
}

std::string AvrBody(std::uint8_t fill) { return Body(std::string("\x55\x55\x55\x55\x55\x55\x00\x26", 8), fill); }

std::string KissFrame(std::uint8_t command, const std::string& data) {
    std::string frame = "\xC0";
    frame += static_cast<char>(command);
    for (char c : data) {
        if (c == '\xC0') frame += "\xDB\xDC";
        else if (c == '\xDB') frame += "\xDB\xDD";
        else frame += c;
    }
    return frame + "\xC0";
}

std::string KissTimeStamp(std::uint64_t millis, int bytes) {
    std::string data(static_cast<std::size_t>(bytes), '\0');
    for (int i = bytes - 1; i >= 0 && millis != 0; --i, millis >>= 8) data[static_cast<std::size_t>(i)] = static_cast<char>(millis & 0xFF);
    return KissFrame(9, data);
}

std::string SatnogsLine(const std::string& time, const std::string& body) {
    static const char* digits = "0123456789ABCDEF";
    std::string line = time + "|";
    for (unsigned char c : body) {
        line += digits[c >> 4];
        line += digits[c & 15];
    }
    return line;
}

} // namespace zelvora::testing
