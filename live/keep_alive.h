// TCP keepalive for the socket of a live session. A TNC that reboots or a
// network path that drops sends no reset: without probes the connection
// stays established forever and no reconnect ever happens. A source may stay
// silent for hours between passes, so silence alone is no fault: only a peer
// that no longer answers the probes ends the connection (the read then fails
// with ETIMEDOUT and the reconnect schedule takes over).
#pragma once

#include <chrono>
#include <string>

namespace zelvora {

struct KeepAlive {
    std::chrono::seconds idle{30};     // silence before the first probe
    std::chrono::seconds interval{10}; // between unanswered probes
    int probes = 3;                    // unanswered probes that end the connection

    // The longest a vanished peer goes unnoticed.
    std::chrono::seconds DetectionTime() const { return idle + interval * probes; }
};

// Turns keepalive on for the connected socket fd with these times. Returns
// an empty text, or why an option was refused (the connection still works,
// only without the probes).
std::string EnableKeepAlive(int fd, const KeepAlive& keepAlive = {});

} // namespace zelvora
