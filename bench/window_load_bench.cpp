// The window's load of a KISS log without a record limit, as a person would
// start it from the command line: the seconds to the end of the load, the
// largest gap between two ticks of a 1 ms timer of the window's thread while
// it ran (how long the window could not answer), over the whole load and
// while the log was being read (up to its last byte, before the window
// shows the records and draws the chart), the peak memory per record held,
// and the hex-dump log's memory per byte of its text. Given a limits file,
// the window judges every record by it. With --archive DB it opens that
// mission archive instead, to its whole mission drawn. Prints one "name
// value" line per figure. Run on the offscreen platform or a display.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include <QProgressBar>

#include "window_bench_support.h"
#include "ui/archive_commands.h"
#include "ui/form1.h"
#include "ui/load_progress.h"
#include "ui/hex_dump_view.h"
#include "ui/log_tab.h"

using zelvora::bench::ResidentBytes;

namespace {

long PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const bool archive = argc == 3 && std::string(argv[1]) == "--archive";
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s LOG.kss [LIMITS.toml] | --archive DB\n", argv[0]);
        return 2;
    }
    QTemporaryDir settings;
    std::optional<zelvora::Form1Options> unlimited = zelvora::bench::UnlimitedWindowOptions(settings);
    if (!unlimited) return 1;
    zelvora::Form1Options options = std::move(*unlimited);
    // With a limits file every record is judged as the window takes it.
    if (argc == 3 && !archive) options.limitsFile = std::string(argv[2]);
    zelvora::Form1 window(std::move(options));
    window.show();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    if (argc == 3 && !archive && !window.Limits().Loaded()) {
        std::fprintf(stderr, "%s: the limits file %s does not read\n", argv[0], argv[2]);
        return 1;
    }

    const long residentBefore = ResidentBytes();
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 largestGap = 0;
    qint64 largestGapWhileReading = 0;
    qint64 readEnd = 0; // the first tick that saw the last byte read
    const QProgressBar* bar = window.findChild<QProgressBar*>("LoadProgress");
    long ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        largestGap = std::max(largestGap, now - lastTick);
        if (window.IsLoading() && bar->value() < bar->maximum())
            largestGapWhileReading = std::max(largestGapWhileReading, now - lastTick);

        lastTick = now;
        ++ticks;
        if (!window.IsLoading()) QCoreApplication::quit();
    });
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        if (value == bar->maximum() && readEnd == 0) readEnd = clock.nsecsElapsed();
    });
    clock.start();
    ticker.start();
    if (archive) {
        if (!window.ArchiveCommand().OpenArchive(QString::fromLocal8Bit(argv[2]))) {
            std::fprintf(stderr, "%s: the archive %s does not open\n", argv[0], argv[2]);
            return 1;
        }
    } else {
        window.OpenFiles({QString::fromLocal8Bit(argv[1])});
    }
    QApplication::exec();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

    const auto& state = window.State();
    const long records = static_cast<long>(state.Count(zelvora::FrameKind::Stm)) + state.Count(zelvora::FrameKind::Avr);
    const zelvora::HexDumpView& log = *window.findChild<zelvora::HexDumpView*>("Text3");
    std::printf("window_load_seconds %.3f\n", seconds);
    std::printf("window_read_seconds %.3f\n", static_cast<double>(readEnd) / 1e9);
    std::printf("largest_event_gap_ms %.1f\n", static_cast<double>(largestGap) / 1e6);
    std::printf("largest_event_gap_while_reading_ms %.1f\n", static_cast<double>(largestGapWhileReading) / 1e6);
    std::printf("timer_ticks %ld\n", ticks);
    std::printf("records %ld\n", records);
    std::printf("fields_out_of_limits %zu\n", window.Limits().Summary().size());
    std::printf("peak_bytes_per_record %.0f\n",
                records > 0 ? static_cast<double>(PeakResidentBytes() - residentBefore) / static_cast<double>(records) : 0.0);
    std::printf("hexdump_text_bytes %zu\n", log.TextBytes());
    std::printf("hexdump_memory_per_text_byte %.3f\n",
                log.TextBytes() > 0 ? static_cast<double>(log.MemoryBytes()) / static_cast<double>(log.TextBytes()) : 0.0);

    // Appending to the log costs the same per line at any length: a quarter
    // of a million lines and a million, each line as the KISS reader writes it.
    const std::string line = "21.07.2020 09:41:12.333: " + std::string(82 * 3, '5') + "\r\n";
    for (const int lines : {250000, 1000000}) {
        zelvora::HexDumpView fresh;
        QElapsedTimer appendClock;
        appendClock.start();
        for (int i = 0; i < lines; ++i) fresh.Append(line);
        std::printf("hexdump_append_%d_lines_ms %lld\n", lines, static_cast<long long>(appendClock.elapsed()));
    }
    return 0;
}
