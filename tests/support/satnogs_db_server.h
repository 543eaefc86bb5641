// A SatNOGS DB API of the tests' own on 127.0.0.1: GET /api/telemetry/
// with satellite, start, end (inclusive start, exclusive end) and an opaque
// cursor, answered newest first a page at a time, either as a bare JSON array
// with a Link rel="next" header (older servers) or as {"next", "previous",
// "results"} with the header too (newer ones). A fault can be set to answer
// any numbered request in the page's place.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/http_test_server.h"
#include "tests/support/satnogs_text.h"

namespace zelvora::testing {

struct DbFrame {
    std::string frame;     // hex text
    std::string timestamp; // "2024-05-01T10:22:33Z"
    std::optional<std::int64_t> stationId;
    std::string observer;
};

enum class PageForm { BareArray, Cursor };

// A telemetry frame's hex text (STM32 signature first), n making it unique.
inline std::string TelemetryHex(int n, FrameKind kind = FrameKind::Stm) {
    std::vector<std::uint8_t> bytes(81 - SignatureOf(kind).size(), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((n >> (8 * (i % 3))) + i);
    return SignatureText(kind) + HexText(bytes);
}

// "2024-05-01T10:00:00Z" plus seconds.
inline std::string ApiTime(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "2024-05-01T%02d:%02d:%02dZ", 10 + seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

class SatnogsDbServer {
public:
    using Fault = std::function<void(const httplib::Request&, httplib::Response&)>;

    // frames newest first, as the API gives them.
    SatnogsDbServer(std::vector<DbFrame> frames, PageForm form, std::int64_t norad = 99999, int pageSize = 25)
        : frames_(std::move(frames)), form_(form), norad_(norad), pageSize_(pageSize) {
        server_.Server().Get("/api/telemetry/", [this](const httplib::Request& request, httplib::Response& response) {
            const int n = ++requestCount_;
            if (onRequest) onRequest();
            if (const auto fault = faults_.find(n); fault != faults_.end()) return fault->second(request, response);
            Answer(request, response);
        });
        server_.Start();
    }

    // Answers request n (counting from 1) with fault instead. Before the fetch.
    void FaultAt(int n, Fault fault) { faults_[n] = std::move(fault); }
    // Where the next links point (another host's base, say); relative when empty.
    void SetNextBase(std::optional<std::string> base) { nextBase_ = std::move(base); }
    void SetFrames(std::vector<DbFrame> frames) { frames_ = std::move(frames); }

    bool Ok() const { return server_.Ok(); }
    std::string Base() const { return server_.Base(); }
    std::vector<RecordedRequest> Requests() const { return server_.Requests(); }
    int RequestCount() const { return requestCount_; }
    // Called on the server's thread at each request, before it is answered.
    std::function<void()> onRequest;

    // The page a request asks for, as the API would answer it.
    void Answer(const httplib::Request& request, httplib::Response& response) const {
        std::vector<const DbFrame*> chosen;
        const std::string start = request.get_param_value("start"), end = request.get_param_value("end");
        if (request.get_param_value("satellite") == std::to_string(norad_))
            for (const DbFrame& frame : frames_)
                if ((start.empty() || frame.timestamp >= start) && (end.empty() || frame.timestamp < end))
                    chosen.push_back(&frame);
        const std::size_t offset =
            request.has_param("cursor") ? static_cast<std::size_t>(std::stoul(request.get_param_value("cursor"))) : 0;
        nlohmann::json results = nlohmann::json::array();
        for (std::size_t i = offset; i < chosen.size() && i < offset + static_cast<std::size_t>(pageSize_); ++i) {
            nlohmann::json item = {{"frame", chosen[i]->frame},
                                   {"timestamp", chosen[i]->timestamp},
                                   {"observer", chosen[i]->observer},
                                   {"app_source", "network"}};
            if (chosen[i]->stationId) item["station_id"] = *chosen[i]->stationId, item["observation_id"] = 1000 + i;
            results.push_back(item);
        }
        std::optional<std::string> next;
        if (offset + static_cast<std::size_t>(pageSize_) < chosen.size()) {
            std::string target = "/api/telemetry/?satellite=" + request.get_param_value("satellite") +
                                 "&cursor=" + std::to_string(offset + static_cast<std::size_t>(pageSize_));
            if (!start.empty()) target += "&start=" + start;
            if (!end.empty()) target += "&end=" + end;
            next = nextBase_.value_or("") + target;
        }
        if (next) response.set_header("Link", "<" + *next + ">; rel=\"next\"");
        const nlohmann::json body = form_ == PageForm::BareArray
                                        ? results
                                        : nlohmann::json{{"next", next ? nlohmann::json(*next) : nlohmann::json(nullptr)},
                                                         {"previous", nullptr},
                                                         {"results", results}};
        response.set_content(body.dump(), "application/json");
    }

private:
    std::vector<DbFrame> frames_;
    PageForm form_;
    std::int64_t norad_;
    int pageSize_;
    std::optional<std::string> nextBase_;
    std::map<int, Fault> faults_;
    std::atomic<int> requestCount_{0};
    HttpTestServer server_; // last: stopped before the rest goes
};

// n frames, newest first, a second apart, from stations 1..3 by number and
// "observer-only" by name (every fourth frame has no station_id).
inline std::vector<DbFrame> MakeDbFrames(int n) {
    std::vector<DbFrame> frames;
    for (int i = n - 1; i >= 0; --i) {
        DbFrame frame{TelemetryHex(i), ApiTime(i), std::nullopt, "observer-only"};
        if (i % 4 != 3) frame.stationId = 1 + i % 3, frame.observer = "call-" + std::to_string(i % 3);
        frames.push_back(frame);
    }
    return frames;
}

} // namespace zelvora::testing
