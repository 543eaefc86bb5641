// The HTTP client against servers of the test's own on 127.0.0.1.
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "tests/support/http_test_server.h"

namespace zelvora::net {
namespace {

using testing::HttpTestServer;

// Sets only the URL, leaving method, headers, body and limits at HttpRequest's defaults; the first
// test expects that default method to reach the server as GET.
HttpRequest Get(const std::string& url) {
    HttpRequest request;
    request.url = url;
    return request;
}

// Header lookups on the response are expected to ignore case ("link", "CONTENT-TYPE") and to give
// an empty optional for a name the server never sent.
TEST(HttpClient, SendsHeadersAndUserAgentAndGivesTheWholeAnswer) {
    HttpTestServer server;
    server.Server().Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.status = 200;
        response.set_header("Link", "<http://x/next>; rel=\"next\"");
        response.set_content("[1,2,3]", "application/json");
    });
    server.Start();
    ASSERT_TRUE(server.Ok());

    HttpClient client;
    // The query string must reach the server unchanged as part of the request target.
    HttpRequest request = Get(server.Base() + "/page?satellite=1");
    request.headers.push_back({"Authorization", "Token abc"});
    // The response is read only after Ok() has been asserted, since a failed result carries an
    // error instead of a response.
    const HttpResult result = client.Perform(request);
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(result.response->status, 200);
    EXPECT_EQ(result.response->reason, "OK");
    EXPECT_EQ(result.response->body, "[1,2,3]");
    EXPECT_EQ(result.response->Header("link").value_or(""), "<http://x/next>; rel=\"next\"");
    EXPECT_EQ(result.response->Header("CONTENT-TYPE").value_or(""), "application/json");
    EXPECT_FALSE(result.response->Header("X-None"));

    // Exactly one recorded request shows the client made no extra round trips for this answer.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/page?satellite=1");
    EXPECT_EQ(requests[0].Header("Authorization"), "Token abc");
    // The User-Agent sent must equal what UserAgent() returns, so the header and the function
    // cannot drift apart.
    EXPECT_EQ(requests[0].Header("User-Agent"), UserAgent());
    EXPECT_TRUE(UserAgent().starts_with("zelvora/")) << UserAgent();
}

TEST(HttpClient, SendsTheBodyWithTheMethodAsked) {
    HttpTestServer server;
    server.Server().Post("/write", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    // Written on the server's thread while the PUT is handled, and read only after Perform has
    // returned with the answer.
    std::string putBody;
    server.Server().Put("/write", [&putBody](const httplib::Request& request, httplib::Response& response) {
        putBody = request.body;
        response.status = 201;
    });
    server.Start();
    HttpClient client;
    // Each pair names the method and the status its own handler answers, so 204 versus 201 shows
    // which handler ran; both requests go through the same client.
    for (const auto& [method, status] : {std::pair{"POST", 204L}, std::pair{"PUT", 201L}}) {
        HttpRequest request = Get(server.Base() + "/write");
        request.method = method;
        request.headers.push_back({"Content-Type", "application/octet-stream"});
        request.body = std::string(100000, 'p'); // beyond what libcurl would send at once
        const HttpResult result = client.Perform(request);
        ASSERT_TRUE(result.Ok()) << method << ": " << result.error;
        EXPECT_EQ(result.response->status, status) << method;
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[1].method, "PUT");
    // EXPECT_TRUE instead of EXPECT_EQ, so a failure prints only the byte count rather than two
    // 100000-character strings.
    EXPECT_TRUE(putBody == std::string(100000, 'p')) << putBody.size() << " bytes";
}

TEST(HttpClient, GivesRedirectsBackWithoutFollowingThem) {
    HttpTestServer server;
    server.Server().Get("/moved", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/elsewhere", 302);
    });
    server.Server().Get("/elsewhere", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("followed", "text/plain");
    });
    server.Start();
    HttpClient client;
    // With a 302 the client must hand back the redirect itself, Location included; a single
    // recorded request proves /elsewhere was never asked for.
    const HttpResult result = client.Perform(Get(server.Base() + "/moved"));
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(result.response->status, 302);
    EXPECT_EQ(result.response->Header("Location").value_or(""), "/elsewhere");
    EXPECT_EQ(server.Requests().size(), 1u);
}

// A handler that holds its answer until the test lets it go (or the server stops).
struct Gate {
    // Guards open: the handler thread waits on it while the test thread opens it.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate ignores spurious wake-ups; the 10-second limit lets the handler answer
        // anyway if Open is never reached, so a failing test cannot hold the server thread
        // indefinitely.
        changed.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
    }
    void Open() {
        {
            // open is set under the mutex so a waiter checking the predicate cannot miss it; the
            // notify follows once the lock is released.
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
};

// Every case must fail with its own TransportFault and a non-empty message; all of them run one
// after another on a single client.
TEST(HttpClient, TellsEachTransportFaultApart) {
    HttpTestServer server;
    Gate gate;
    server.Server().Get("/dropped", [](const httplib::Request&, httplib::Response& response) {
        // Says 1000 bytes, sends 10, then the connection is closed.
        response.set_content_provider(1000, "application/json", [](std::size_t, std::size_t, httplib::DataSink& sink) {
            sink.write("[{\"frame\":", 10);
            return false;
        });
    });
    // Blocks until gate.Open after the loop, or the gate's 10 s limit; the 200 ms transfer timeout
    // of its case ends the request first, giving Timeout.
    server.Server().Get("/slow", [&gate](const httplib::Request&, httplib::Response& response) {
        gate.Wait();
        response.set_content("late", "text/plain");
    });
    // 5000 bytes exceed the 4000-byte limit of its case, giving TooLarge, yet fit the default
    // limit used by the final request.
    server.Server().Get("/large", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(5000, 'x'), "text/plain");
    });
    server.Start();
    HttpTestServer stopped; // a port nobody listens on any more
    // The base is read before the start and stop, so it names a port that was just released, and
    // connecting to it is refused.
    const std::string refusedBase = stopped.Base();
    stopped.Start();
    stopped.Stop();

    struct FaultCase {
        const char* label;
        std::string url;
        std::chrono::milliseconds transferTimeout;
        std::size_t maxBodyBytes;
        TransportFault fault;
    };
    // 1u << 20 is 1048576 bytes, far above any body these handlers send, so only the third case
    // reaches the size limit.
    const std::vector<FaultCase> cases = {
        {"dropped mid-body", server.Base() + "/dropped", std::chrono::seconds(10), 1u << 20, TransportFault::Connection},
        {"transfer time-out", server.Base() + "/slow", std::chrono::milliseconds(200), 1u << 20, TransportFault::Timeout},
        {"body too large", server.Base() + "/large", std::chrono::seconds(10), 4000, TransportFault::TooLarge},
        {"refused", refusedBase + "/page", std::chrono::seconds(10), 1u << 20, TransportFault::Connection},
        {"not http", "ftp://127.0.0.1/file", std::chrono::seconds(10), 1u << 20, TransportFault::Other},
    };
    HttpClient client;
    for (const FaultCase& c : cases) {
        HttpRequest request = Get(c.url);
        request.transferTimeout = c.transferTimeout;
        request.maxBodyBytes = c.maxBodyBytes;
        const HttpResult result = client.Perform(request);
        EXPECT_FALSE(result.Ok()) << c.label;
        EXPECT_EQ(result.fault, c.fault) << c.label << ": " << result.error;
        EXPECT_FALSE(result.error.empty()) << c.label;
    }
    // Opened only after the loop, so the /slow handler stays blocked through the timeout case;
    // this also frees that handler before the server is torn down.
    gate.Open();
    // The client is still good for the next request after each fault.
    const HttpResult after = client.Perform(Get(server.Base() + "/large"));
    ASSERT_TRUE(after.Ok()) << after.error;
    EXPECT_EQ(after.response->body.size(), 5000u);
}

TEST(HttpClient, CancelFlagEndsTheRequest) {
    HttpTestServer server;
    Gate gate;
    std::atomic<bool> cancel{false};
    // The flag is raised only once the request has reached the server, so the client is already
    // waiting for the answer when it must notice the flag.
    server.Server().Get("/slow", [&](const httplib::Request&, httplib::Response& response) {
        cancel = true; // the user presses Cancel while the answer is awaited
        gate.Wait();
        response.set_content("late", "text/plain");
    });
    server.Start();
    HttpClient client;
    client.SetCancelFlag(&cancel);
    const HttpResult result = client.Perform(Get(server.Base() + "/slow"));
    // Opened only after Perform returns, so a Cancelled result cannot be due to the answer
    // arriving; until then the handler holds its answer.
    gate.Open();
    EXPECT_EQ(result.fault, TransportFault::Cancelled) << result.error;
}

TEST(HttpClient, RefusesACertificateTheSystemDoesNotTrust) {
    // The server presents the self-signed pair from the fixtures folder; the client, with default
    // settings, must refuse it with a Tls fault.
    httplib::SSLServer server(ZELVORA_NET_FIXTURES "/self-signed.crt", ZELVORA_NET_FIXTURES "/self-signed.key");
    ASSERT_TRUE(server.is_valid());
    server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("secret page", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&server] { server.listen_after_bind(); });
    // Polls in 1 ms steps, at most 5000 of them (about 5 seconds), until the listening thread
    // reports it is running.
    for (int i = 0; i < 5000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    HttpClient client;
    const HttpResult result = client.Perform(Get("https://127.0.0.1:" + std::to_string(port) + "/page"));
    // Stopped before join, since listen_after_bind returns only once stop is called.
    server.stop();
    thread.join();
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.fault, TransportFault::Tls) << result.error;
}

// now is fixed so the date forms give known waits: 08:50:07 is 30 s after 08:49:37, 08:51:37 is
// 120 s after, and the asctime 08:49:47 is 10 s after.
TEST(RetryAfter, ReadsSecondsAndHttpDates) {
    // Sun, 06 Nov 1994 08:49:37 GMT
    const auto now = std::chrono::system_clock::from_time_t(784111777);
    struct Case {
        const char* value;
        std::optional<long long> seconds;
    };
    // A date already past yields zero, not nullopt; a negative, fractional, non-numeric or
    // overflowing value yields nullopt, while spaces around a number are accepted.
    const Case cases[] = {
        {"120", 120},
        {" 0 ", 0},
        {"Sun, 06 Nov 1994 08:50:07 GMT", 30},      // IMF-fixdate
        {"Sunday, 06-Nov-94 08:51:37 GMT", 120},    // obsolete RFC 850 form
        {"Sun Nov  6 08:49:47 1994", 10},           // asctime form
        {"Sun, 06 Nov 1994 08:00:00 GMT", 0},       // already past
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {"soon", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto wait = ParseRetryAfter(c.value, now);
        EXPECT_EQ(wait.has_value(), c.seconds.has_value()) << '"' << c.value << '"';
        // Counts are compared only when both are present; a mismatch in presence has already been
        // reported just above.
        if (wait && c.seconds) {
            EXPECT_EQ(wait->count(), *c.seconds) << '"' << c.value << '"';
        }
    }
}

} // namespace
} // namespace zelvora::net
