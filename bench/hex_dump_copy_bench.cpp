// The hex-dump log's Ctrl+A, Ctrl+C on a large log and its Clear, as a
// person meets them in the window: the logs given are loaded as files named
// on the command line are, then the whole log is selected and copied. Prints
// the longest time the window's thread was held (the largest gap between two
// ticks of a 1 ms timer of that thread, from the key press until the
// clipboard holds the text), the seconds until it does, and the resident size
// after the loads, while the clipboard holds the copy, and after the log's
// Clear, one "name value" line per figure. Run on the offscreen platform or a
// display:
//   zelvora-hexdump-copy-bench LOG.kss [LOG.kss ...]   (each loaded by a command of its own)
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <optional>

#include <unistd.h>

#include "ui/form1.h"
#include "ui/hex_dump_view.h"
#include "ui/user_messages.h"

namespace {

// Resident bytes now, from /proc/self/statm.
long ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

void Print(const char* name, double value) { std::printf("%s %.3f\n", name, value); }

// Runs the window's events until `done` holds.
template <class Done>
void RunUntil(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LOG.kss [LOG.kss ...]\n", argv[0]);
        return 2;
    }
    QTemporaryDir settings;
    QFile conf(settings.filePath("conf.ini"));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("MAX_RECORDS=0\r\n") < 0) return 1;
    conf.close();
    zelvora::Form1Options options;
    options.programFolder = settings.path();
    options.configHome = settings.filePath("config");
    options.picturesFolder = settings.filePath("Pictures");
    zelvora::Form1 window(std::move(options));
    window.show();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    const double mib = 1024.0 * 1024.0;
    Print("resident_empty_mib", ResidentBytes() / mib);

    for (int i = 1; i < argc; ++i) {
        window.OpenFiles({QString::fromLocal8Bit(argv[i])});
        RunUntil([&] { return !window.IsLoading(); });
    }
    auto& view = *window.findChild<zelvora::HexDumpView*>("Text3");
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    Print("dump_mib", view.TextBytes() / mib);
    Print("resident_loaded_mib", ResidentBytes() / mib);

    view.setFocus();
    view.SelectAll();
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 largestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        largestGap = std::max(largestGap, now - lastTick);
        lastTick = now;
    });
    ticker.start();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    const qint64 pressed = clock.nsecsElapsed();
    lastTick = pressed;
    largestGap = 0;
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(&view, &copy);
    const qint64 keyHandled = clock.nsecsElapsed();
    const qsizetype expected = static_cast<qsizetype>(view.TextBytes());
    RunUntil([&] { return clipboard->text().size() == expected; });
    const qint64 copied = clock.nsecsElapsed();
    largestGap = std::max(largestGap, copied - lastTick);
    Print("copy_key_press_ms", (keyHandled - pressed) / 1e6);
    Print("copy_longest_window_stall_ms", largestGap / 1e6);
    Print("copy_until_on_clipboard_s", (copied - pressed) / 1e9);
    Print("resident_with_copy_on_clipboard_mib", ResidentBytes() / mib);
    ticker.stop();

    clipboard->clear();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    Print("resident_clipboard_cleared_mib", ResidentBytes() / mib);
    window.findChild<QPushButton*>("CommandClearHexDump")->click();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    Print("resident_after_clear_mib", ResidentBytes() / mib);
    return 0;
}
