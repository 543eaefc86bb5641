// Small builders of KISS and SatNOGS inputs for the reliability tests.
#pragma once

#include <cstdint>
#include <string>

namespace zelvora::testing {

// An 81-data-byte STM32 or AVR frame body (command byte excluded) with the
// signature at its start and `fill` in every other byte.
std::string StmBody(std::uint8_t fill = 0x11);
std::string AvrBody(std::uint8_t fill = 0x22);

// A KISS frame: FEND, command byte, escaped data, FEND.
std::string KissFrame(std::uint8_t command, const std::string& data);
// A command-9 time-stamp frame of `bytes` big-endian data bytes.
std::string KissTimeStamp(std::uint64_t millis, int bytes = 8);

// A SatNOGS line "time|HEX" without line end.
std::string SatnogsLine(const std::string& time, const std::string& body);

} // namespace zelvora::testing
