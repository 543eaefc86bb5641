/*
 * Turns a user's InfluxDB URL and a token into a write endpoint with headers, then sends
 * line-protocol text to it in batches through a shared HttpClient. InfluxTargetOf checks the URL
 * and builds the InfluxTarget. InfluxWriter gathers bytes in pending_, counts whole lines, and
 * passes each full batch to SendBatch. SendBatch retries 429, 5xx, time-outs and broken
 * connections, with doubling waits or the server's Retry-After. Once error_ is set, Append and
 * Finish send nothing more, so a caller must call Finish to flush the last partial batch and learn
 * the outcome.
 */
#include "net/influx_writer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

namespace zelvora::net {

namespace {

// Frees libcurl's text in its destructor, so PartOf can return from any point without leaking.
struct UrlPart {
    char* text = nullptr;
    ~UrlPart() { curl_free(text); }
};

std::optional<std::string> PartOf(CURLU* url, CURLUPart part) {
    UrlPart value;
    if (curl_url_get(url, part, &value.text, 0) != CURLUE_OK || value.text == nullptr) return std::nullopt;
    return std::string(value.text);
}

// Splits on '&' without %-decoding. Empty items such as those from "a=1&&b=2" or a trailing '&'
// are skipped, and a key without '=' gets an empty value: "db=x&rp" gives ("db","x") and
// ("rp",""). The <= bound lets the segment after the last '&' be read.
std::vector<std::pair<std::string, std::string>> QueryPairs(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t start = 0; start <= query.size();) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string item = query.substr(start, end - start);
        if (!item.empty()) {
            const std::size_t equals = item.find('=');
            pairs.emplace_back(item.substr(0, equals), equals == std::string::npos ? "" : item.substr(equals + 1));
        }
        start = end + 1;
    }
    return pairs;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// What the server said went wrong: InfluxDB answers {"error": ...} (1.x) or
// {"message": ...} (2.x); any other body is shown as it came, shortened.
std::string ServerText(const HttpResponse& response) {
    // With exceptions off, bad JSON parses to a discarded value, so an HTML error page falls
    // through to the raw text. Control bytes become spaces so the message stays on one line.
    const nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
    if (body.is_object())
        for (const char* key : {"error", "message"})
            if (body.contains(key) && body[key].is_string()) return body[key].get<std::string>();
    std::string text = response.body.substr(0, 300);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text;
}

std::string StatusText(const HttpResponse& response) {
    std::string text = "HTTP " + std::to_string(response.status);
    if (!response.reason.empty()) text += " " + response.reason;
    const std::string said = ServerText(response);
    if (!said.empty()) text += ": " + said;
    return text;
}

} // namespace

InfluxTargetParse InfluxTargetFromEnvironment(std::string_view url) {
    return InfluxTargetOf(url, std::getenv("INFLUX_TOKEN"));
}

bool InfluxTokenSet() {
    const char* token = std::getenv("INFLUX_TOKEN");
    return token != nullptr && token[0] != '\0';
}

InfluxTargetParse InfluxTargetOf(std::string_view text, const char* token) {
    InfluxTargetParse parse;
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) {
        parse.error = "--influx-url needs a URL such as http://HOST:8086/?db=DATABASE";
        return parse;
    }
    const std::string scheme = PartOf(url.get(), CURLUPART_SCHEME).value_or("");
    if (scheme != "http" && scheme != "https") {
        parse.error = "--influx-url takes http:// or https://, not " + scheme + "://";
        return parse;
    }
    // A secret on the command line is seen by every user of the machine.
    const char* const secretHint = ": give the token in the environment variable INFLUX_TOKEN instead";
    if (PartOf(url.get(), CURLUPART_PASSWORD)) {
        parse.error = std::string("--influx-url must not carry a password") + secretHint;
        return parse;
    }
    const auto pairs = QueryPairs(PartOf(url.get(), CURLUPART_QUERY).value_or(""));
    bool database = false, bucket = false, org = false;
    std::string query;
    for (const auto& [key, value] : pairs) {
        if (key == "p" || key == "password" || key == "token") {
            parse.error = "--influx-url must not carry " + key + "=" + secretHint;
            return parse;
        }
        if (key == "precision") continue; // the points are in nanoseconds
        // Each flag needs a non-empty value, so "db=" alone counts as no database.
        database |= key == "db" && !value.empty();
        bucket |= key == "bucket" && !value.empty();
        org |= (key == "org" || key == "orgID") && !value.empty();
        // Every kept pair is followed by '&' so that precision=ns can close the query: "db=x&rp=y"
        // becomes "db=x&rp=y&precision=ns".
        query += key + "=" + value + "&";
    }
    const bool hasToken = token != nullptr && *token != '\0';
    // Equality catches both neither and both, so exactly one of db= and bucket= picks the 1.x or
    // the 2.x endpoint.
    if (database == bucket) {
        parse.error = "--influx-url needs ?db=DATABASE (InfluxDB 1.x) or ?org=ORG&bucket=BUCKET (InfluxDB 2.x)";
        return parse;
    }
    if (bucket && !org) {
        parse.error = "--influx-url: InfluxDB 2.x needs org=ORG beside bucket=";
        return parse;
    }
    if (bucket && !hasToken) {
        parse.error = "--influx-url: InfluxDB 2.x needs its token in the environment variable INFLUX_TOKEN";
        return parse;
    }
    const std::string host = PartOf(url.get(), CURLUPART_HOST).value_or("");
    const std::optional<std::string> port = PartOf(url.get(), CURLUPART_PORT);
    InfluxTarget target;
    // Without CURLU_DEFAULT_PORT the port part is absent when the URL gives none, so server then
    // carries no port.
    target.server = scheme + "://" + host + (port ? ":" + *port : "");
    std::string path = PartOf(url.get(), CURLUPART_PATH).value_or("/");
    const std::string_view endpoint = bucket ? "/api/v2/write" : "/write";
    if (!EndsWith(path, endpoint)) {
        while (!path.empty() && path.back() == '/') path.pop_back();
        path += endpoint;
    }
    target.writeUrl = target.server + path + "?" + query + "precision=ns";
    target.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
    // The token goes into this header only, never into writeUrl or into any error text built
    // above.
    if (hasToken) target.headers.push_back({"Authorization", std::string("Token ") + token});
    parse.target = std::move(target);
    return parse;
}

InfluxWriter::InfluxWriter(HttpClient& client, InfluxTarget target, InfluxWriteSettings settings)
    : client_(client), target_(std::move(target)), settings_(std::move(settings)) {
    // Without a given sleep a real thread sleep is used, so SendBatch can always call
    // settings_.sleep.
    if (!settings_.sleep) settings_.sleep = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); };
}

void InfluxWriter::Append(std::string_view bytes) {
    // After a failed batch every later byte is dropped.
    if (!error_.empty()) return;
    // Lines are counted as they come; a batch ends at its last line's LF.
    std::size_t at = 0;
    while (at < bytes.size()) {
        const void* found = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
        if (found == nullptr) {
            pending_.append(bytes.substr(at));
            return;
        }
        // end is one past the LF, so each piece appended to pending_ keeps its newline.
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) + 1;
        pending_.append(bytes.substr(at, end - at));
        at = end;
        // This is an equality test, so a batchLines of 0 never matches and every line waits for
        // Finish.
        if (++pendingLines_ == settings_.batchLines) {
            SendBatch(pending_, pendingLines_);
            pending_.clear();
            pendingLines_ = 0;
            if (!error_.empty()) return;
        }
    }
}

bool InfluxWriter::Finish() {
    // A last line without an LF still counts: "a 1\nb 2" holds one counted line, and the missing
    // LF adds one, giving a count of 2.
    if (error_.empty() && !pending_.empty()) SendBatch(pending_, pendingLines_ + (pending_.back() == '\n' ? 0 : 1));
    pending_.clear();
    pendingLines_ = 0;
    return error_.empty();
}

void InfluxWriter::SendBatch(std::string_view lines, std::size_t count) {
    HttpRequest request;
    request.method = "POST";
    request.url = target_.writeUrl;
    request.headers = target_.headers;
    request.body.assign(lines);
    // The back-off wait doubles up to lastWait. With the defaults, the five retries wait 1, 2, 4,
    // 8 and 16 s, unless a Retry-After replaces one of them.
    std::chrono::milliseconds growing = settings_.firstWait;
    for (int attempt = 0;; ++attempt) {
        const HttpResult result = client_.Perform(request);
        // Counts every try, retries included.
        ++requests_;
        const HttpResponse* response = result.response ? &*result.response : nullptr;
        if (response != nullptr && response->status >= 200 && response->status < 300) {
            // Only a 2xx adds the batch's lines to linesWritten_.
            linesWritten_ += static_cast<std::int64_t>(count);
            return;
        }
        // The server is busy or failed for now, or the connection broke: worth another try.
        const bool retry = response != nullptr ? response->status == 429 || response->status >= 500
                                               : result.fault == TransportFault::Timeout ||
                                                     result.fault == TransportFault::Connection;
        const std::string what = response != nullptr ? StatusText(*response) : result.error;
        const std::string written = " (" + std::to_string(linesWritten_) + " points written before)";
        if (!retry) {
            error_ = "InfluxDB at " + target_.server + " did not take the points: " + what + written;
            return;
        }
        // attempt counts from 0, so retries = 5 allows six requests before the batch fails.
        if (attempt == settings_.retries) {
            error_ = "InfluxDB at " + target_.server + " did not take the points after " + std::to_string(attempt + 1) +
                     " tries: " + what + written;
            return;
        }
        std::chrono::milliseconds wait = growing;
        // A Retry-After that parses sets this one wait only, and growing still doubles. One above
        // longestRetryAfter ends the write rather than stall it.
        if (const auto header = response != nullptr ? response->Header("Retry-After") : std::nullopt) {
            if (const auto asked = ParseRetryAfter(*header, std::chrono::system_clock::now())) {
                if (*asked > settings_.longestRetryAfter) {
                    error_ = "InfluxDB at " + target_.server + " asked to wait " + std::to_string(asked->count()) +
                             " s before writing again: " + what + written;
                    return;
                }
                wait = *asked;
            }
        }
        settings_.sleep(wait);
        growing = std::min(growing * 2, settings_.lastWait);
    }
}

} // namespace zelvora::net
