/*
 * Runs one SatNOGS DB fetch into the mission archive. It looks up the key, builds the query from
 * the options, reports pages and notices on messages through hooks, and adds the fetched counts to
 * added. Each message is flushed at once, so progress shows while the fetch waits.
 */
#include "satnogs_db_run.h"

#include <string>

#include "net/satnogs_db_fetch.h"
#include "net/satnogs_db_key.h"

namespace zelvora::cli {

bool FetchSatnogsDbIntoArchive(const Options& options, archive::MissionArchive& archive, archive::AddedCounts& added,
                               std::FILE* messages) {
    auto say = [messages](const std::string& text) {
        std::fprintf(messages, "zelvora-decode: SatNOGS DB: %s\n", text.c_str());
        std::fflush(messages);
    };
    // Without a key nothing is fetched, and the lookup's error is told instead.
    const net::KeyLookup key = net::FindSatnogsDbKey(net::SatnogsDbKeyPath(net::UserConfigHome()));
    if (!key.key) {
        say(key.error);
        return false;
    }
    net::SatnogsDbQuery query;
    query.baseUrl = options.dbUrl.value_or(net::kSatnogsDbDefaultBase);
    // satnogsDb is dereferenced unchecked: the caller must give --satnogs-db.
    query.norad = *options.satnogsDb;
    query.from = options.from;
    query.to = options.to;
    // Without --db-rate, 6 requests per minute are allowed.
    query.requestsPerMinute = options.dbRate.value_or(6);
    query.key = *key.key;

    net::SatnogsDbHooks hooks;
    hooks.pageCommitted = [messages](const net::SatnogsDbProgress& progress) {
        std::fprintf(messages,
                     "zelvora-decode: SatNOGS DB page %d: %lld frames added, %lld already kept, %lld not telemetry of "
                     "this satellite\n",
                     progress.pages, static_cast<long long>(progress.framesAdded),
                     static_cast<long long>(progress.alreadyKept), static_cast<long long>(progress.notTelemetry));
        std::fflush(messages);
    };
    // The hook captures say by reference, so it is valid only during this call.
    hooks.notice = [&say](std::string_view text) { say(std::string(text)); };
    net::RealWaits waits;
    const net::SatnogsDbResult result = net::FetchSatnogsDb(archive, query, waits, hooks);
    // Counts are added even when the fetch stops early, so pages committed before a failure stay
    // counted.
    added += result.added;
    if (!result.complete) say(result.error);
    return result.complete;
}

} // namespace zelvora::cli
