// The address of a KISS TCP source as the user writes it: HOST:PORT, an IPv6
// literal in brackets ([::1]:8100).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

struct HostPort {
    std::string host; // without brackets
    int port = 0;     // 1..65535
};

struct HostPortParse {
    std::optional<HostPort> address;
    std::string error; // one line for the user when there is no address
};

// Parses "HOST:PORT" and "[IPV6]:PORT".
HostPortParse ParseHostPort(std::string_view text);

// A port written as decimal digits, 1..65535; nullopt for anything else.
std::optional<int> ParsePort(std::string_view text);

} // namespace zelvora
