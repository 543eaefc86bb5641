/*
 * Downloads a satellite's telemetry from a SatNOGS DB server page by page and stores each page in
 * the mission archive. FetchSatnogsDb runs a one-shot Fetch. Its Run builds the first
 * /api/telemetry/ URL from the query and the archive's fetched-through mark, then loops Get,
 * ReadPage and CommitPage until a page gives no next link. Get paces requests through FetchWaits,
 * retries server errors, time-outs and 429s, and follows redirects only within the base URL's
 * origin, because every request carries the key. Each page is committed as one archive batch, and
 * the last page of an open-ended fetch records the newest time stamp so the next fetch can start
 * there.
 */
#include "net/satnogs_db_fetch.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <set>
#include <thread>
#include <vector>

#include "archive/time_forms.h"
#include "intake/satnogs_payload.h"
#include "net/http_client.h"
#include "net/http_url.h"

namespace zelvora::net {
namespace {

using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

// Server errors, time-outs and dropped connections: this many more tries, the waits doubling.
constexpr int kMoreTries = 3;
constexpr std::chrono::seconds kFirstRetryWait{5};
// 429 without a Retry-After.
constexpr std::chrono::seconds kDefaultRetryAfter{60};
// A server that keeps answering 429, or keeps redirecting, is not waited for forever.
constexpr int kMaxThrottled = 10;
constexpr int kMaxRedirects = 5;
// The server's own words in a message: enough to say why, not a whole page.
constexpr std::size_t kMaxDetail = 200;

// Replaces every occurrence of the key with "(key)", so no message or notice shows it. An empty
// key would match everywhere, hence the early return.
std::string WithoutKey(std::string text, const std::string& key) {
    if (key.empty()) return text;
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
        text.replace(at, key.size(), "(key)");
    return text;
}

// The server's reason for a refusal, from a JSON {"detail": ...} when it gives one.
std::string DetailOf(const HttpResponse& response) {
    // Only a string "detail" is used; any other body gives empty text and the caller adds nothing.
    // Control bytes become spaces and at most kMaxDetail bytes are kept.
    std::string detail;
    const json body = json::parse(response.body, nullptr, false);
    if (body.is_object() && body.contains("detail") && body["detail"].is_string()) detail = body["detail"].get<std::string>();
    std::string shown;
    for (const char c : detail.substr(0, kMaxDetail)) shown += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    return shown;
}

// The rel="next" target of a Link header: <URL>; rel="next", <URL>; rel="prev".
std::optional<std::string> LinkNext(std::string_view header) {
    // Each "<...>" target is paired with the parameter text up to the next '<'. That text is
    // lower-cased and stripped of spaces, so 'rel="next"', 'REL = "next"' and 'rel=next' all
    // match. '<u1>; rel="prev", <u2>; rel="next"' gives "u2", and an unclosed '<' gives nullopt.
    std::size_t at = 0;
    while ((at = header.find('<', at)) != std::string_view::npos) {
        const std::size_t close = header.find('>', at);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view target = header.substr(at + 1, close - at - 1);
        const std::size_t next = header.find('<', close);
        std::string params(header.substr(close + 1, next == std::string_view::npos ? std::string_view::npos : next - close - 1));
        std::transform(params.begin(), params.end(), params.begin(), [](unsigned char c) { return std::tolower(c); });
        params.erase(std::remove(params.begin(), params.end(), ' '), params.end());
        if (params.find("rel=\"next\"") != std::string::npos || params.find("rel=next") != std::string::npos)
            return std::string(target);
        at = close;
    }
    return std::nullopt;
}

// Two hex digits a byte, so empty or odd-length text is refused.
bool IsHex(std::string_view text) {
    return !text.empty() && text.size() % 2 == 0 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Empty text passes; ParseApiTime calls it only on pieces of fixed width or already checked size.
bool Digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// One result of a page, checked and placed.
struct PageFrame {
    // Empty when the result names neither station_id nor observer.
    std::string station;
    std::string timeText; // as the archive keeps SatNOGS times
    FrameBuffer buffer;
    bool stm = false; // the signatures its hex text holds
    bool avr = false;
};

struct PageAnswer {
    std::string url; // where the answer came from (after redirects)
    HttpResponse response;
};

// Holds one fetch's state. Run sets origin_ and source_ before any request, nextAllowed_ paces
// requests, newest_ grows across all pages, and result_ collects counts and the stop message.
class Fetch {
public:
    Fetch(archive::MissionArchive& archive, const SatnogsDbQuery& query, FetchWaits& waits, const SatnogsDbHooks& hooks)
        : archive_(archive), query_(query), waits_(waits), hooks_(hooks) {
        client_.SetCancelFlag(hooks.cancel);
        // With requestsPerMinute 30 the interval is 2 s. nextAllowed_ starts at now, so the first
        // request goes at once.
        interval_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(60.0 / query.requestsPerMinute));
        nextAllowed_ = waits_.Now();
    }

    SatnogsDbResult Run();

private:
    // Every stop message goes through WithoutKey. Returning false lets callers write "return
    // Stop(...)".
    bool Stop(std::string message) {
        result_.error = WithoutKey(std::move(message), query_.key);
        return false;
    }
    bool Cancelled() {
        result_.cancelled = true;
        return Stop("cancelled after " + std::to_string(result_.progress.pages) + " pages");
    }
    void Notice(const std::string& text) {
        if (hooks_.notice) hooks_.notice(WithoutKey(text, query_.key));
    }
    std::string PageName(int page, const std::string& url) const {
        return "page " + std::to_string(page) + " (" + url + ")";
    }
    bool WaitTurn(Clock::time_point notBefore);
    bool Get(int page, std::string url, PageAnswer& answer);
    bool ReadPage(int page, const PageAnswer& answer, std::vector<PageFrame>& frames, std::optional<std::string>& next);
    bool CommitPage(const std::vector<PageFrame>& frames, std::optional<std::int64_t> through);

    archive::MissionArchive& archive_;
    const SatnogsDbQuery& query_;
    FetchWaits& waits_;
    const SatnogsDbHooks& hooks_;
    HttpClient client_;
    UrlOrigin origin_;
    archive::ReceptionSource source_;
    Clock::duration interval_{};
    Clock::time_point nextAllowed_;
    SatnogsDbResult result_;
    std::optional<std::int64_t> newest_; // the newest time stamp read in this fetch
};

// Requests keep the rate asked for: each starts an interval after the one before.
bool Fetch::WaitTurn(Clock::time_point notBefore) {
    // The later of a retry or 429 deadline and the rate interval wins. When no wait is needed
    // WaitUntil is skipped, so the cancel flag is checked again here. The next interval is
    // measured from when this turn is granted.
    const Clock::time_point at = std::max(notBefore, nextAllowed_);
    if (at > waits_.Now() && !waits_.WaitUntil(at, hooks_.cancel)) return false;
    if (hooks_.cancel != nullptr && hooks_.cancel->load()) return false;
    nextAllowed_ = waits_.Now() + interval_;
    ++result_.progress.requests;
    return true;
}

bool Fetch::Get(int page, std::string url, PageAnswer& answer) {
    // Kept per page and apart: a 429 does not use up a server-error try, and redirects have their
    // own limit.
    int failedTries = 0, throttled = 0, redirects = 0;
    Clock::time_point notBefore = waits_.Now();
    for (;;) {
        if (!WaitTurn(notBefore)) return Cancelled();
        HttpRequest request;
        request.url = url;
        // The key rides on every request, which is why redirect targets and next links must stay
        // at origin_.
        request.headers = {{"Authorization", "Token " + query_.key}, {"Accept", "application/json"}};
        request.connectTimeout = std::chrono::seconds(20);
        request.transferTimeout = std::chrono::seconds(120);
        HttpResult result = client_.Perform(request);
        if (result.fault == TransportFault::Cancelled) return Cancelled();

        // A 5xx with a response, or a time-out or dropped connection without one, is retried. The
        // fourth such failure on one page stops the fetch.
        const bool serverError = result.Ok() && result.response->status >= 500;
        const bool transient = result.fault == TransportFault::Timeout || result.fault == TransportFault::Connection;
        if (serverError || transient) {
            const std::string what = serverError ? "HTTP " + std::to_string(result.response->status) + " " +
                                                       result.response->reason
                                                 : result.error;
            if (failedTries == kMoreTries)
                return Stop(PageName(page, url) + ": " + what + ", " + std::to_string(kMoreTries + 1) + " tries: stopped");
            // Doubling by shift: failedTries 0, 1 and 2 wait 5, 10 and 20 s.
            const auto wait = kFirstRetryWait * (1 << failedTries);
            ++failedTries;
            Notice(PageName(page, url) + ": " + what + ": trying again in " + std::to_string(wait.count()) + " s");
            notBefore = waits_.Now() + wait;
            continue;
        }
        // Other faults, such as TLS, a body too large or a bad URL, stop at once.
        if (!result.Ok()) return Stop(PageName(page, url) + ": " + result.error);

        const HttpResponse& response = *result.response;
        if (response.status == 429) {
            if (++throttled > kMaxThrottled)
                return Stop(PageName(page, url) + ": the server still throttles (HTTP 429) after " +
                            std::to_string(kMaxThrottled) + " waits: stopped");
            const auto retryAfter = response.Header("Retry-After");
            std::optional<std::chrono::seconds> wait;
            // The wall clock is needed for an HTTP-date Retry-After. A missing or unreadable value
            // waits 60 s, and the eleventh 429 on one page stops the fetch.
            if (retryAfter) wait = ParseRetryAfter(*retryAfter, waits_.WallNow());
            if (!wait) wait = kDefaultRetryAfter;
            Notice(PageName(page, url) + ": HTTP 429 Too Many Requests: waiting " + std::to_string(wait->count()) + " s");
            notBefore = waits_.Now() + *wait;
            continue;
        }
        if (response.status >= 300 && response.status < 400) {
            const auto location = response.Header("Location");
            // Location is resolved against the current URL, so relative targets work. A target is
            // accepted only when its origin equals origin_, and the sixth redirect for one page
            // stops the fetch. Following a redirect waits for the rate interval only.
            const std::optional<std::string> target = location ? ResolveUrl(url, *location) : std::nullopt;
            if (!target)
                return Stop(PageName(page, url) + ": HTTP " + std::to_string(response.status) + " without a place to go");
            const auto origin = OriginOf(*target);
            if (!origin || !(*origin == origin_))
                return Stop(PageName(page, url) + ": the server redirects to " + (origin ? origin->Text() : *target) +
                            ", not " + origin_.Text() + ": refused (the key goes to " + origin_.Text() + " only)");
            if (++redirects > kMaxRedirects) return Stop(PageName(page, url) + ": too many redirects");
            url = *target;
            notBefore = waits_.Now();
            continue;
        }
        if (response.status != 200) {
            std::string message = PageName(page, url) + ": HTTP " + std::to_string(response.status);
            if (!response.reason.empty()) message += " " + response.reason;
            if (const std::string detail = DetailOf(response); !detail.empty()) message += ": " + detail;
            if (response.status == 401 || response.status == 403) message += " (is the SatNOGS DB key right?)";
            return Stop(message);
        }
        // The URL after redirects, so a relative next link resolves against where the page really
        // came from.
        answer.url = url;
        answer.response = std::move(result.response).value();
        return true;
    }
}

bool Fetch::ReadPage(int page, const PageAnswer& answer, std::vector<PageFrame>& frames, std::optional<std::string>& next) {
    const std::string name = PageName(page, answer.url);
    const HttpResponse& response = answer.response;
    const json body = json::parse(response.body, nullptr, false);
    // A non-JSON answer whose Content-Type holds "html", or whose body starts with '<', is named
    // as an HTML page.
    if (body.is_discarded()) {
        const std::string type(response.Header("Content-Type").value_or(""));
        const auto start = response.body.find_first_not_of(" \t\r\n");
        const bool html = type.find("html") != std::string::npos || (start != std::string::npos && response.body[start] == '<');
        return Stop(name + (html ? ": the server answered with an HTML page, not the API's JSON"
                                 : ": the answer is not JSON"));
    }
    const json* results = nullptr;
    next.reset();
    bool nextGiven = false;
    // Two shapes are read. A bare array pages only by a Link header. An object with "results" may
    // carry "next"; when "next" is present, even as null (the last page), the Link header is not
    // consulted.
    if (body.is_array()) {
        results = &body;
    } else if (body.is_object() && body.contains("results") && body["results"].is_array()) {
        results = &body["results"];
        if (body.contains("next")) {
            nextGiven = true;
            if (body["next"].is_string()) next = body["next"].get<std::string>();
            else if (!body["next"].is_null()) return Stop(name + ": \"next\" is not a URL");
        }
    } else {
        return Stop(name + ": the answer is not a list of frames");
    }
    if (!nextGiven) {
        if (const auto link = response.Header("Link")) next = LinkNext(*link);
    }

    frames.clear();
    frames.reserve(results->size());
    int index = 0;
    for (const json& item : *results) {
        ++index;
        const std::string where = name + ", result " + std::to_string(index);
        if (!item.is_object()) return Stop(where + ": not a frame");
        for (const char* field : {"frame", "timestamp"})
            if (!item.contains(field) || !item[field].is_string()) return Stop(where + ": no \"" + field + "\"");
        const std::string hex = item["frame"].get<std::string>();
        const std::string stamp = item["timestamp"].get<std::string>();
        if (!IsHex(hex)) return Stop(where + ": the frame is not hex text (two digits a byte)");
        // The time becomes UTC milliseconds, then text in the archive's SatNOGS form.
        const std::optional<std::int64_t> millis = ParseApiTime(stamp);
        if (!millis) return Stop(where + ": cannot read the time stamp \"" + stamp.substr(0, 60) + "\"");
        PageFrame frame;
        // The station comes from station_id as an integer or string, else from observer, else it
        // stays empty.
        if (item.contains("station_id") && item["station_id"].is_number_integer())
            frame.station = std::to_string(item["station_id"].get<std::int64_t>());
        else if (item.contains("station_id") && item["station_id"].is_string())
            frame.station = item["station_id"].get<std::string>();
        else if (item.contains("observer") && item["observer"].is_string())
            frame.station = item["observer"].get<std::string>();
        frame.timeText = archive::TimeTextOf(*millis, archive::TimeForm::Satnogs);
        // stm and avr record which signatures the frame holds; CommitPage counts a frame with
        // neither but does not store it.
        const DecodedFrame decoded = PlaceSatnogsFrame(frame.buffer, frame.timeText, hex);
        frame.stm = decoded.stm;
        frame.avr = decoded.avr;
        // newest_ keeps the latest time across every page of this fetch, not only this one.
        newest_ = std::max(newest_.value_or(*millis), *millis);
        frames.push_back(std::move(frame));
    }
    return true;
}

bool Fetch::CommitPage(const std::vector<PageFrame>& frames, std::optional<std::int64_t> through) {
    // The page is one batch: a failed add, station or mark rolls it all back, so a page is stored
    // whole or not at all.
    if (!archive_.BeginBatch(source_)) return Stop(archive_.Error());
    std::optional<std::string> station;
    std::int64_t notTelemetry = 0;
    bool written = true;
    // Newest first on the page: added from the oldest, as the SatNOGS reader adds an export's lines.
    for (auto frame = frames.rbegin(); written && frame != frames.rend(); ++frame) {
        if (!frame->stm && !frame->avr) {
            ++notTelemetry;
            continue;
        }
        // The station is set only when it changes between consecutive stored frames. station
        // starts empty, so the first stored frame always sets it.
        if (station != frame->station) {
            written = archive_.SetBatchStation(frame->station);
            station = frame->station;
        }
        written = written && archive_.Add({frame->timeText, frame->buffer.FirstSlots(kTelemetryDataBytes), std::nullopt,
                                           frame->stm, frame->avr});
    }
    // The fetched-through mark is written in the same batch, so it moves only together with the
    // frames.
    if (written && through) written = archive_.SetFetchedThrough(*through);
    if (!written) {
        archive_.RollbackBatch();
        return Stop(archive_.Error());
    }
    if (!archive_.CommitBatch()) return Stop(archive_.Error());
    const archive::AddedCounts& counts = archive_.BatchCounts();
    result_.added += counts;
    SatnogsDbProgress& progress = result_.progress;
    ++progress.pages;
    progress.framesAdded += counts.framesAdded;
    progress.alreadyKept += counts.receptionsAdded + counts.alreadyHeld;
    progress.notTelemetry += notTelemetry;
    // The hook sees running totals after each commit.
    if (hooks_.pageCommitted) hooks_.pageCommitted(progress);
    return true;
}

SatnogsDbResult Fetch::Run() {
    const auto origin = OriginOf(query_.baseUrl);
    const auto source = SatnogsDbSource(query_);
    if (!origin || !source) {
        Stop("the SatNOGS DB URL " + query_.baseUrl + " is not an http:// or https:// URL");
        return result_;
    }
    origin_ = *origin;
    source_ = *source;
    if (query_.key.empty()) {
        Stop("no SatNOGS DB key");
        return result_;
    }
    std::optional<std::int64_t> start = query_.from;
    // Without from, the start is the mark the archive keeps for this source; a false return is an
    // archive error. When start stays empty, no start= is sent.
    if (!start && !archive_.FetchedThrough(source_, start)) {
        Stop(archive_.Error());
        return result_;
    }
    std::string base = query_.baseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::string url = base + "/api/telemetry/?satellite=" + std::to_string(query_.norad);
    // ApiTimeText gives "YYYY-MM-DDTHH:MM:SSZ", and QueryEscape %-encodes its ':' characters.
    if (start) url += "&start=" + QueryEscape(ApiTimeText(*start));
    if (query_.to) url += "&end=" + QueryEscape(ApiTimeText(*query_.to));

    // Each URL asked as a page start, before any redirects, so a next link that points back is
    // refused rather than looped.
    std::set<std::string> asked;
    std::vector<PageFrame> frames;
    for (int page = 1;; ++page) {
        asked.insert(url);
        PageAnswer answer;
        std::optional<std::string> next;
        if (!Get(page, url, answer) || !ReadPage(page, answer, frames, next)) return result_;
        // The page is kept before where it leads is judged: only the way on is refused.
        std::optional<std::string> nextUrl;
        std::string refusal;
        if (next) {
            nextUrl = ResolveUrl(answer.url, *next);
            const auto nextOrigin = nextUrl ? OriginOf(*nextUrl) : std::nullopt;
            if (!nextOrigin || !(*nextOrigin == origin_))
                refusal = PageName(page, answer.url) + ": the next page lies at " +
                          (nextOrigin ? nextOrigin->Text() : std::string("an address that cannot be read")) + ", not " +
                          origin_.Text() + ": refused (the key goes to " + origin_.Text() + " only)";
            else if (asked.count(*nextUrl) != 0)
                refusal = PageName(page, answer.url) + ": the next page is one already read";
        }
        // The last page of a fetch that asked up to now moves the start of the next.
        const bool last = !next;
        // The mark is set only on the last page and only when no end bound was given. If no frame
        // was read, newest_ is empty and no mark is written.
        const std::optional<std::int64_t> through = last && !query_.to ? newest_ : std::nullopt;
        if (!CommitPage(frames, through)) return result_;
        if (!refusal.empty()) {
            Stop(refusal);
            return result_;
        }
        if (last) break;
        url = *nextUrl;
    }
    // Reached only when the last page was committed without a refusal.
    result_.complete = true;
    return result_;
}

} // namespace

std::chrono::steady_clock::time_point RealWaits::Now() { return std::chrono::steady_clock::now(); }

std::chrono::system_clock::time_point RealWaits::WallNow() { return std::chrono::system_clock::now(); }

// Sleeps in steps of at most 100 ms, so a raised cancel flag ends the wait within about that time.
// It returns false only on cancel.
bool RealWaits::WaitUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool>* cancel) {
    for (;;) {
        if (cancel != nullptr && cancel->load()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(100)));
    }
}

std::optional<archive::ReceptionSource> SatnogsDbSource(const SatnogsDbQuery& query) {
    const auto origin = OriginOf(query.baseUrl);
    if (!origin) return std::nullopt;
    // The origin's text without its scheme: "db.satnogs.org", "127.0.0.1:8080".
    const std::string where = origin->Text().substr(origin->scheme.size() + 3);
    return archive::ReceptionSource{{}, archive::SourceKind::SatnogsDb, where + " norad " + std::to_string(query.norad)};
}

std::optional<std::int64_t> ParseApiTime(std::string_view text) {
    // Takes "YYYY-MM-DD", then 'T', 't' or a space, then "HH:MM:SS", with an optional fraction and
    // zone. Position 10 is set to 'T' so ParseRangeBound sees one form.
    if (text.size() < 19 || (text[10] != 'T' && text[10] != 't' && text[10] != ' ')) return std::nullopt;
    std::string head(text.substr(0, 19));
    head[10] = 'T';
    if (!Digits(head.substr(0, 4)) || !Digits(head.substr(5, 2)) || !Digits(head.substr(8, 2)) ||
        !Digits(head.substr(11, 2)) || !Digits(head.substr(14, 2)) || !Digits(head.substr(17, 2)))
        return std::nullopt;
    std::optional<std::int64_t> millis = archive::ParseRangeBound(head);
    if (!millis) return std::nullopt;
    std::string_view rest = text.substr(19);
    // Fractional seconds: the export gives whole seconds, and so does the archive.
    if (!rest.empty() && (rest.front() == '.' || rest.front() == ',')) {
        // The fraction needs at least one digit after '.' or ',', so a time ending in "00." is
        // refused.
        std::size_t digits = 1;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
        if (digits == 1) return std::nullopt;
        rest.remove_prefix(digits);
    }
    if (rest.empty() || rest == "Z" || rest == "z") return millis;
    if (rest.front() != '+' && rest.front() != '-') return std::nullopt;
    const int sign = rest.front() == '-' ? -1 : 1;
    std::string zone(rest.substr(1));
    zone.erase(std::remove(zone.begin(), zone.end(), ':'), zone.end());
    if ((zone.size() != 2 && zone.size() != 4) || !Digits(zone)) return std::nullopt;
    const int hours = std::stoi(zone.substr(0, 2));
    const int minutes = zone.size() == 4 ? std::stoi(zone.substr(2, 2)) : 0;
    if (hours > 23 || minutes > 59) return std::nullopt;
    // The offset is taken away to reach UTC: "T02:00:00+02:00" gives the same instant as
    // "T00:00:00Z", and "-05" adds five hours.
    return *millis - sign * (hours * 3600000LL + minutes * 60000LL);
}

std::string ApiTimeText(std::int64_t millis) {
    // Relies on the archive's SatNOGS form splitting date and time at index 10; the 'T' and 'Z'
    // turn it into the API's ISO form.
    std::string text = archive::TimeTextOf(millis, archive::TimeForm::Satnogs);
    text[10] = 'T';
    return text + "Z";
}

SatnogsDbResult FetchSatnogsDb(archive::MissionArchive& archive, const SatnogsDbQuery& query, FetchWaits& waits,
                               const SatnogsDbHooks& hooks) {
    // Each call builds a new Fetch with its own HttpClient, so a kept connection lasts only for
    // this fetch.
    return Fetch(archive, query, waits, hooks).Run();
}

} // namespace zelvora::net
