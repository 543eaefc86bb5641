// A SatNOGS DB fetch of 10,000 frames (400 pages of 25) from a loopback API
// into a new archive, at --db-rate 600 and, side by side in the same run,
// at the highest rate the option takes (6000): the requests, the time, and
// the time against the floor the rate sets (one request each 60/rate s).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "net/satnogs_db_fetch.h"
#include "tests/support/satnogs_db_server.h"
#include "tests/support/temp_folder.h"

using namespace zelvora;

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 10000;
    testing::SatnogsDbServer server(testing::MakeDbFrames(frames), testing::PageForm::Cursor);
    for (const double rate : {600.0, 6000.0}) {
        testing::TempFolder folder;
        std::string error;
        const auto archive = archive::MissionArchive::Open(folder / "bench.db", error);
        if (!archive) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        net::SatnogsDbQuery query;
        query.baseUrl = server.Base();
        query.norad = 99999;
        query.requestsPerMinute = rate;
        query.key = "bench-key";
        net::RealWaits waits;
        const auto start = std::chrono::steady_clock::now();
        const net::SatnogsDbResult result = net::FetchSatnogsDb(*archive, query, waits);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double floor = (result.progress.requests - 1) * 60.0 / rate;
        std::printf("--db-rate %-5.0f %s: %d requests, %d pages, %lld frames added, %.2f s; "
                    "the rate's floor %.2f s, %.3f times it; %.2f ms a request beyond the spacing\n",
                    rate, result.complete ? "complete" : result.error.c_str(), result.progress.requests,
                    result.progress.pages, static_cast<long long>(result.progress.framesAdded), seconds, floor,
                    seconds / floor, 1000.0 * (seconds - floor) / result.progress.requests);
    }
    return 0;
}
