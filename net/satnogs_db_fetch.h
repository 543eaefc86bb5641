// Fetches a satellite's frames from the SatNOGS DB API into the mission
// archive: GET {base}/api/telemetry/?satellite=N[&start=..][&end=..] with
// "Authorization: Token {key}", page after page as the answers link them
// (a bare array with a Link rel="next" header, or {"next", "results"}),
// never by computing page numbers. Each page is one archive batch,
// committed when it is read; its frames keep their station (station_id,
// else observer) under the source "<host> norad N" of kind satnogs-db.
//
// Without a start time a fetch asks from where the last whole fetch of this
// satellite from this server ended (MissionArchive::FetchedThrough): pages
// come newest first, so a fetch stopped part-way holds the newest frames but
// not the older ones, and the next fetch asks for them again (what is kept
// already is counted, not added twice).
//
// The server's throttling is respected: requests are spaced to the rate
// asked for; 429 waits as Retry-After says (60 s without one); server
// errors, time-outs and dropped connections are tried three more times
// after growing waits. Every other fault stops the fetch with a message
// naming the page. The key goes to the base URL's scheme, host and port
// only: a next page or a redirect elsewhere is refused.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "archive/mission_archive.h"

namespace zelvora::net {

inline constexpr const char* kSatnogsDbDefaultBase = "https://db.satnogs.org";

struct SatnogsDbQuery {
    std::string baseUrl = kSatnogsDbDefaultBase;
    std::int64_t norad = 0;
    std::optional<std::int64_t> from; // ms since 1970 UTC: the API's start (inclusive)
    std::optional<std::int64_t> to;   // and end
    double requestsPerMinute = 6;
    std::string key; // the API key: goes into the Authorization header, nowhere else
};

// How far a fetch has come; sent after each page is committed.
struct SatnogsDbProgress {
    int pages = 0;                 // pages committed
    int requests = 0;              // requests sent (retries and redirects too)
    std::int64_t framesAdded = 0;  // frames the archive did not hold
    std::int64_t alreadyKept = 0;  // frames it held already (another station's or this one's)
    std::int64_t notTelemetry = 0; // frames without a telemetry signature of this satellite, left out
};

struct SatnogsDbResult {
    bool complete = false;  // every page asked for was fetched
    bool cancelled = false;
    std::string error;      // why not complete (names the page); never holds the key
    SatnogsDbProgress progress;
    archive::AddedCounts added; // the archive's counts summed over the pages
};

// The clock and the waits of a fetch. Tests shorten the waits by giving
// one that records them and returns at once.
class FetchWaits {
public:
    virtual ~FetchWaits() = default;
    virtual std::chrono::steady_clock::time_point Now() = 0;
    // For a Retry-After given as a date.
    virtual std::chrono::system_clock::time_point WallNow() = 0;
    // Waits until `until`; false when cancel turned true meanwhile.
    virtual bool WaitUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool>* cancel) = 0;
};

// Real time: waits in short slices so that a Cancel ends them within a tenth of a second.
class RealWaits final : public FetchWaits {
public:
    std::chrono::steady_clock::time_point Now() override;
    std::chrono::system_clock::time_point WallNow() override;
    bool WaitUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool>* cancel) override;
};

struct SatnogsDbHooks {
    std::function<void(const SatnogsDbProgress&)> pageCommitted;
    // A wait or a retry worth telling ("HTTP 429 on page 3: waiting 60 s").
    std::function<void(std::string_view)> notice;
    const std::atomic<bool>* cancel = nullptr; // the window's Cancel
};

// The source a query's frames are kept under: kind satnogs-db, name
// "<host[:port]> norad <N>" (the port only when not the scheme's own).
// nullopt when the base URL is not an http:// or https:// URL.
std::optional<archive::ReceptionSource> SatnogsDbSource(const SatnogsDbQuery& query);

// Fetches the query's frames into archive; see the top of this file.
SatnogsDbResult FetchSatnogsDb(archive::MissionArchive& archive, const SatnogsDbQuery& query, FetchWaits& waits,
                               const SatnogsDbHooks& hooks = {});

// An API time stamp ("2024-05-01T10:22:33Z", fractional seconds and a
// +hh:mm offset possible) as ms since 1970 UTC, truncated to whole seconds
// as the SatNOGS export gives them; nullopt when it cannot be read.
std::optional<std::int64_t> ParseApiTime(std::string_view text);
// ms since 1970 as the API's start/end take it: "2024-05-01T10:22:33Z".
std::string ApiTimeText(std::int64_t millis);

} // namespace zelvora::net
