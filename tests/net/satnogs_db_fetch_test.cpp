// The SatNOGS DB fetch against an API of the test's own on 127.0.0.1, into
// a real archive; the waits are those a fake clock is asked for.
#include "net/satnogs_db_fetch.h"

#include <gtest/gtest.h>

#include <mutex>

#include "net/http_url.h"
#include "tests/support/satnogs_db_server.h"
#include "tests/support/temp_folder.h"

namespace zelvora::net {
namespace {

using namespace zelvora::testing;
using std::chrono::seconds;

// Any text would do: the tests only search for it in headers and error messages.
constexpr const char* kKey = "k3y-0f-the-test-5ecret";

// Time that passes only when the fetch waits: each wait is recorded and over at once.
class FakeWaits final : public FetchWaits {
public:
    // Locked because the test server's onRequest hook reads the time from the server's thread
    // while the fetch moves it forward.
    std::chrono::steady_clock::time_point Now() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }
    std::chrono::system_clock::time_point WallNow() override {
        // A fixed wall time plus the fake steady time elapsed since its zero, so the wall clock
        // advances exactly with each recorded wait; Retry-After dates are measured against it.
        return std::chrono::system_clock::from_time_t(1714557600) + (Now() - std::chrono::steady_clock::time_point());
    }
    bool WaitUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool>* cancel) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only a wait into the future is recorded, truncated to whole seconds, and the clock jumps
        // to its end; the comma joins both steps under the if.
        if (until > now_) waits.push_back(std::chrono::duration_cast<seconds>(until - now_).count()), now_ = until;
        // Reports false when a cancel flag is given and set, true otherwise; the wait is recorded
        // and the clock moved in both cases.
        return cancel == nullptr || !cancel->load();
    }
    std::vector<long long> waits; // seconds of each wait, in order
private:
    std::mutex mutex_;
    // Starts at the steady clock's zero point, so WallNow begins at its fixed base.
    std::chrono::steady_clock::time_point now_{};
};

struct Fixture {
    TempFolder folder;
    std::unique_ptr<archive::MissionArchive> archive;
    Fixture() {
        std::string error;
        // The open error is not checked; the tests use the archive through the pointer directly.
        archive = archive::MissionArchive::Open(folder / "mission.db", error);
    }
    // Counts the rows of the reception table; the tests expect one per stored frame.
    std::int64_t Receptions() { return *archive->Db().QueryInt("SELECT count(*) FROM reception"); }
};

// A rate of 6 requests a minute gives the 10 s spacing seen in the expected waits; norad 99999
// appears in each target as satellite=99999.
SatnogsDbQuery QueryFor(const SatnogsDbServer& server, double rate = 6) {
    SatnogsDbQuery query;
    query.baseUrl = server.Base();
    query.norad = 99999;
    query.requestsPerMinute = rate;
    query.key = kKey;
    return query;
}

// Sixty frames come back as three pages in each of the three page forms; the fetch must store 59,
// count the one unsigned frame as not telemetry, and report three pages both in its result and
// through pageCommitted.
TEST(SatnogsDbFetch, EveryFrameArrivesOnceWithItsStationInBothPageForms) {
    struct FormCase {
        const char* label;
        PageForm form;
        bool absoluteNext;
    };
    for (const FormCase& c : {FormCase{"bare array, Link header", PageForm::BareArray, false},
                              FormCase{"cursor object", PageForm::Cursor, false},
                              FormCase{"cursor object, absolute next", PageForm::Cursor, true}}) {
        std::vector<DbFrame> frames = MakeDbFrames(60);
        frames[10].frame = "00112233445566778899"; // no signature: not telemetry of this satellite
        SatnogsDbServer server(frames, c.form);
        // The next links then carry the full server base rather than a path only.
        if (c.absoluteNext) server.SetNextBase(server.Base());
        Fixture fixture;
        FakeWaits waits;
        int pagesTold = 0;
        SatnogsDbHooks hooks;
        // Keeps the last count told, which must equal the final page total.
        hooks.pageCommitted = [&](const SatnogsDbProgress& progress) { pagesTold = progress.pages; };
        const SatnogsDbResult result = FetchSatnogsDb(*fixture.archive, QueryFor(server), waits, hooks);
        ASSERT_TRUE(result.complete) << c.label << ": " << result.error;
        EXPECT_EQ(result.progress.pages, 3) << c.label;
        EXPECT_EQ(pagesTold, 3) << c.label;
        EXPECT_EQ(result.progress.framesAdded, 59) << c.label;
        EXPECT_EQ(result.progress.notTelemetry, 1) << c.label;
        EXPECT_EQ(fixture.archive->FrameCount().value_or(-1), 59) << c.label;
        EXPECT_EQ(fixture.Receptions(), 59) << c.label;
        // Frame i was received by station 1 + i % 3, or by "observer-only" when i % 4 == 3; frame 49 was left out.
        std::map<std::string, std::int64_t> expected;
        // For example frame 5 goes to station "3" (1 + 5 % 3), and frame 7 to "observer-only"
        // because 7 % 4 == 3.
        for (int i = 0; i < 60; ++i)
            if (i != 49) ++expected[i % 4 == 3 ? "observer-only" : std::to_string(1 + i % 3)];
        std::map<std::string, std::int64_t> stations;
        const auto summaries = fixture.archive->Stations();
        ASSERT_TRUE(summaries) << c.label;
        for (const auto& station : *summaries) stations[station.station] = station.frames;
        EXPECT_EQ(stations, expected) << c.label;

        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 3u) << c.label;
        // With an empty archive the first request carries only the satellite, with no start.
        EXPECT_EQ(requests[0].target, "/api/telemetry/?satellite=99999") << c.label;
        // Each page request, including those made from next links, must send the key.
        for (const auto& request : requests) EXPECT_EQ(request.Header("Authorization"), std::string("Token ") + kKey);
    }
}

// The first fetch of 30 frames takes two requests, the second one more, starting at the time of
// frame 29, the newest kept, escaped for the query. Four frames come back: three new, and frame 29
// again.
TEST(SatnogsDbFetch, TheNextFetchAsksFromTheNewestFrameKept) {
    SatnogsDbServer server(MakeDbFrames(30), PageForm::Cursor);
    Fixture fixture;
    FakeWaits waits;
    ASSERT_TRUE(FetchSatnogsDb(*fixture.archive, QueryFor(server), waits).complete);
    // Three new frames since.
    std::vector<DbFrame> frames = MakeDbFrames(33);
    server.SetFrames(frames);
    const SatnogsDbResult again = FetchSatnogsDb(*fixture.archive, QueryFor(server), waits);
    ASSERT_TRUE(again.complete) << again.error;
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].target, "/api/telemetry/?satellite=99999&start=" + QueryEscape(ApiTime(29)));
    EXPECT_EQ(again.progress.framesAdded, 3);
    EXPECT_EQ(again.progress.alreadyKept, 1); // the newest of the first fetch, asked for again
    EXPECT_EQ(fixture.Receptions(), 33);
}

// from and to are sent as start and end with their colons escaped as %3A; ten frames are expected
// in that span.
TEST(SatnogsDbFetch, FromAndToGoToTheApi) {
    SatnogsDbServer server(MakeDbFrames(30), PageForm::BareArray);
    Fixture fixture;
    FakeWaits waits;
    SatnogsDbQuery query = QueryFor(server);
    query.from = ParseApiTime(ApiTime(5));
    query.to = ParseApiTime(ApiTime(15));
    const SatnogsDbResult result = FetchSatnogsDb(*fixture.archive, query, waits);
    ASSERT_TRUE(result.complete) << result.error;
    EXPECT_EQ(result.progress.framesAdded, 10);
    EXPECT_EQ(server.Requests()[0].target, "/api/telemetry/?satellite=99999&start=2024-05-01T10%3A00%3A05Z&end=2024-05-01T10%3A00%3A15Z");
}

// Faults answered to the second request (page 2, or page 1 again for a retry).
struct FaultCase {
    const char* label;
    // The handler that answers each faulted request in place of the normal page.
    SatnogsDbServer::Fault fault;
    int repeat;                     // requests answered with it, from the second on
    bool complete;
    const char* error;              // a piece of the message when not complete
    std::vector<long long> waits;   // beyond the rate's 10 s between requests
};

// Sets status and body together, typed as JSON unless another type is given.
void Status(httplib::Response& response, int status, const std::string& body, const char* type = "application/json") {
    response.status = status;
    response.set_content(body, type);
}

// Each case runs against a fresh 60-frame server whose requests from the second on are faulted,
// after page 1 (25 frames) has been committed. A complete fetch must end with all 60 frames, a
// failed one with 25, and in neither may the key appear in the error.
TEST(SatnogsDbFetch, AnswersEachFaultAsItAsks) {
    // Reading the waits: a 7 s Retry-After still waits the rate's 10 s; the date form waits 50 s,
    // the time left to that date once the first 10 s have passed; a 429 without the header waits
    // 60 s; the fourth 503 try comes after 20 s and then the fetch stops. Errors name the page,
    // its URL and, for bad content, the result number; an echoed key shows as "(key)".
    const std::vector<FaultCase> cases = {
        {"429 with Retry-After seconds",
         [](auto&, auto& r) { r.set_header("Retry-After", "7"), Status(r, 429, "{}"); }, 1, true, "", {10, 10, 10}},
        {"429 with Retry-After date",
         [](auto&, auto& r) { r.set_header("Retry-After", "Wed, 01 May 2024 10:01:00 GMT"), Status(r, 429, "{}"); }, 1,
         true, "", {10, 50, 10}},
        {"429 without Retry-After", [](auto&, auto& r) { Status(r, 429, "{}"); }, 1, true, "", {10, 60, 10}},
        {"500 then success", [](auto&, auto& r) { Status(r, 500, "oops", "text/plain"); }, 1, true, "", {10, 10, 10}},
        {"500 four times", [](auto&, auto& r) { Status(r, 503, "down", "text/plain"); }, 4, false,
         "HTTP 503 Service Unavailable, 4 tries: stopped", {10, 10, 10, 20}},
        {"dropped mid-body",
         [](auto&, auto& r) {
             r.set_content_provider(4000, "application/json", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                 sink.write("[{\"frame\":\"55", 13);
                 return false;
             });
         },
         2, true, "", {10, 10, 10, 10}},
        {"401", [](auto&, auto& r) { Status(r, 401, R"({"detail":"Invalid token."})"); }, 1, false,
         "page 2 (http://127.0.0.1:PORT/api/telemetry/?satellite=99999&cursor=25): HTTP 401 Unauthorized: Invalid token.", {10}},
        {"403", [](auto&, auto& r) { Status(r, 403, R"({"detail":"You do not have permission."})"); }, 1, false,
         "HTTP 403 Forbidden: You do not have permission.", {10}},
        {"not JSON", [](auto&, auto& r) { Status(r, 200, "frame,timestamp\n", "text/csv"); }, 1, false,
         "page 2 (http://127.0.0.1:PORT/api/telemetry/?satellite=99999&cursor=25): the answer is not JSON", {10}},
        {"HTML", [](auto&, auto& r) { Status(r, 200, "<!DOCTYPE html><html>Log in</html>", "text/html"); }, 1, false,
         "an HTML page, not the API's JSON", {10}},
        {"JSON of another shape", [](auto&, auto& r) { Status(r, 200, R"({"count":3})"); }, 1, false,
         "the answer is not a list of frames", {10}},
        {"missing timestamp", [](auto&, auto& r) { Status(r, 200, R"([{"frame":"55AA","observer":"x"}])"); }, 1, false,
         "page 2 (http://127.0.0.1:PORT/api/telemetry/?satellite=99999&cursor=25), result 1: no \"timestamp\"", {10}},
        {"missing frame", [](auto&, auto& r) { Status(r, 200, R"([{"timestamp":"2024-05-01T10:00:00Z"}])"); }, 1,
         false, "result 1: no \"frame\"", {10}},
        {"bad hex", [](auto&, auto& r) { Status(r, 200, R"([{"frame":"55G1","timestamp":"2024-05-01T10:00:00Z"}])"); },
         1, false, "result 1: the frame is not hex text", {10}},
        {"odd hex", [](auto&, auto& r) { Status(r, 200, R"([{"frame":"551","timestamp":"2024-05-01T10:00:00Z"}])"); },
         1, false, "result 1: the frame is not hex text", {10}},
        {"unreadable time", [](auto&, auto& r) { Status(r, 200, R"([{"frame":"55AA","timestamp":"yesterday"}])"); }, 1,
         false, "result 1: cannot read the time stamp \"yesterday\"", {10}},
        {"a key echoed back", [](auto&, auto& r) { Status(r, 401, std::string(R"({"detail":"bad )") + kKey + "\"}"); }, 1,
         false, "HTTP 401 Unauthorized: bad (key)", {10}},
        {"redirect on this host",
         [](const httplib::Request& q, auto& r) { r.set_redirect(q.target + "&moved=1", 302); }, 1, true, "", {10, 10, 10}},
    };
    for (const FaultCase& c : cases) {
        SatnogsDbServer server(MakeDbFrames(60), PageForm::Cursor);
        // Faults requests 2 through 1 + repeat; e.g. repeat 4 covers requests 2, 3, 4 and 5.
        for (int n = 2; n < 2 + c.repeat; ++n) server.FaultAt(n, c.fault);
        Fixture fixture;
        FakeWaits waits;
        const SatnogsDbResult result = FetchSatnogsDb(*fixture.archive, QueryFor(server), waits);
        EXPECT_EQ(result.complete, c.complete) << c.label << ": " << result.error;
        std::string expectedError = c.error;
        if (const auto port = expectedError.find("PORT"); port != std::string::npos)
            expectedError.replace(port, 4, server.Base().substr(17)); // after "http://127.0.0.1:"
        if (!c.complete) {
            EXPECT_NE(result.error.find(expectedError), std::string::npos) << c.label << ": " << result.error;
            // Page 1 was committed when it was read.
            EXPECT_EQ(fixture.archive->FrameCount().value_or(-1), 25) << c.label;
        } else {
            EXPECT_EQ(fixture.archive->FrameCount().value_or(-1), 60) << c.label;
            EXPECT_EQ(fixture.Receptions(), 60) << c.label;
        }
        EXPECT_EQ(result.error.find(kKey), std::string::npos) << c.label;
        EXPECT_EQ(waits.waits, c.waits) << c.label;
        // Every request, retries and followed redirects included, must carry the key.
        for (const auto& request : server.Requests())
            EXPECT_EQ(request.Header("Authorization"), std::string("Token ") + kKey) << c.label;
    }
}

// Whether the way to another host comes as a next link or as a 302, the fetch must stop with an
// error naming both hosts and send nothing to the other server.
TEST(SatnogsDbFetch, NeverSendsTheKeyToAnotherHost) {
    struct ElsewhereCase {
        const char* label;
        bool byRedirect; // else by the next link
    };
    for (const ElsewhereCase& c : {ElsewhereCase{"next link", false}, ElsewhereCase{"redirect", true}}) {
        SatnogsDbServer other(MakeDbFrames(60), PageForm::Cursor);
        SatnogsDbServer server(MakeDbFrames(60), PageForm::Cursor);
        // The same machine under a host name different from the one in the query's base.
        const std::string elsewhere = "http://localhost:" + other.Base().substr(17); // another host name, same machine
        if (c.byRedirect)
            server.FaultAt(2, [&](const httplib::Request& q, httplib::Response& r) { r.set_redirect(elsewhere + q.target, 302); });
        else
            server.SetNextBase(elsewhere);
        Fixture fixture;
        FakeWaits waits;
        const SatnogsDbResult result = FetchSatnogsDb(*fixture.archive, QueryFor(server), waits);
        EXPECT_FALSE(result.complete) << c.label;
        EXPECT_NE(result.error.find("refused (the key goes to " + server.Base() + " only)"), std::string::npos)
            << c.label << ": " << result.error;
        EXPECT_NE(result.error.find(elsewhere), std::string::npos) << c.label << ": " << result.error;
        EXPECT_EQ(other.RequestCount(), 0) << c.label;
        // Page 1 is kept either way: only where it leads is refused.
        EXPECT_EQ(fixture.archive->FrameCount().value_or(-1), 25) << c.label;
    }
}

// A 401 on request 3 stops the first fetch after two pages; the second fetch must fill in the rest
// without duplicate frames or receptions.
TEST(SatnogsDbFetch, AStoppedFetchIsResumedByTheNextWithNothingLostOrDoubled) {
    SatnogsDbServer server(MakeDbFrames(100), PageForm::BareArray);
    server.FaultAt(3, [](auto&, auto& r) { Status(r, 401, R"({"detail":"Invalid token."})"); });
    Fixture fixture;
    FakeWaits waits;
    const SatnogsDbResult stopped = FetchSatnogsDb(*fixture.archive, QueryFor(server), waits);
    ASSERT_FALSE(stopped.complete);
    EXPECT_EQ(fixture.archive->FrameCount().value_or(-1), 50); // the newest two pages

    // The first fetch made three requests, so requests[3] is the second fetch's first. All 100
    // frames come back again, and the 50 stored earlier count as already kept.
    const SatnogsDbResult resumed = FetchSatnogsDb(*fixture.archive, QueryFor(server), waits);
    ASSERT_TRUE(resumed.complete) << resumed.error;
    // The stopped fetch moved no start: the next asks for everything again.
    EXPECT_EQ(server.Requests()[3].target, "/api/telemetry/?satellite=99999");
    EXPECT_EQ(resumed.progress.framesAdded, 50);
    EXPECT_EQ(resumed.progress.alreadyKept, 50);
    EXPECT_EQ(fixture.archive->FrameCount().value_or(-1), 100);
    EXPECT_EQ(fixture.Receptions(), 100);
}

// Cancel is raised by the hook after page 2 is committed; the fetch must stop before a third
// request and keep the 50 committed frames.
TEST(SatnogsDbFetch, CancelStopsBetweenPagesAndKeepsWhatWasCommitted) {
    SatnogsDbServer server(MakeDbFrames(100), PageForm::Cursor);
    Fixture fixture;
    FakeWaits waits;
    std::atomic<bool> cancel{false};
    SatnogsDbHooks hooks;
    hooks.cancel = &cancel;
    // Assigns pages == 2, so the flag stays false after page 1 and turns true after page 2.
    hooks.pageCommitted = [&](const SatnogsDbProgress& progress) { cancel = progress.pages == 2; };
    const SatnogsDbResult result = FetchSatnogsDb(*fixture.archive, QueryFor(server), waits, hooks);
    EXPECT_FALSE(result.complete);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(server.RequestCount(), 2);
    EXPECT_EQ(fixture.archive->FrameCount().value_or(-1), 50);
}

// 125 frames make five pages; at 4 requests a minute, each request must start exactly 15 s of fake
// time after the one before.
TEST(SatnogsDbFetch, SpacesRequestsToTheRateAsked) {
    SatnogsDbServer server(MakeDbFrames(125), PageForm::Cursor);
    Fixture fixture;
    FakeWaits waits;
    std::vector<std::chrono::steady_clock::time_point> times;
    // Runs on the server's thread as each request arrives, reading the fake time through its lock.
    server.onRequest = [&] { times.push_back(waits.Now()); };
    ASSERT_TRUE(FetchSatnogsDb(*fixture.archive, QueryFor(server, 4), waits).complete);
    ASSERT_EQ(times.size(), 5u);
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], seconds(15)) << i;
}

// ParseApiTime gives milliseconds since the Unix epoch, and ApiTimeText writes them back in the Z
// form.
TEST(SatnogsDbFetch, ReadsTheApiTimeStamps) {
    const std::int64_t at = *ParseApiTime("2024-05-01T10:22:33Z");
    EXPECT_EQ(at, 1714558953000);
    EXPECT_EQ(ApiTimeText(at), "2024-05-01T10:22:33Z");
    struct TimeCase {
        const char* text;
        std::optional<std::int64_t> millis;
    };
    // Accepted: fractional seconds, dropped as .987654 and .5 show; no zone, read as UTC; a space
    // and a lower-case z; offsets such as +02:00 or -0030, shifted to UTC. Refused: a one-digit
    // offset, 30 February, one-digit seconds, a dot with no digits, and a "GMT" suffix.
    for (const TimeCase& c : {TimeCase{"2024-05-01T10:22:33.987654Z", at}, TimeCase{"2024-05-01T10:22:33", at},
                              TimeCase{"2024-05-01 10:22:33z", at}, TimeCase{"2024-05-01T12:22:33+02:00", at},
                              TimeCase{"2024-05-01T09:52:33.5-0030", at}, TimeCase{"2024-05-01T10:22:33+0", std::nullopt},
                              TimeCase{"2024-02-30T10:22:33Z", std::nullopt}, TimeCase{"2024-05-01T10:22:3Z", std::nullopt},
                              TimeCase{"2024-05-01T10:22:33.Z", std::nullopt}, TimeCase{"2024-05-01T10:22:33 GMT", std::nullopt},
                              TimeCase{"", std::nullopt}})
        EXPECT_EQ(ParseApiTime(c.text), c.millis) << c.text;
}

} // namespace
} // namespace zelvora::net
