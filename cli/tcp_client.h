// The command-line decoder's socket side of a live run: a TCP connection
// made without blocking on anything but the given stop descriptor, and the
// self-pipe that turns SIGINT and SIGTERM into a readable descriptor.
#pragma once

#include <chrono>
#include <string>

#include "live/host_port.h"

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
    int fd = -1;       // the connected socket (Connected)
    std::string error; // one line naming the address (Failed)
};

// Resolves the host and tries its addresses in turn. Gives up at once when
// stopFd becomes readable.
ConnectResult ConnectTcp(const HostPort& address, int stopFd);

// Waits the delay, or less when stopFd becomes readable first; true when it did.
bool WaitOrStop(std::chrono::milliseconds delay, int stopFd);

// "host:port", or "[host]:port" for an IPv6 address, as the user writes it.
std::string AddressText(const HostPort& address);

} // namespace zelvora::cli
