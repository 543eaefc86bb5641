// zelvora-decode --archive DB --satnogs-db NORAD against a SatNOGS DB API of
// the test's own on 127.0.0.1: what it fetches, tells and exits with, where
// the key comes from and where it never goes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "archive/sqlite_database.h"
#include "tests/support/environment_setting.h"
#include "tests/support/run_decoder.h"
#include "tests/support/satnogs_db_server.h"

namespace zelvora::testing {
namespace {

constexpr const char* kKey = "cli-k3y-never-to-be-seen";

// Opens the archive read-only and runs one integer query. It returns -1 when the file will not
// open or the query yields no value, so a failed check can never match an expected count.
std::int64_t Count(const std::string& db, const char* sql) {
    archive::Database check;
    if (!check.Open(db, SQLITE_OPEN_READONLY)) return -1;
    return check.QueryInt(sql).value_or(-1);
}

// Builds the summary line the decoder prints after a fetch. For example, FramesLine(db, 50, 0,
// 100) gives "archive <db>: 50 frames added, 0 receptions added to frames already kept, 100 frames
// in all" and a newline.
std::string FramesLine(const std::string& db, int added, int receptions, int all) {
    return "archive " + db + ": " + std::to_string(added) + " frames added, " + std::to_string(receptions) +
           " receptions added to frames already kept, " + std::to_string(all) + " frames in all\n";
}

// These are the arguments for fetching NORAD 99999 from the test's server. The default rate of
// 6000 is the highest the decoder accepts, as the 6001 usage case below shows.
std::vector<std::string> FetchArgs(const std::string& db, const SatnogsDbServer& server, const char* rate = "6000") {
    return {"--archive", db, "--satnogs-db", "99999", "--db-url", server.Base(), "--db-rate", rate};
}

TEST(SatnogsDbCli, RefusesOptionsThatDoNotGoTogether) {
    struct UsageCase {
        std::vector<std::string> args;
        const char* error;
    };
    // Every case must end with exit code 2 and print its message to stderr, so each line pairs the
    // arguments with the text expected.
    const UsageCase cases[] = {
        {{"--satnogs-db", "99999"}, "--satnogs-db goes only with --archive"},
        {{"--archive", "a.db", "--db-url", "http://x"}, "--db-url goes only with --satnogs-db"},
        {{"--archive", "a.db", "--db-rate", "6"}, "--db-rate goes only with --satnogs-db"},
        {{"--archive", "a.db", "--satnogs-db", "0"}, "--satnogs-db needs a NORAD catalogue number, not 0"},
        {{"--archive", "a.db", "--satnogs-db", "-5"}, "--satnogs-db needs a NORAD catalogue number, not -5"},
        {{"--archive", "a.db", "--satnogs-db", "1", "--db-rate", "6001"}, "--db-rate needs requests per minute, 1 to 6000"},
        {{"--archive", "a.db", "--satnogs-db", "1", "--satnogs-db", "2"}, "option given twice: --satnogs-db"},
        {{"--archive", "a.db", "--satnogs-db", "1", "--kiss-tcp", "127.0.0.1:1"}, "--kiss-tcp and --satnogs-db exclude"},
    };
    for (const UsageCase& c : cases) {
        const DecoderRun run = RunDecoder(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.error;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
}

TEST(SatnogsDbCli, FetchesIntoTheArchiveAndTheKeyGoesNowhereElse) {
    TempDir dir;
    const std::string db = dir / "mission.db";
    // Of the 60 frames served, the first is replaced by bytes that are not this satellite's
    // telemetry, so 59 end up kept.
    std::vector<DbFrame> frames = MakeDbFrames(60);
    frames[0].frame = "0011"; // not telemetry of this satellite
    SatnogsDbServer server(frames, PageForm::Cursor);
    EnvironmentSetting key("SATNOGS_DB_TOKEN", kKey);
    std::vector<std::string> args = FetchArgs(db, server);
    // output + 2 skips the leading "--", so "--csv" writes csv.out and "--stations-report" writes
    // stations-report.out.
    for (const char* output : {"--csv", "--stations-report", "--hexdump", "--tlm"}) {
        args.push_back(output);
        args.push_back(dir / (std::string(output + 2) + ".out"));
    }
    const DecoderRun run = RunDecoder(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The page counts read as running totals: 24+1, 49+1 and 59+1 make 25, 50 and 60 of the 60
    // frames served. That is why the one rejected frame shows on every page line.
    EXPECT_EQ(run.err, "zelvora-decode: SatNOGS DB page 1: 24 frames added, 0 already kept, 1 not telemetry of this satellite\n"
                       "zelvora-decode: SatNOGS DB page 2: 49 frames added, 0 already kept, 1 not telemetry of this satellite\n"
                       "zelvora-decode: SatNOGS DB page 3: 59 frames added, 0 already kept, 1 not telemetry of this satellite\n" +
                           FramesLine(db, 59, 0, 59));
    EXPECT_EQ(Count(db, "SELECT count(*) FROM reception"), 59);
    const std::string report = ReadFileBytes(dir / "stations-report.out");
    EXPECT_NE(report.find("observer-only;14;"), std::string::npos) << report; // the newest, an observer's, left out
    const std::string csv = ReadFileBytes(dir / "csv.out");
    // 59 records plus one header line make 60 newlines.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 60); // header and 59 records

    const auto requests = server.Requests();
    // Three pages mean three requests, and each must carry the key in the Authorization header.
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.Header("Authorization"), std::string("Token ") + kKey);
        EXPECT_TRUE(request.Header("User-Agent").starts_with("zelvora/")) << request.Header("User-Agent");
    }
    // Not in any output, message or byte of the archive (its WAL too).
    std::vector<std::string> seen = {run.out, run.err};
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) seen.push_back(ReadFileBytes(entry.path()));
    // The minimum of seven is stdout, stderr, mission.db and the four output files. A WAL file,
    // when present, only adds to this.
    EXPECT_GE(seen.size(), 7u);
    for (const std::string& bytes : seen) EXPECT_EQ(bytes.find(kKey), std::string::npos);
}

TEST(SatnogsDbCli, KeyFileIsRefusedUnlessOnlyItsOwnerMayReadIt) {
    TempDir dir;
    SatnogsDbServer server(MakeDbFrames(10), PageForm::BareArray);
    // A null value leaves SATNOGS_DB_TOKEN unset, so the key can only come from the file under
    // XDG_CONFIG_HOME.
    EnvironmentSetting noKey("SATNOGS_DB_TOKEN", nullptr);
    EnvironmentSetting config("XDG_CONFIG_HOME", (dir / "config").c_str());
    const std::string keyFile = dir / "config/zelvora/satnogs-db-token";

    // The key file does not exist yet, so the run must fail with exit code 1 and name the path
    // where the key is expected.
    DecoderRun run = RunDecoder(FetchArgs(dir / "a.db", server));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no SatNOGS DB key: set SATNOGS_DB_TOKEN or put the key into " + keyFile), std::string::npos)
        << run.err;

    std::filesystem::create_directories(dir / "config/zelvora");
    // The key is written with a trailing newline, which the final run expects to be gone from the
    // Authorization header.
    WriteFileBytes(keyFile, std::string(kKey) + "\n");
    ::chmod(keyFile.c_str(), 0644);
    run = RunDecoder(FetchArgs(dir / "a.db", server));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("the key file " + keyFile + " may be read by others: refused"), std::string::npos) << run.err;
    // A key file that others may read is refused before any request reaches the server.
    EXPECT_EQ(server.RequestCount(), 0);

    ::chmod(keyFile.c_str(), 0600);
    run = RunDecoder(FetchArgs(dir / "a.db", server));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Ten frames fit in a single bare-array page, so exactly one request is made.
    ASSERT_EQ(server.RequestCount(), 1);
    EXPECT_EQ(server.Requests()[0].Header("Authorization"), std::string("Token ") + kKey); // newline trimmed
    EXPECT_EQ(run.err.find(kKey), std::string::npos);
}

TEST(SatnogsDbCli, AStoppedRunIsResumedByTheNextAndADailyRunAsksOnlyForWhatIsNew) {
    TempDir dir;
    const std::string db = dir / "mission.db";
    SatnogsDbServer server(MakeDbFrames(100), PageForm::BareArray);
    // The third request is answered with 401. The cursor=50 in the expected message shows that two
    // pages of 25 were already archived by then, which matches the 50 frames the stopped run
    // reports.
    server.FaultAt(3, [](const httplib::Request&, httplib::Response& response) {
        response.status = 401;
        response.set_content(R"({"detail":"Invalid token."})", "application/json");
    });
    EnvironmentSetting key("SATNOGS_DB_TOKEN", kKey);
    const DecoderRun stopped = RunDecoder(FetchArgs(db, server));
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_NE(stopped.err.find("zelvora-decode: SatNOGS DB: page 3 (" + server.Base() +
                               "/api/telemetry/?satellite=99999&cursor=50): HTTP 401 Unauthorized: Invalid token."),
              std::string::npos)
        << stopped.err;
    EXPECT_NE(stopped.err.find(FramesLine(db, 50, 0, 50)), std::string::npos) << stopped.err;

    // The resumed run adds only the 50 frames that were missing, bringing the total to 100 with
    // nothing fetched twice.
    const DecoderRun resumed = RunDecoder(FetchArgs(db, server));
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_NE(resumed.err.find(FramesLine(db, 50, 0, 100)), std::string::npos) << resumed.err;
    EXPECT_EQ(Count(db, "SELECT count(*) FROM reception"), 100);

    // The next day: two new frames; the run asks from the newest kept.
    server.SetFrames(MakeDbFrames(102));
    const DecoderRun daily = RunDecoder(FetchArgs(db, server));
    EXPECT_EQ(daily.exitCode, 0) << daily.err;
    // The start is the time of the newest kept frame, so that frame comes back again. This is why
    // the page reports 2 added and 1 already kept.
    EXPECT_EQ(server.Requests().back().target, "/api/telemetry/?satellite=99999&start=2024-05-01T10%3A01%3A39Z");
    EXPECT_NE(daily.err.find("page 1: 2 frames added, 1 already kept"), std::string::npos) << daily.err;
    EXPECT_EQ(Count(db, "SELECT count(*) FROM reception"), 102);
}

TEST(SatnogsDbCli, HoldsTheRateAsked) {
    TempDir dir;
    SatnogsDbServer server(MakeDbFrames(100), PageForm::Cursor);
    EnvironmentSetting key("SATNOGS_DB_TOKEN", kKey);
    // At 300 requests a minute, 60000 ms / 300 = 200 ms between requests.
    const DecoderRun run = RunDecoder(FetchArgs(dir / "a.db", server, "300")); // one request each 200 ms
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto requests = server.Requests();
    // 100 frames in cursor pages take four requests, which gives three gaps to check.
    ASSERT_EQ(requests.size(), 4u);
    // Spaced by the client: each arrives at least 200 ms after the one before,
    // less what the loopback's delivery may vary.
    for (std::size_t i = 1; i < requests.size(); ++i)
        EXPECT_GE(requests[i].arrived - requests[i - 1].arrived, std::chrono::milliseconds(180)) << i;
}

TEST(SatnogsDbCli, FromAndToLimitTheFetchAndTheOutputs) {
    TempDir dir;
    SatnogsDbServer server(MakeDbFrames(40), PageForm::Cursor);
    EnvironmentSetting key("SATNOGS_DB_TOKEN", kKey);
    std::vector<std::string> args = FetchArgs(dir / "a.db", server);
    // --from and --to limit both what is asked of the server and what the CSV output holds.
    args.insert(args.end(), {"--from", "2024-05-01T10:00:10", "--to", "2024-05-01T10:00:20", "--csv", dir / "x.csv"});
    const DecoderRun run = RunDecoder(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The bounds are sent as start and end, marked with Z, and with each colon encoded as %3A.
    EXPECT_EQ(server.Requests()[0].target,
              "/api/telemetry/?satellite=99999&start=2024-05-01T10%3A00%3A10Z&end=2024-05-01T10%3A00%3A20Z");
    const std::string csv = ReadFileBytes(dir / "x.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 11); // header and ten records
}

} // namespace
} // namespace zelvora::testing
