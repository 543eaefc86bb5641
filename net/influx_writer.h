// Writes line-protocol points to an InfluxDB server's HTTP write endpoint, in
// batches, with retries where the server asks for them.
//
// The user names the server and where the points go by one URL:
//   http://HOST:8086/?db=DATABASE[&rp=POLICY]   InfluxDB 1.x: POST /write?db=...&precision=ns
//   http://HOST:8086/?org=ORG&bucket=BUCKET     InfluxDB 2.x: POST /api/v2/write?...&precision=ns
// A path before them (a proxy's prefix) is kept. The token (2.x; 1.8's
// "user:password") comes from INFLUX_TOKEN in the environment only, is sent
// as "Authorization: Token ..." and appears in no message; a URL that carries
// a password (user:password@, p=, token=) is refused.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_client.h"

namespace zelvora::net {

struct InfluxTarget {
    std::string writeUrl;             // the endpoint, its query complete
    std::string server;               // scheme://host:port, for messages
    std::vector<HttpHeader> headers;  // Authorization when a token is given
};

struct InfluxTargetParse {
    std::optional<InfluxTarget> target;
    std::string error; // when there is no target: what is wrong, never naming the token
};

// The write endpoint of a --influx-url and the token from the environment
// (nullptr or empty: none; 2.x needs one).
InfluxTargetParse InfluxTargetOf(std::string_view url, const char* token);
// The same with the token of INFLUX_TOKEN, the one place it is read from.
InfluxTargetParse InfluxTargetFromEnvironment(std::string_view url);
// Whether INFLUX_TOKEN holds a token.
bool InfluxTokenSet();

struct InfluxWriteSettings {
    std::size_t batchLines = 5000;
    // Tries after the first of a batch answered 429 or 5xx (or not at all).
    int retries = 5;
    // The waits between tries without a Retry-After: first, doubling, at most last.
    std::chrono::milliseconds firstWait{1000};
    std::chrono::milliseconds lastWait{60000};
    // A Retry-After beyond this is not waited for: the write fails instead.
    std::chrono::seconds longestRetryAfter{600};
    // How a wait is waited (tests record it instead).
    std::function<void(std::chrono::milliseconds)> sleep;
};

// Takes line-protocol bytes in pieces of any size and sends every
// batchLines whole lines as one request. After the first failure nothing
// more is sent; Finish tells it.
class InfluxWriter {
public:
    InfluxWriter(HttpClient& client, InfluxTarget target, InfluxWriteSettings settings = {});

    void Append(std::string_view bytes);
    // Sends what is left. False with Error() set when a batch was not written.
    bool Finish();

    const std::string& Error() const { return error_; }
    std::int64_t LinesWritten() const { return linesWritten_; }
    std::int64_t Requests() const { return requests_; }

private:
    void SendBatch(std::string_view lines, std::size_t count);

    HttpClient& client_;
    InfluxTarget target_;
    InfluxWriteSettings settings_;
    std::string pending_;
    std::size_t pendingLines_ = 0;
    std::string error_;
    std::int64_t linesWritten_ = 0;
    std::int64_t requests_ = 0;
};

} // namespace zelvora::net
