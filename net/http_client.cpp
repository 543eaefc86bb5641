/*
 * Runs HTTP requests over one reused libcurl easy handle, with the library initialised once per
 * process. Perform resets the handle, points the body, header and progress callbacks at a local
 * Exchange, runs the transfer, then turns the outcome into a response or a TransportFault with a
 * message. The body callback enforces the size limit, the header callback keeps only the last
 * response's status line and headers, and the progress callback polls the cancel flag.
 * ParseRetryAfter reads a Retry-After value as seconds or as an HTTP date.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>

#include "version_config.h"

namespace zelvora::net {
namespace {

// Case is folded byte by byte, so "retry-after" finds "Retry-After".
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // Trailing CR and LF go too, since libcurl hands each header line over with its line end.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// What the callbacks fill while one request runs.
struct Exchange {
    HttpResponse response;
    // Copied from the request; the body may reach it but not pass it.
    std::size_t maxBodyBytes = 0;
    // Lets Perform tell the refused write apart from other libcurl failures.
    bool tooLarge = false;
    // Null means the request cannot be cancelled.
    const std::atomic<bool>* cancel = nullptr;
};

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t bytes = size * count;
    // With a limit of 1000, 900 bytes held and 200 arriving, 1100 exceeds it, so none of the piece
    // is kept.
    if (exchange.response.body.size() + bytes > exchange.maxBodyBytes) {
        exchange.tooLarge = true;
        return 0; // libcurl ends the transfer with a write error
    }
    exchange.response.body.append(data, bytes);
    return bytes;
}

// Header lines of each response (an interim 100 Continue, say) replace those before.
std::size_t TakeHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& response = static_cast<Exchange*>(user)->response;
    const std::size_t bytes = size * count;
    const std::string_view line = Trimmed(std::string_view(data, bytes));
    if (line.starts_with("HTTP/")) {
        response.headers.clear();
        response.reason.clear();
        // "HTTP/1.1 401 Unauthorized": the reason follows the code (HTTP/2 sends none).
        const std::size_t code = line.find(' ');
        // "HTTP/2 200" has no space after the code, so reason stays npos and the reason text stays
        // empty.
        const std::size_t reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
        if (reason != std::string_view::npos) response.reason = std::string(Trimmed(line.substr(reason + 1)));
        return bytes;
    }
    const std::size_t colon = line.find(':');
    // The blank line that ends the headers and a line opening with ':' add no header.
    if (colon != std::string_view::npos && colon > 0)
        response.headers.push_back({std::string(line.substr(0, colon)), std::string(Trimmed(line.substr(colon + 1)))});
    return bytes;
}

int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const std::atomic<bool>* cancel = static_cast<Exchange*>(user)->cancel;
    // A nonzero return makes libcurl abort the transfer with CURLE_ABORTED_BY_CALLBACK, which
    // FaultOf maps to Cancelled.
    return cancel != nullptr && cancel->load() ? 1 : 0;
}

TransportFault FaultOf(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return TransportFault::Timeout;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    // Failures of reaching or talking to the server, as against TLS or time-outs; anything
    // unlisted falls to Other.
    case CURLE_WEIRD_SERVER_REPLY: return TransportFault::Connection;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return TransportFault::Tls;
    case CURLE_ABORTED_BY_CALLBACK: return TransportFault::Cancelled;
    default: return TransportFault::Other;
    }
}

void InitialiseLibrary() {
    static std::once_flag once;
    // call_once runs the global setup once even when clients are built on several threads at once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

std::optional<std::string_view> HttpResponse::Header(std::string_view name) const {
    for (const HttpHeader& header : headers)
        if (SameName(header.name, name)) return std::string_view(header.value);
    return std::nullopt;
}

std::string UserAgent() { return "zelvora/" ZELVORA_VERSION; }

HttpClient::HttpClient() {
    InitialiseLibrary();
    // A failed init leaves curl_ null, which Perform reports as an Other fault instead of using
    // it.
    curl_ = curl_easy_init();
}

HttpClient::~HttpClient() {
    if (curl_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

HttpResult HttpClient::Perform(const HttpRequest& request) {
    HttpResult result;
    CURL* curl = static_cast<CURL*>(curl_);
    if (curl == nullptr) {
        result.fault = TransportFault::Other;
        result.error = "cannot start an HTTP client (libcurl)";
        return result;
    }
    // A reset handle keeps its connections: the next page goes over the same one.
    curl_easy_reset(curl);

    Exchange exchange;
    exchange.maxBodyBytes = request.maxBodyBytes;
    exchange.cancel = cancel_;
    // Stays empty when libcurl writes no detail, and then the code's generic text is used below.
    char errorText[CURL_ERROR_SIZE] = "";
    const std::string userAgent = UserAgent();

    curl_slist* headers = nullptr;
    for (const HttpHeader& header : request.headers)
        headers = curl_slist_append(headers, (header.name + ": " + header.value).c_str());
    // libcurl would add "Expect: 100-continue" to larger bodies and wait for the answer.
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Only http and https are allowed, and redirects are not followed, so a 3xx answer comes back
    // as a response.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // time-outs without SIGALRM: safe off the main thread
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.transferTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, ""); // whatever libcurl can decompress
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, TakeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        // Any other method sends the body as POST data; "PUT" becomes a POST with the verb
        // replaced. libcurl reads the body from request during the transfer.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        if (request.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    // Every HTTP status, 404 and 500 included, is a success here; the caller reads the status.
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        exchange.response.status = status;
        result.response = std::move(exchange.response);
        return result;
    }
    // Checked before FaultOf: the refused write ends as a write error, which FaultOf would call
    // Other.
    if (exchange.tooLarge) {
        result.fault = TransportFault::TooLarge;
        result.error = "the answer is larger than " + std::to_string(request.maxBodyBytes) + " bytes";
        return result;
    }
    result.fault = FaultOf(code);
    // A cancel gets a fixed text; otherwise libcurl's detail, else the code's generic text.
    result.error = result.fault == TransportFault::Cancelled ? std::string("cancelled")
                   : errorText[0] != '\0'                    ? std::string(errorText)
                                                             : std::string(curl_easy_strerror(code));
    return result;
}

std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view value, std::chrono::system_clock::time_point now) {
    value = Trimmed(value);
    if (value.empty()) return std::nullopt;
    // "120" gives 120 s; from_chars still refuses digits beyond the int64 range.
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int64_t seconds = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
        return std::chrono::seconds(seconds);
    }
    // An HTTP date in any of its three forms; libcurl's parser reads them all.
    // It also reads looser texts, so a date is asked to name its weekday or month first.
    if (!std::isalpha(static_cast<unsigned char>(value.front()))) return std::nullopt;
    const std::string text(value);
    const time_t when = curl_getdate(text.c_str(), nullptr);
    // curl_getdate gives -1 for a text it cannot read.
    if (when == -1) return std::nullopt;
    const auto wait = std::chrono::system_clock::from_time_t(when) - now;
    // A date already past gives 0, and a 1.2 s wait rounds up to 2 s.
    return std::max(std::chrono::seconds(0), std::chrono::ceil<std::chrono::seconds>(wait));
}

} // namespace zelvora::net
