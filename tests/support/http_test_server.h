// An HTTP server for tests and benchmarks (cpp-httplib), on 127.0.0.1 at a
// port the system chooses. It records every request it gets (method, path,
// query, headers, arrival time; not the body, which is read later) and
// answers through handlers the test sets.
// Stopped and joined when it goes out of scope.
#pragma once

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelvora::testing {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string target; // path with the query, as sent
    httplib::Headers headers;
    std::chrono::steady_clock::time_point arrived;

    std::string Header(const std::string& name) const {
        const auto found = headers.find(name); // httplib compares header names case-insensitively
        return found == headers.end() ? std::string() : found->second;
    }
};

class HttpTestServer {
public:
    HttpTestServer() {
        server_.set_keep_alive_max_count(1000);
        // Headers and body go out in separate writes: without this, each answer
        // waits for the client's delayed acknowledgement (some 40 ms).
        server_.set_tcp_nodelay(true);
        server_.set_read_timeout(std::chrono::seconds(5));
        server_.set_write_timeout(std::chrono::seconds(5));
        // Recorded before routing, so a request that no handler takes is seen too.
        server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back({request.method, request.path, request.target, request.headers,
                                 std::chrono::steady_clock::now()});
            return httplib::Server::HandlerResponse::Unhandled;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
    }
    ~HttpTestServer() { Stop(); }
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Handlers first, then Start.
    httplib::Server& Server() { return server_; }
    void Start() {
        if (port_ <= 0) return;
        started_ = true;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only ends a server that runs: wait (bounded) until it does.
        for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Stop() {
        // A bound server that never ran still listens, and its callers would
        // wait for answers that never come: run it, so stop() closes it.
        if (!started_) Start();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    bool Ok() const { return port_ > 0; }
    int Port() const { return port_; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::vector<RecordedRequest> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    httplib::Server server_;
    int port_ = -1;
    std::thread thread_;
    bool started_ = false;
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
};

} // namespace zelvora::testing
