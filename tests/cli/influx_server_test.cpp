// zelvora-decode --influx-url against a real InfluxDB 1.x (Debian's influxd,
// started here on loopback ports with a folder of its own), and against small
// servers of the test's own that fail once or refuse the database.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/http_test_server.h"
#include "tests/support/kiss_bytes.h"
#include "tests/support/run_decoder.h"

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;

// A port on 127.0.0.1 that nothing listens on now.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

std::string Which(const std::string& program) {
    for (const char* folder : {"/usr/bin", "/usr/local/bin", "/usr/sbin"})
        if (fs::exists(fs::path(folder) / program)) return (fs::path(folder) / program).string();
    return {};
}

// influxd on loopback ports, its meta, data and WAL in a folder of its own,
// reporting off and no other listener; stopped (SIGTERM, then SIGKILL after
// 20 s) and its folder removed when the object goes, a failed test included.
class LocalInfluxd {
public:
    explicit LocalInfluxd(const std::string& influxd) {
        httpPort_ = FreePort();
        const int rpcPort = FreePort();
        const std::string dir = folder_.path().string();
        WriteFileBytes(folder_ / "influxdb.conf",
                       "reporting-disabled = true\n"
                       "bind-address = \"127.0.0.1:" + std::to_string(rpcPort) + "\"\n"
                       "[meta]\n  dir = \"" + dir + "/meta\"\n"
                       "[data]\n  dir = \"" + dir + "/data\"\n  wal-dir = \"" + dir + "/wal\"\n"
                       "  query-log-enabled = false\n"
                       "[monitor]\n  store-enabled = false\n"
                       "[subscriber]\n  enabled = false\n"
                       "[continuous_queries]\n  enabled = false\n"
                       "[http]\n  enabled = true\n  bind-address = \"127.0.0.1:" + std::to_string(httpPort_) + "\"\n"
                       "  log-enabled = false\n");
        const std::string config = folder_ / "influxdb.conf";
        const std::string log = folder_ / "influxd.log";
        pid_ = ::fork();
        if (pid_ == 0) {
            std::freopen(log.c_str(), "w", stdout);
            std::freopen(log.c_str(), "a", stderr);
            ::execl(influxd.c_str(), influxd.c_str(), "-config", config.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~LocalInfluxd() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    LocalInfluxd(const LocalInfluxd&) = delete;
    LocalInfluxd& operator=(const LocalInfluxd&) = delete;

    // Waits (at most 30 s) until /ping answers 204.
    bool WaitReady() {
        if (pid_ <= 0 || httpPort_ <= 0) return false;
        httplib::Client client("127.0.0.1", httpPort_);
        client.set_connection_timeout(std::chrono::seconds(1));
        for (int i = 0; i < 300; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            if (const auto answer = client.Get("/ping"); answer && answer->status == 204) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    int Port() const { return httpPort_; }
    std::string Log() const { return ReadFileBytes(folder_ / "influxd.log"); }

private:
    TempDir folder_;
    int httpPort_ = -1;
    pid_t pid_ = -1;
};

// The influx client's answer (CSV form) to one statement.
std::string Influx(const std::string& influx, int port, const std::string& statement) {
    const std::string command = influx + " -host 127.0.0.1 -port " + std::to_string(port) +
                                " -database zelvora -format csv -execute \"" + statement + "\" 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

std::size_t LineCount(const std::string& text) {
    std::size_t lines = 0;
    for (const char c : text) lines += c == '\n';
    return lines;
}

TEST(InfluxServer, TheSamplesLandInARealInfluxDb) {
    const std::string influxd = Which("influxd");
    const std::string influx = Which("influx");
    // ./scripts/deps installs both; a machine without them cannot run this.
    if (influxd.empty() || influx.empty()) GTEST_SKIP() << "influxd or influx is not installed (./scripts/deps)";
    LocalInfluxd server(influxd);
    ASSERT_TRUE(server.WaitReady()) << "influxd did not start:\n" << server.Log();
    ASSERT_EQ(Influx(influx, server.Port(), "CREATE DATABASE zelvora"), "");

    TempDir dir;
    // A beacon with a space, a comma, a quote, a backslash and a byte of ISO-8859-1.
    Bytes avr = TelemetryFrame(FrameKind::Avr);
    const std::string beacon = "Z\xE9 \",\\";
    for (std::size_t i = 0; i < beacon.size(); ++i) avr[30 + i] = static_cast<std::uint8_t>(beacon[i]);
    const Bytes log = KissLog({TimeStampFrame(1600000000000ULL), avr});
    WriteFileBytes(dir / "beacon.kss", std::string(log.begin(), log.end()));

    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/?db=zelvora";
    const std::string pass = SamplePath("pass-2020-07-21.kss").string();
    const DecoderRun run = RunDecoder({"--station", "OK 0,ZV", "--kiss", pass, "--station", "Plze\xC5\x88", "--satnogs",
                                       SamplePath("satnogs-2020-07-21.csv").string(), "--station", "OK0ZV", "--kiss",
                                       dir / "beacon.kss", "--influx-url", url, "--influx", dir / "points.lp"});
    // The last --kiss empties the tables: only its record is sent. Each load is a run of its own.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const DecoderRun passRun = RunDecoder({"--station", "OK 0,ZV", "--kiss", pass, "--influx-url", url, "--influx", dir / "pass.lp"});
    ASSERT_EQ(passRun.exitCode, 0) << passRun.err;
    const DecoderRun satnogsRun = RunDecoder({"--station", "Plze\xC5\x88", "--satnogs", SamplePath("satnogs-2020-07-21.csv").string(),
                                              "--influx-url", url, "--influx", dir / "satnogs.lp"});
    ASSERT_EQ(satnogsRun.exitCode, 0) << satnogsRun.err;
    const std::size_t passPoints = LineCount(ReadFileBytes(dir / "pass.lp"));
    const std::size_t satnogsPoints = LineCount(ReadFileBytes(dir / "satnogs.lp"));
    EXPECT_NE(passRun.err.find("--influx-url: " + std::to_string(passPoints) + " points written to http://127.0.0.1:"),
              std::string::npos) << passRun.err;

    // Points: every line sent is a point (no two share series and time).
    EXPECT_EQ(Influx(influx, server.Port(), "SELECT count(id) FROM zelvora WHERE frame='stm' GROUP BY station"),
              "name,tags,time,count\nzelvora,\"station=OK 0,ZV\",0," + std::to_string(passPoints / 2) + "\n"
              "name,tags,time,count\nzelvora,station=Plze\xC5\x88,0,12\n");
    EXPECT_EQ(Influx(influx, server.Port(), "SELECT count(beacon) FROM zelvora WHERE frame='avr'"),
              "name,time,count\nzelvora,0," + std::to_string(passPoints + satnogsPoints + 1 - passPoints / 2 - 12) + "\n");
    // A value of each frame kind at its reception time, with its tags.
    EXPECT_EQ(Influx(influx, server.Port(),
                     "SELECT battery_voltage_tx, source FROM zelvora WHERE frame='stm' AND time = 1595324472333000000"),
              "name,time,battery_voltage_tx,source\nzelvora,1595324472333000000,3.9495,kiss\n");
    EXPECT_EQ(Influx(influx, server.Port(),
                     "SELECT runtime, beacon, station FROM zelvora WHERE frame='avr' AND time = 1595324482553000000"),
              "name,time,runtime,beacon,station\nzelvora,1595324482553000000,5012000,ZELVRA,\"OK 0,ZV\"\n");
    // The beacon's ISO-8859-1 byte arrives as UTF-8, its quote and backslash as they were.
    EXPECT_EQ(Influx(influx, server.Port(), "SELECT beacon FROM zelvora WHERE station='OK0ZV'"),
              "name,time,beacon\nzelvora,1600000000000000000,\"Z\xC3\xA9 \"\",\\\"\n");
    EXPECT_EQ(Influx(influx, server.Port(), "SHOW TAG VALUES WITH KEY = source"),
              "name,key,value\nzelvora,source,kiss\nzelvora,source,satnogs\n");
}

// A server that fails once and then takes the points: they land once. The
// test server asks for no wait (Retry-After: 0), so no time passes.
TEST(InfluxServer, AServerErrorIsTriedAgainAndThePointsLandOnce) {
    HttpTestServer server;
    std::vector<std::string> bodies;
    server.Server().Post("/write", [&](const httplib::Request& request, httplib::Response& response) {
        if (server.Requests().size() == 1) {
            response.status = 500;
            response.set_header("Retry-After", "0");
            return;
        }
        bodies.push_back(request.body);
        response.status = 204;
    });
    server.Start();
    ASSERT_TRUE(server.Ok());
    TempDir dir;
    const DecoderRun run = RunDecoder({"--kiss", SamplePath("pass-2020-07-21.kss").string(), "--influx-url",
                                       server.Base() + "/?db=zelvora", "--influx", dir / "points.lp"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], ReadFileBytes(dir / "points.lp"));
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(InfluxServer, ARefusedDatabaseIsNamedAndTheRunFails) {
    HttpTestServer server;
    server.Server().Post("/write", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("{\"error\":\"database not found: \\\"nodb\\\"\"}", "application/json");
    });
    server.Start();
    ASSERT_TRUE(server.Ok());
    TempDir dir;
    const DecoderRun run = RunDecoder({"--kiss", SamplePath("pass-2020-07-21.kss").string(), "--influx-url",
                                       server.Base() + "/?db=nodb", "--csv", dir / "pass.csv"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "zelvora-decode: --influx-url: InfluxDB at " + server.Base() +
                           " did not take the points: HTTP 404 Not Found: database not found: \"nodb\" (0 points "
                           "written before)\n");
    // The files are written all the same.
    EXPECT_TRUE(fs::exists(dir / "pass.csv"));
}

} // namespace
} // namespace zelvora::testing
