// Writes the benchmark's generated inputs as files, for timing the
// command-line decoder on them:  zelvora-bench-inputs MEGABYTES KISS_OUT SATNOGS_OUT
#include <cstdio>
#include <cstdlib>

#include "bench_inputs.h"

int main(int argc, char** argv) {
    const long megabytes = argc == 4 ? std::atol(argv[1]) : 0;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: zelvora-bench-inputs MEGABYTES KISS_OUT SATNOGS_OUT\n");
        return 2;
    }
    const auto inputs = zelvora::bench::MakeBenchInputs(static_cast<std::size_t>(megabytes) * 1000u * 1000u);
    if (!zelvora::bench::WriteInputFile(argv[2], inputs.kissLog.data(), inputs.kissLog.size()) ||
        !zelvora::bench::WriteInputFile(argv[3], inputs.satnogsText.data(), inputs.satnogsText.size())) {
        std::perror("zelvora-bench-inputs");
        return 1;
    }
    return 0;
}
