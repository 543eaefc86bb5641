// The live run's connect function against servers on loopback: every
// address of a host is tried, a stop signal is heard while a lookup hangs,
// and the socket notices a peer that vanished without a word.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/tcp_client.h"
#include "tests/support/kiss_tcp_server.h"
#include "tests/support/net_namespace.h"

namespace zelvora::testing {
namespace {

using namespace std::chrono_literals;
using cli::ConnectOutcome;
using cli::ConnectResult;
using cli::ConnectTcp;
using cli::HostLookup;
using cli::PeerAddress;

// A bound on every wait, so that a fault ends the test instead of hanging it.
constexpr auto kWait = 30s;

PeerAddress Loopback4(int port) {
    PeerAddress peer;
    auto* in4 = reinterpret_cast<sockaddr_in*>(&peer.address);
    in4->sin_family = AF_INET;
    in4->sin_port = htons(static_cast<std::uint16_t>(port));
    in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    peer.length = sizeof *in4;
    return peer;
}

int PeerPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

int IntOption(int fd, int level, int name) {
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

// A pipe standing for the run's stop signals.
struct StopPipe {
    int fds[2] = {-1, -1};
    StopPipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~StopPipe() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int Fd() const { return fds[0]; }
    void Raise() const { EXPECT_EQ(::write(fds[1], "s", 1), 1); }
};

struct AddressListCase {
    const char* what;
    std::vector<const char*> ports; // "refusing" or "listening", in the order the lookup gives them
    ConnectOutcome outcome;
    const char* error; // the message when it fails
};
void PrintTo(const AddressListCase& c, std::ostream* os) { *os << c.what; }

class ConnectTcpAddresses : public ::testing::TestWithParam<AddressListCase> {};

// A host has several addresses (IPv6 and IPv4, or several of either): each
// is tried in the lookup's order until one connects.
TEST_P(ConnectTcpAddresses, TriesEachAddressInTurn) {
    const AddressListCase& c = GetParam();
    KissTcpServer refusing("127.0.0.1", false); // bound, not listening: connections are refused
    KissTcpServer listening("127.0.0.1");
    ASSERT_TRUE(refusing.Ok() && listening.Ok());
    HostLookup lookup;
    for (const std::string port : c.ports)
        lookup.addresses.push_back(Loopback4(port == "refusing" ? refusing.Port() : listening.Port()));
    StopPipe stop;
    const ConnectResult result =
        ConnectTcp({"two.example", 8100}, stop.Fd(), [&](const HostPort&) { return lookup; });
    EXPECT_EQ(result.outcome, c.outcome) << result.error;
    if (c.outcome == ConnectOutcome::Connected) {
        EXPECT_EQ(PeerPort(result.fd), listening.Port());
        ::close(result.fd);
    } else {
        EXPECT_EQ(result.error, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectTcpAddresses,
    ::testing::Values(AddressListCase{"first_refuses_second_listens", {"refusing", "listening"}, ConnectOutcome::Connected, ""},
                      AddressListCase{"first_listens", {"listening", "refusing"}, ConnectOutcome::Connected, ""},
                      AddressListCase{"every_address_refuses", {"refusing", "refusing"}, ConnectOutcome::Failed,
                                      "cannot connect to two.example:8100: Connection refused"},
                      AddressListCase{"no_address", {}, ConnectOutcome::Failed, "cannot find host two.example"}),
    [](const ::testing::TestParamInfo<AddressListCase>& info) { return std::string(info.param.what); });

// A lookup that never answers (a name server gone quiet) does not hold a
// stop signal up: the run ends at once, the lookup is left to finish alone.
TEST(ConnectTcp, StopSignalEndsAHangingLookup) {
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
    };
    const auto gate = std::make_shared<Gate>(); // outlives the test in the lookup's thread
    const auto hangingLookup = [gate](const HostPort& address) {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->entered = true;
        gate->changed.notify_all();
        const bool released = gate->changed.wait_for(lock, kWait, [&] { return gate->released; });
        return HostLookup{{}, released ? "released" : "cannot find host " + address.host + ": the lookup hung"};
    };
    StopPipe stop;
    std::thread signal([&] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->changed.wait_for(lock, kWait, [&] { return gate->entered; });
        stop.Raise();
    });
    const ConnectResult result = ConnectTcp({"slow.example", 8100}, stop.Fd(), hangingLookup);
    {
        const std::lock_guard<std::mutex> lock(gate->mutex);
        gate->released = true;
        gate->changed.notify_all();
    }
    signal.join();
    EXPECT_EQ(result.outcome, ConnectOutcome::Stopped) << result.error;
}

// The system's lookup still serves a name and an address.
TEST(ConnectTcp, SystemLookupFindsLoopbackAndRefusesUnknownHosts) {
    KissTcpServer listening("127.0.0.1");
    ASSERT_TRUE(listening.Ok());
    StopPipe stop;
    const ConnectResult connected = ConnectTcp({"127.0.0.1", listening.Port()}, stop.Fd());
    ASSERT_EQ(connected.outcome, ConnectOutcome::Connected) << connected.error;
    ::close(connected.fd);
    const ConnectResult unknown = ConnectTcp({"no-such-host.invalid", 8100}, stop.Fd());
    EXPECT_EQ(unknown.outcome, ConnectOutcome::Failed);
    EXPECT_EQ(unknown.error.rfind("cannot find host no-such-host.invalid: ", 0), 0u) << unknown.error;
}

// The connected socket probes a silent peer: a TNC that reboots sends no
// reset, and without probes the connection would stay open forever. After
// 30 s of silence a probe every 10 s, three unanswered end it: a vanished
// peer is noticed within a minute.
TEST(ConnectTcp, SocketProbesASilentPeer) {
    KissTcpServer listening("127.0.0.1");
    ASSERT_TRUE(listening.Ok());
    StopPipe stop;
    const ConnectResult result = ConnectTcp({"127.0.0.1", listening.Port()}, stop.Fd());
    ASSERT_EQ(result.outcome, ConnectOutcome::Connected) << result.error;
    EXPECT_EQ(result.warning, "");
    EXPECT_EQ(IntOption(result.fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(IntOption(result.fd, IPPROTO_TCP, TCP_KEEPIDLE), 30);
    EXPECT_EQ(IntOption(result.fd, IPPROTO_TCP, TCP_KEEPINTVL), 10);
    EXPECT_EQ(IntOption(result.fd, IPPROTO_TCP, TCP_KEEPCNT), 3);
    ::close(result.fd);
}

// A peer whose packets no longer arrive (dropped in a network of the
// test's own) ends the connection with a read error once the probes go
// unanswered; probe times of a second keep the test short.
TEST(ConnectTcp, VanishedPeerEndsTheConnection) {
    RunInNetworkNamespace([]() -> std::string {
        KissTcpServer server("127.0.0.1");
        EXPECT_TRUE(server.Ok());
        if (!server.Ok()) return {};
        StopPipe stop;
        const ConnectResult result =
            ConnectTcp({"127.0.0.1", server.Port()}, stop.Fd(), cli::ResolveHost, KeepAlive{1s, 1s, 2});
        EXPECT_EQ(result.outcome, ConnectOutcome::Connected) << result.error;
        if (result.outcome != ConnectOutcome::Connected || !server.Accept(kWait)) return {};
        const std::uint8_t frame[] = {0xC0, 0x00, 0x42, 0xC0};
        EXPECT_TRUE(server.Send(std::begin(frame), std::end(frame), [] { return 4; }));
        std::uint8_t got[16];
        EXPECT_EQ(::read(result.fd, got, sizeof got), 4);

        if (std::string missing = DropTcpTo(server.Port()); !missing.empty()) return missing;
        pollfd fd{result.fd, POLLIN, 0};
        EXPECT_EQ(::poll(&fd, 1, static_cast<int>(std::chrono::milliseconds(kWait).count())), 1)
            << "the vanished peer went unnoticed";
        errno = 0;
        EXPECT_EQ(::read(result.fd, got, sizeof got), -1);
        EXPECT_EQ(errno, ETIMEDOUT) << std::strerror(errno);
        ::close(result.fd);
        return {};
    });
}

} // namespace
} // namespace zelvora::testing
