// Writing points to InfluxDB's HTTP endpoint: the URL forms, batches, the
// token, retries where the server asks for them and the server's own words
// when it refuses. Servers of the test's own on 127.0.0.1.
#include "net/influx_writer.h"

#include <gtest/gtest.h>

#include <mutex>

#include "tests/support/http_test_server.h"

namespace zelvora::net {
namespace {

using testing::HttpTestServer;

// One target case: a non-empty writeUrl is the endpoint expected, an empty one means the parse
// must fail with a message containing error.
struct TargetCase {
    const char* name;
    std::string url;
    // A null token and an empty one are distinct inputs; the v2 cases refuse both.
    const char* token;
    std::string writeUrl; // empty: refused, with an error holding `error`
    std::string error = {};
};
// Lets gtest print a failing parameter by its name instead of a raw byte dump.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class InfluxTargets : public ::testing::TestWithParam<TargetCase> {};

// Refused cases check that the message holds the expected fragment; accepted ones check the write
// URL. Either way "s3cret", placed in some URLs, must appear neither in the message nor in the
// server text.
TEST_P(InfluxTargets, EndpointOrAClearRefusal) {
    const TargetCase& c = GetParam();
    const InfluxTargetParse parse = InfluxTargetOf(c.url, c.token);
    if (c.writeUrl.empty()) {
        ASSERT_FALSE(parse.target);
        EXPECT_NE(parse.error.find(c.error), std::string::npos) << parse.error;
        // A secret given by mistake is not repeated in the message.
        EXPECT_EQ(parse.error.find("s3cret"), std::string::npos) << parse.error;
        return;
    }
    ASSERT_TRUE(parse.target) << parse.error;
    EXPECT_EQ(parse.target->writeUrl, c.writeUrl);
    EXPECT_EQ(parse.target->server.find("s3cret"), std::string::npos);
}

// The cases show the rules: db selects the v1 /write endpoint, keeping any path prefix and rp and
// forcing precision=ns even over a given one; org plus bucket selects /api/v2/write and needs a
// non-empty token; neither or both is refused; credentials in the URL or query are refused in
// favour of INFLUX_TOKEN; a non-http scheme or a non-URL is refused. The last argument names each
// instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Net, InfluxTargets,
    ::testing::Values(
        TargetCase{"v1", "http://127.0.0.1:8086/?db=zelvora", nullptr,
                   "http://127.0.0.1:8086/write?db=zelvora&precision=ns"},
        TargetCase{"v1_no_slash_policy", "http://h:8086?db=z&rp=week", nullptr,
                   "http://h:8086/write?db=z&rp=week&precision=ns"},
        TargetCase{"v1_endpoint_given_precision_replaced", "https://h/influx/write?precision=s&db=z", nullptr,
                   "https://h/influx/write?db=z&precision=ns"},
        TargetCase{"v1_proxy_prefix", "http://h:80/influx/?db=z", "user:pw",
                   "http://h:80/influx/write?db=z&precision=ns"},
        TargetCase{"v2", "http://h:8086/?org=team&bucket=sat", "tok",
                   "http://h:8086/api/v2/write?org=team&bucket=sat&precision=ns"},
        TargetCase{"v2_without_token", "http://h:8086/?org=team&bucket=sat", nullptr, "", "INFLUX_TOKEN"},
        TargetCase{"v2_empty_token", "http://h:8086/?org=team&bucket=sat", "", "", "INFLUX_TOKEN"},
        TargetCase{"v2_without_org", "http://h:8086/?bucket=sat", "tok", "", "org=ORG"},
        TargetCase{"neither", "http://h:8086/", nullptr, "", "?db=DATABASE"},
        TargetCase{"both", "http://h:8086/?db=a&org=o&bucket=b", "tok", "", "?db=DATABASE"},
        TargetCase{"password_in_url", "http://u:s3cret@h:8086/?db=z", nullptr, "", "INFLUX_TOKEN"},
        TargetCase{"password_in_query", "http://h:8086/?db=z&u=me&p=s3cret", nullptr, "", "INFLUX_TOKEN"},
        TargetCase{"token_in_query", "http://h:8086/?db=z&token=s3cret", nullptr, "", "INFLUX_TOKEN"},
        TargetCase{"other_scheme", "ftp://h/?db=z", nullptr, "", "http://"},
        TargetCase{"not_a_url", "::", nullptr, "", "--influx-url needs a URL"}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

// One line-protocol line per number, e.g. Lines(4, 2) gives "zelvora,frame=stm n=4 4\n" and then
// the same for 5, so expected batch bodies can be built from ranges.
std::string Lines(int first, int count) {
    std::string lines;
    for (int i = first; i < first + count; ++i) lines += "zelvora,frame=stm n=" + std::to_string(i) + " " + std::to_string(i) + "\n";
    return lines;
}

// On a parse failure the EXPECT records a non-fatal failure and a default InfluxTarget is
// returned, so the test carries on and fails further down rather than stopping here.
InfluxTarget TargetAt(const HttpTestServer& server, const std::string& query, const char* token = nullptr) {
    InfluxTargetParse parse = InfluxTargetOf(server.Base() + "/?" + query, token);
    EXPECT_TRUE(parse.target) << parse.error;
    return parse.target.value_or(InfluxTarget{});
}

// Bodies as the server got them, in order.
struct Bodies {
    // The handler runs on the server's thread, so additions go under this mutex.
    std::mutex mutex;
    std::vector<std::string> list;
    void Add(const std::string& body) {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(body);
    }
};

// With batchLines 3, seven lines must go out as bodies of 3, 3 and 1 whole lines, the last one
// sent by Finish.
TEST(InfluxWriter, BatchesOfWholeLinesWithTheToken) {
    HttpTestServer server;
    Bodies bodies;
    server.Server().Post("/api/v2/write", [&](const httplib::Request& request, httplib::Response& response) {
        bodies.Add(request.body);
        response.status = 204;
    });
    server.Start();
    HttpClient client;
    InfluxWriter writer(client, TargetAt(server, "org=o&bucket=b", "the-token"), {.batchLines = 3});
    // Pieces that end inside lines.
    const std::string all = Lines(1, 7);
    // Ten-byte slices cut lines in the middle (the first line alone is 24 bytes), so the writer
    // must hold a partial line until its newline arrives; substr clips the final slice.
    for (std::size_t at = 0; at < all.size(); at += 10) writer.Append(std::string_view(all).substr(at, 10));
    ASSERT_TRUE(writer.Finish()) << writer.Error();
    EXPECT_EQ(bodies.list, (std::vector<std::string>{Lines(1, 3), Lines(4, 3), Lines(7, 1)}));
    EXPECT_EQ(writer.LinesWritten(), 7);
    EXPECT_EQ(writer.Requests(), 3);
    // Each of the three requests must carry the v2 query with precision=ns, the token as "Token
    // <token>" and a UTF-8 text content type.
    for (const auto& request : server.Requests()) {
        EXPECT_EQ(request.target, "/api/v2/write?org=o&bucket=b&precision=ns");
        EXPECT_EQ(request.Header("Authorization"), "Token the-token");
        EXPECT_EQ(request.Header("Content-Type"), "text/plain; charset=utf-8");
    }
}

// 500 once, then 204: the batch lands once; a Retry-After is honoured, and
// without one the waits grow.
TEST(InfluxWriter, ServerErrorsAndThrottlingAreTriedAgain) {
    HttpTestServer server;
    Bodies bodies;
    int answered = 0;
    // The first three tries fail with 500, 503 and 429, and only the fourth stores its body, so a
    // single body in the list shows the batch landed once.
    server.Server().Post("/write", [&](const httplib::Request& request, httplib::Response& response) {
        ++answered;
        if (answered == 1) response.status = 500;
        else if (answered == 2) response.status = 503;
        else if (answered == 3) {
            response.status = 429;
            response.set_header("Retry-After", "7");
        } else {
            bodies.Add(request.body);
            response.status = 204;
        }
    });
    server.Start();
    HttpClient client;
    std::vector<std::chrono::milliseconds> waits;
    // The sleep hook records each wait instead of sleeping. Expected: 100 ms after the 500,
    // doubled to 200 ms after the 503, then the 429's Retry-After of 7 seconds as 7000 ms.
    InfluxWriter writer(client, TargetAt(server, "db=z"),
                        {.firstWait = std::chrono::milliseconds(100),
                         .sleep = [&waits](std::chrono::milliseconds wait) { waits.push_back(wait); }});
    writer.Append(Lines(1, 2));
    ASSERT_TRUE(writer.Finish()) << writer.Error();
    EXPECT_EQ(bodies.list, std::vector<std::string>{Lines(1, 2)});
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(100),
                                                             std::chrono::milliseconds(200),
                                                             std::chrono::milliseconds(7000)}));
    EXPECT_EQ(writer.Requests(), 4);
}

TEST(InfluxWriter, TriesAreBoundedAndTheLastAnswerTold) {
    HttpTestServer server;
    server.Server().Post("/write", [](const httplib::Request&, httplib::Response& response) {
        response.status = 503;
        response.set_content("{\"error\":\"overloaded\"}", "application/json");
    });
    server.Start();
    HttpClient client;
    int slept = 0;
    InfluxWriter writer(client, TargetAt(server, "db=z"),
                        {.retries = 2, .sleep = [&slept](std::chrono::milliseconds) { ++slept; }});
    writer.Append(Lines(1, 1));
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(slept, 2);
    // The message names the try count, the last status with its reason, and the "error" field
    // taken from the JSON body.
    EXPECT_NE(writer.Error().find("after 3 tries: HTTP 503 Service Unavailable: overloaded"), std::string::npos)
        << writer.Error();
}

// Any other answer is final: the message carries the server's words, the
// later batches are not sent, and the token appears nowhere.
TEST(InfluxWriter, ARefusalNamesTheServersReason) {
    HttpTestServer server;
    server.Server().Post("/write", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("{\"error\":\"database not found: \\\"nodb\\\"\"}", "application/json");
    });
    server.Start();
    HttpClient client;
    // A 404 is not retried: of the three batches of 2, 2 and 1 lines only the first is sent. The
    // expected text shows the JSON error unescaped, no points counted before the refusal, and the
    // token nowhere.
    InfluxWriter writer(client, TargetAt(server, "db=nodb", "user:s3cret"), {.batchLines = 2});
    writer.Append(Lines(1, 5));
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(writer.Error(), "InfluxDB at " + server.Base() +
                                  " did not take the points: HTTP 404 Not Found: database not found: \"nodb\" "
                                  "(0 points written before)");
    EXPECT_EQ(writer.Error().find("s3cret"), std::string::npos);
}

TEST(InfluxWriter, ANoServerIsTriedAgainThenTold) {
    int port = 0;
    {
        // The server is destroyed at the end of this block, so its port refuses connections when
        // the writer tries it.
        HttpTestServer closed; // a port that refuses once it is gone
        port = closed.Port();
    }
    HttpClient client;
    InfluxTargetParse parse = InfluxTargetOf("http://127.0.0.1:" + std::to_string(port) + "/?db=z", nullptr);
    ASSERT_TRUE(parse.target);
    int slept = 0;
    // retries = 1 gives two tries and one sleep; a refused connection is retried like a server
    // error.
    InfluxWriter writer(client, *parse.target, {.retries = 1, .sleep = [&slept](std::chrono::milliseconds) { ++slept; }});
    writer.Append(Lines(1, 1));
    EXPECT_FALSE(writer.Finish());
    EXPECT_EQ(slept, 1);
    EXPECT_NE(writer.Error().find("after 2 tries"), std::string::npos) << writer.Error();
}

} // namespace
} // namespace zelvora::net
