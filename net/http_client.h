// A small HTTP client over libcurl for the program's network features (the
// SatNOGS DB fetch, InfluxDB writes). One request at a time; the connection
// is kept between requests to the same server.
//
// TLS is verified against the system's certificates (libcurl's default CA
// bundle) and cannot be turned off. Redirects are not followed: a 3xx comes
// back as the response, and the caller decides whether its Location may be
// asked (one that leaves the server a secret was meant for is refused).
// Every request says "User-Agent: zelvora/<version>".
//
// The client never logs or prints a request: headers such as Authorization
// stay between the caller and the server.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora::net {

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    std::string method = "GET"; // GET, HEAD, POST, PUT, DELETE ...
    std::string url;            // http:// or https:// only
    std::vector<HttpHeader> headers;
    std::string body;           // sent for methods other than GET and HEAD
    std::chrono::milliseconds connectTimeout{10000};
    // The whole exchange, connecting included, from the first byte sent to the last received.
    std::chrono::milliseconds transferTimeout{60000};
    // A response body beyond this is a transport error (a server gone wrong must not fill memory).
    std::size_t maxBodyBytes = 64u << 20;
};

struct HttpResponse {
    long status = 0;
    std::string reason;               // the status line's reason text, e.g. "Unauthorized"
    std::vector<HttpHeader> headers;  // of the final response, in the order received
    std::string body;

    // The first header of that name (case-insensitive); nullopt when there is none.
    std::optional<std::string_view> Header(std::string_view name) const;
};

// Why no response came.
enum class TransportFault {
    None,
    Timeout,     // connect or transfer time-out
    Connection,  // refused, reset, dropped mid-body, name not found
    Tls,         // certificate or handshake failure
    Cancelled,   // the cancel flag was raised
    TooLarge,    // body beyond maxBodyBytes
    Other,       // bad URL, unsupported scheme, out of memory
};

struct HttpResult {
    std::optional<HttpResponse> response; // set when a whole response arrived
    TransportFault fault = TransportFault::None;
    std::string error;                    // what went wrong, for a message; empty with a response

    bool Ok() const { return response.has_value(); }
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A flag that, once true, ends the request in progress (and each later
    // one) with TransportFault::Cancelled; nullptr for none. Read from the
    // transfer thread about every second, and at once while bytes flow.
    void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }

    // Sends the request and waits for the whole response or a fault.
    HttpResult Perform(const HttpRequest& request);

private:
    void* curl_ = nullptr; // CURL*, kept to reuse the connection
    const std::atomic<bool>* cancel_ = nullptr;
};

// The User-Agent every request carries: "zelvora/<version>".
std::string UserAgent();

// The wait a Retry-After value asks for: delta-seconds ("120") or an HTTP
// date ("Wed, 21 Oct 2015 07:28:00 GMT", the obsolete forms too), measured
// from now; a date in the past waits 0. nullopt for anything else.
std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value, std::chrono::system_clock::time_point now);

} // namespace zelvora::net
