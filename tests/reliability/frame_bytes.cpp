/*
 * Builds raw test inputs. A body starts with the signature SignatureOf gives for its kind and is
 * padded with a fill byte to 81 bytes. KissFrame puts the command byte before the data and hands
 * the whole to AppendKissFrame, and KissTimeStamp uses it with kTimeStampCommand. SatnogsLine
 * writes the time, a bar and the body as uppercase hex.
 */
#include "frame_bytes.h"

#include "core/frame_kind.h"
#include "core/kiss_framing.h"

#include <vector>

namespace zelvora::testing {
namespace {

std::string Body(FrameKind kind, std::uint8_t fill) {
    const auto signature = SignatureOf(kind);
    std::string body(signature.begin(), signature.end());
    // The resize only adds fill after the signature, so the signature bytes stay at the start.
    body.resize(81, static_cast<char>(fill));
    return body;
}

} // namespace

std::string StmBody(std::uint8_t fill) { return Body(FrameKind::Stm, fill); }

std::string AvrBody(std::uint8_t fill) { return Body(FrameKind::Avr, fill); }

std::string KissFrame(std::uint8_t command, const std::string& data) {
    std::vector<std::uint8_t> frame{command};
    frame.insert(frame.end(), data.begin(), data.end());
    std::vector<std::uint8_t> bytes;
    AppendKissFrame(bytes, frame);
    return std::string(bytes.begin(), bytes.end());
}

std::string KissTimeStamp(std::uint64_t millis, int bytes) {
    std::string data(static_cast<std::size_t>(bytes), '\0');
    // Fills from the last byte backwards, one byte per 8-bit shift, and stops once millis is 0.
    // For example, 0x0105 with 8 bytes gives six zeros, then 01 05. With bytes 0, nothing is
    // written.
    for (int i = bytes - 1; i >= 0 && millis != 0; --i, millis >>= 8) data[static_cast<std::size_t>(i)] = static_cast<char>(millis & 0xFF);
    return KissFrame(kTimeStampCommand, data);
}

std::string SatnogsLine(const std::string& time, const std::string& body) {
    static const char* digits = "0123456789ABCDEF";
    std::string line = time + "|";
    for (unsigned char c : body) {
        // The high nibble comes first, so a byte 0xC0 becomes "C0".
        line += digits[c >> 4];
        line += digits[c & 15];
    }
    return line;
}

} // namespace zelvora::testing
