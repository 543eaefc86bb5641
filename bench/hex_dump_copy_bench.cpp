// The hex-dump log's Ctrl+A, Ctrl+C on a large log and its Clear, as a
// person meets them in the window: the logs given are loaded as files named
// on the command line are, an open dialog is cancelled (its seconds and what
// it added to the log are printed), then the whole log is selected and copied, the
// copy's question answered "Copy Anyway". Prints the longest time the
// window's thread was held (the largest gap between two ticks of a 1 ms timer
// of that thread, from the key press until the clipboard holds the text),
// beside the same gap while the window idles and that of the same copy made
// on the window's thread; the seconds until the clipboard holds the text; the
// resident size after the loads, while the clipboard holds the copy, and
// after the log's Clear. One "name value" line per figure. Run on the
// offscreen platform or a display:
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
#include <string>

#include "window_bench_support.h"
#include "ui/file_dialog.h"
#include "ui/form1.h"
#include "ui/hex_dump_view.h"
#include "ui/user_messages.h"

using zelvora::bench::ResidentBytes;

namespace {

void Print(const char* name, double value) { std::printf("%s %.3f\n", name, value); }

// Every open dialog is cancelled.
struct CancelledDialog : zelvora::OpenFileDialog {
    zelvora::DialogOutcome Show(QWidget*, zelvora::OpenKind, const QString&) override { return {}; }
};

// Answers the large copy's question as a person who insists on the copy.
struct CopyAnyway : zelvora::UserMessages {
    void ShowMessage(QWidget*, const QString& text) override { std::printf("message: %s\n", qPrintable(text)); }
    void ShowError(QWidget*, const QString& text, const QString&) override { std::printf("error: %s\n", qPrintable(text)); }
    std::optional<int> AskNumber(QWidget*, const QString&, const QString&, int) override { return std::nullopt; }
    int AskChoice(QWidget*, const QString&, const QString&, const QStringList& answers) override {
        return static_cast<int>(answers.indexOf("&Copy Anyway"));
    }
};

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
    std::optional<zelvora::Form1Options> unlimited = zelvora::bench::UnlimitedWindowOptions(settings);
    if (!unlimited) return 1;
    zelvora::Form1Options options = std::move(*unlimited);
    options.messages = std::make_unique<CopyAnyway>();
    options.dialog = std::make_unique<CancelledDialog>();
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

    // Open Kissfile, cancelled: what the window reads again and adds to the log.
    QElapsedTimer cancelClock;
    cancelClock.start();
    const std::size_t dumpBefore = view.TextBytes();
    window.MenuFileOpen_Click();
    RunUntil([&] { return !window.IsLoading(); });
    Print("cancelled_open_s", cancelClock.nsecsElapsed() / 1e9);
    Print("cancelled_open_log_growth_mib", (view.TextBytes() - dumpBefore) / mib);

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
    QClipboard* clipboard = QGuiApplication::clipboard();
    int clipboardChanges = 0;
    QObject::connect(clipboard, &QClipboard::dataChanged, [&] { ++clipboardChanges; });

    // Ctrl+C on the whole log until the clipboard has taken its text.
    const auto measureCopy = [&](const std::string& name) {
        clipboard->clear();
        ticker.start();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        const int changes = clipboardChanges;
        const qint64 pressed = clock.nsecsElapsed();
        lastTick = pressed;
        largestGap = 0;
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        QApplication::sendEvent(&view, &copy);
        const qint64 keyHandled = clock.nsecsElapsed();
        RunUntil([&] { return clipboardChanges > changes; });
        const qint64 copied = clock.nsecsElapsed();
        largestGap = std::max(largestGap, copied - lastTick);
        ticker.stop();
        if (clipboard->text().size() != static_cast<qsizetype>(view.TextBytes())) std::printf("%s: not the whole log\n", name.c_str());
        Print((name + "_key_press_ms").c_str(), (keyHandled - pressed) / 1e6);
        Print((name + "_longest_window_stall_ms").c_str(), largestGap / 1e6);
        Print((name + "_until_on_clipboard_s").c_str(), (copied - pressed) / 1e9);
        Print((name + "_resident_with_copy_mib").c_str(), ResidentBytes() / mib);
        return static_cast<double>(largestGap);
    };
    // The yardstick: the same ticks while the window has nothing to do, as
    // long as the copy made aside takes (other programs take their turns too).
    ticker.start();
    const qint64 idleStart = clock.nsecsElapsed();
    lastTick = idleStart;
    largestGap = 0;
    RunUntil([&] { return clock.nsecsElapsed() - idleStart > qint64{3} * 1000 * 1000 * 1000; });
    ticker.stop();
    Print("idle_longest_window_stall_ms", largestGap / 1e6);
    const double background = measureCopy("copy_made_aside");
    // The same copy made on the window's thread, as before the question.
    view.SetCopyHandler({});
    const double inPlace = measureCopy("copy_in_place");
    Print("copy_stall_in_place_over_made_aside", inPlace / background);

    clipboard->clear();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    Print("resident_clipboard_cleared_mib", ResidentBytes() / mib);
    window.findChild<QPushButton*>("CommandClearHexDump")->click();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    Print("resident_after_clear_mib", ResidentBytes() / mib);
    return 0;
}
