// The window's "Export Fields..." (four fields of both frame kinds, every
// record) and "Export to InfluxDB..." to a file, on a KISS log loaded without
// a record limit: the seconds of each, from the command to the status line's
// outcome, and the largest gap between two ticks of a 1 ms timer of the
// window's thread while the points were written (the export runs on a thread
// of its own). Prints one "name value" line per figure, and the status
// line's outcomes on standard error. Run on the offscreen platform or a display.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <string>

#include "window_bench_support.h"
#include "ui/form1.h"

namespace {

// Answers the save dialogs with the benchmark's files.
class BenchMessages : public zelvora::UserMessages {
public:
    QString next;
    void ShowMessage(QWidget*, const QString&) override {}
    void ShowError(QWidget*, const QString&, const QString&) override {}
    std::optional<int> AskNumber(QWidget*, const QString&, const QString&, int) override { return std::nullopt; }
    QString AskSavePath(QWidget*, const QString&, const QString&, const QStringList&) override { return next; }
};

class FourFields : public zelvora::FieldExtractQuestion {
public:
    std::optional<zelvora::FieldExtractRequest> Ask(QWidget*, const std::vector<int>&,
                                                    const zelvora::archive::TimeRange&) override {
        std::vector<int> fields;
        for (const char* key : {"id", "battery_voltage_tx", "runtime", "rssi_analog"})
            fields.push_back(zelvora::FieldByKey(key)->index);
        return zelvora::FieldExtractRequest{fields, {}};
    }
};

class ToFile : public zelvora::InfluxExportQuestion {
public:
    std::optional<zelvora::InfluxExportRequest> Ask(QWidget*, const QString&, zelvora::InfluxPoints) override {
        return zelvora::InfluxExportRequest{};
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LOG.kss\n", argv[0]);
        return 2;
    }
    QTemporaryDir settings;
    std::optional<zelvora::Form1Options> unlimited = zelvora::bench::UnlimitedWindowOptions(settings);
    if (!unlimited) return 1;
    zelvora::Form1Options options = std::move(*unlimited);
    auto messages = std::make_unique<BenchMessages>();
    BenchMessages* answers = messages.get();
    options.messages = std::move(messages);
    options.fieldExtractQuestion = std::make_unique<FourFields>();
    options.influxExportQuestion = std::make_unique<ToFile>();
    zelvora::Form1 window(std::move(options));
    window.show();
    window.OpenFiles({QString::fromLocal8Bit(argv[1])});
    while (window.IsLoading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const auto* status = window.findChild<QLineEdit*>("Text4");

    QElapsedTimer clock;
    answers->next = settings.filePath("fields.csv");
    clock.start();
    window.findChild<QAction*>("ExportFields")->trigger();
    const double fieldsSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::printf("export_fields_seconds %.3f\n", fieldsSeconds);
    std::fprintf(stderr, "%s\n", qPrintable(status->toolTip()));

    answers->next = settings.filePath("points.lp");
    // The window's thread answers a 1 ms timer unless something holds it.
    QElapsedTimer sinceTick;
    qint64 largestGap = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { largestGap = std::max(largestGap, sinceTick.restart()); });
    QSignalSpy ended(&window.InfluxExport(), &zelvora::InfluxExportCommand::exportEnded);
    clock.restart();
    sinceTick.start();
    ticker.start();
    window.findChild<QAction*>("ExportInflux")->trigger();
    if (!ended.wait(600000)) return 1;
    const double influxSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::printf("export_influx_file_seconds %.3f\n", influxSeconds);
    std::printf("export_influx_largest_event_gap_ms %lld\n", static_cast<long long>(largestGap));
    std::fprintf(stderr, "%s\n", qPrintable(status->toolTip()));
    return 0;
}
