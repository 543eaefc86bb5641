/*
 * Splits an address text into host and port: a text opening with '[' is read as a bracketed IPv6
 * literal, any other is split at its last colon, and the port text goes to ParsePort; every
 * refusal returns no address and a one-line message.
 */
#include "live/host_port.h"

namespace zelvora {

std::optional<int> ParsePort(std::string_view text) {
    // The five-digit cap keeps the sum within int: "99999" is summed, then refused by the range
    // check below, and leading zeros pass ("00080" gives 80).
    if (text.empty() || text.size() > 5) return std::nullopt;
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

HostPortParse ParseHostPort(std::string_view text) {
    std::string_view host;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        // "[::1]:8100" finds ']' at 4, needs ':' at 5 and gives host "::1" and port "8100";
        // "[::1]" alone stops here.
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return {std::nullopt, "expected [ADDRESS]:PORT, got \"" + std::string(text) + "\""};
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos)
            return {std::nullopt, "expected HOST:PORT, got \"" + std::string(text) + "\""};
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        // A bare IPv6 address has colons of its own: it needs its brackets.
        if (host.find(':') != std::string_view::npos)
            return {std::nullopt, "an IPv6 address goes in brackets: [" + std::string(host) + "]:" + std::string(port)};
    }
    // ":80" and "[]:80" both end here.
    if (host.empty()) return {std::nullopt, "no host before the port in \"" + std::string(text) + "\""};
    const std::optional<int> number = ParsePort(port);
    if (!number) return {std::nullopt, "port out of range (1..65535): \"" + std::string(port) + "\""};
    return {HostPort{std::string(host), *number}, {}};
}

} // namespace zelvora
