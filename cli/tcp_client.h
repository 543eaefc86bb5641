// The command-line decoder's socket side of a live run: a TCP connection
// made without blocking on anything but the given stop descriptor, and the
// self-pipe that turns SIGINT and SIGTERM into a readable descriptor.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "live/host_port.h"
#include "live/keep_alive.h"

namespace zelvora::cli {

// SIGINT and SIGTERM from construction on make Fd() readable instead of
// ending the program, so that the run can close its outputs first.
class StopSignals {
public:
    StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    ~StopSignals();

    int Fd() const { return readFd_; }
    bool Raised() const;

private:
    int readFd_ = -1;
    int writeFd_ = -1;
};

enum class ConnectOutcome { Connected, Failed, Stopped };

struct ConnectResult {
    ConnectOutcome outcome = ConnectOutcome::Failed;
    int fd = -1;         // the connected socket (Connected)
    std::string error;   // one line naming the address (Failed)
    std::string warning; // why the socket goes without keepalive probes (Connected)
};

// One address of the host, port included, as connect() takes it.
struct PeerAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
};

struct HostLookup {
    std::vector<PeerAddress> addresses; // in the order to try
    std::string error;                  // one line naming the host when none was found
};

// Finds the addresses of a host. It may block for long (a name server that
// does not answer); ConnectTcp runs it off the signal path.
using Resolver = std::function<HostLookup(const HostPort&)>;

// The system's resolver (getaddrinfo), for TCP to the given port.
HostLookup ResolveHost(const HostPort& address);

// Resolves the host and tries its addresses in turn until one connects;
// the connected socket probes a silent peer as keepAlive says. Gives up at
// once when stopFd becomes readable, also while the lookup still waits.
ConnectResult ConnectTcp(const HostPort& address, int stopFd, const Resolver& resolve = ResolveHost,
                         const KeepAlive& keepAlive = {});

// Waits the delay, or less when stopFd becomes readable first; true when it did.
bool WaitOrStop(std::chrono::milliseconds delay, int stopFd);

// "host:port", or "[host]:port" for an IPv6 address, as the user writes it.
std::string AddressText(const HostPort& address);

} // namespace zelvora::cli
