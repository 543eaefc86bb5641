// Throughput of the two readers on large generated inputs, each beside a
// plain memchr scan of the same bytes measured in the same run. Hex-dump
// lines are built in memory and records are decoded (until the tables are
// full; later frames are still cut, dumped and searched for signatures).
// Rates are taken from CPU time, which other work on a shared machine
// disturbs less than wall time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "core/kiss_reader.h"
#include "core/reader_events.h"
#include "core/telemetry_state.h"
#include "intake/satnogs_reader.h"

namespace {

using namespace zelvora;

// 100 MB unless ZELVORA_BENCH_MB says otherwise (a small input for a profiler run).
std::size_t KissBytes() {
    const char* megabytes = std::getenv("ZELVORA_BENCH_MB");
    const long value = megabytes != nullptr ? std::atol(megabytes) : 0;
    return (value > 0 ? static_cast<std::size_t>(value) : 100u) * 1000u * 1000u;
}

const bench::BenchInputs& Inputs() {
    static const bench::BenchInputs inputs = [] {
        const std::size_t bytes = KissBytes();
        std::fprintf(stderr, "generating a %zu MB KISS log and its SatNOGS export ...\n", bytes / 1000000);
        return bench::MakeBenchInputs(bytes);
    }();
    return inputs;
}

// Keeps what the window would show: the hex-dump log and the summary lines.
// The hex-dump buffer is sized and touched once, before any timing, and then
// reused: the window's log keeps its storage too, and regrowing a 285 MB
// string (with the page faults of fresh memory) would measure the allocator
// rather than the reader.
class CollectingEvents final : public ReaderEvents {
public:
    void HexDumpLine(std::string_view line) override { hexDump.append(line); }
    void SummaryLine(std::string_view line) override { summary.append(line); }
    void Reserve(std::size_t hexDumpBytes) {
        if (hexDump.capacity() >= hexDumpBytes) return;
        hexDump.resize(hexDumpBytes); // writes every page once
        hexDump.clear();
    }
    std::string hexDump;
    std::string summary;
};

// One sink for every run and repetition of the KISS benchmark.
CollectingEvents& KissSink() {
    static CollectingEvents events;
    // A hex-dump line takes about 2.9 bytes per byte of log (273 characters
    // for an 82-byte frame and its 11-byte time stamp).
    events.Reserve(3 * Inputs().kissLog.size() + 4096);
    return events;
}

std::size_t CountByte(const void* data, std::size_t size, int byte) {
    const char* p = static_cast<const char*>(data);
    const char* end = p + size;
    std::size_t count = 0;
    while (p < end) {
        const void* hit = std::memchr(p, byte, static_cast<std::size_t>(end - p));
        if (hit == nullptr) break;
        ++count;
        p = static_cast<const char*>(hit) + 1;
    }
    return count;
}

void MemchrKiss(benchmark::State& state) {
    const auto& log = Inputs().kissLog;
    for (auto _ : state) benchmark::DoNotOptimize(CountByte(log.data(), log.size(), 0xC0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}

void ReadKiss(benchmark::State& state) {
    const auto& log = Inputs().kissLog;
    auto telemetry = std::make_unique<TelemetryState>();
    CollectingEvents& events = KissSink();
    for (auto _ : state) {
        events.hexDump.clear();
        *telemetry = TelemetryState();
        ReadKissBytes(*telemetry, log.data(), log.size(), events);
        benchmark::DoNotOptimize(events.hexDump.data());
    }
    state.counters["records"] = telemetry->Count(FrameKind::Stm) + telemetry->Count(FrameKind::Avr);
    state.counters["hexdump_MB"] = static_cast<double>(events.hexDump.size()) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}

void MemchrSatnogs(benchmark::State& state) {
    const auto& text = Inputs().satnogsText;
    for (auto _ : state) benchmark::DoNotOptimize(CountByte(text.data(), text.size(), '\n'));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void ReadSatnogs(benchmark::State& state) {
    const auto& text = Inputs().satnogsText;
    auto telemetry = std::make_unique<TelemetryState>();
    CollectingEvents events;
    for (auto _ : state) {
        events.summary.clear();
        *telemetry = TelemetryState();
        ReadSatnogsText(*telemetry, text, events);
        benchmark::DoNotOptimize(telemetry->Count(FrameKind::Stm));
    }
    state.counters["records"] = telemetry->Count(FrameKind::Stm) + telemetry->Count(FrameKind::Avr);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(MemchrKiss)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadKiss)->Unit(benchmark::kMillisecond);
BENCHMARK(MemchrSatnogs)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSatnogs)->Unit(benchmark::kMillisecond);

// The console report, plus each benchmark's bytes per second kept for the
// ratios: the median of its repetitions (from the reported median, or from
// the single runs), so that one run disturbed by other work counts less.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end()) continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration) {
                single_[name].push_back(it->second.value);
            } else if (run.aggregate_name == "median") {
                median_[name] = it->second.value;
            }
        }
    }

    // Bytes per second of a benchmark, 0 when it did not run.
    double Rate(const std::string& name) const {
        if (const auto it = median_.find(name); it != median_.end()) return it->second;
        const auto it = single_.find(name);
        if (it == single_.end() || it->second.empty()) return 0;
        std::vector<double> rates = it->second;
        std::sort(rates.begin(), rates.end());
        const std::size_t n = rates.size();
        return n % 2 == 1 ? rates[n / 2] : (rates[n / 2 - 1] + rates[n / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> single_;
    std::map<std::string, double> median_;
};

void PrintRatio(const RatioReporter& reporter, const char* reader, const char* scan) {
    const double r = reporter.Rate(reader);
    const double s = reporter.Rate(scan);
    if (r <= 0 || s <= 0) return;
    std::printf("%-12s %8.3f GB/s   memchr scan %8.3f GB/s   ratio 1/%.1f (%.3f)\n", reader, r / 1e9, s / 1e9, s / r,
                r / s);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nThroughput beside a memchr scan of the same bytes, CPU time, median of the repetitions\n"
                "(target: ratio no worse than 1/10)\n");
    PrintRatio(reporter, "ReadKiss", "MemchrKiss");
    PrintRatio(reporter, "ReadSatnogs", "MemchrSatnogs");
    benchmark::Shutdown();
    return 0;
}
