// TLM File > Export Fields... and Export to InfluxDB... in the window: the
// real dialogs, filled by the test through the window's seams, write the very
// bytes zelvora-decode writes for the same inputs, fields and range; the
// points go to a server of the test's own on 127.0.0.1 as they go to a file.
#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <qcustomplot.h>
#include <thread>

#include "archive_range_bar.h"
#include "export_commands.h"
#include "field_extract_command.h"
#include "influx_export_command.h"
#include "tests/support/environment_setting.h"
#include "tests/support/http_test_server.h"
#include "tests/support/run_decoder.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

namespace {

// Clicking OK runs the dialog's own checks. When they fail, the dialog is not accepted and
// result() says so.
void PressOk(QDialog& dialog) {
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// The real "Export Fields" dialog, made with what the window offers; the
// test's fill runs on it, then Export... is pressed unless fill says Cancel.
class ScriptedFieldExtract : public FieldExtractQuestion {
public:
    // The test's script for the dialog. When it returns false, Ask gives nullopt before OK is
    // pressed, as if the user cancelled.
    std::function<bool(FieldExtractDialog&)> fill;
    // These keep what the window offered: the chart's fields in chart order, and the range, so
    // tests can compare them after the call.
    std::vector<int> offeredFields;
    archive::TimeRange offeredRange;
    // Empty when the dialog was accepted or its error label stayed hidden. A test can therefore
    // tell a refusal from a plain cancel.
    QString error; // what the dialog said when it stayed open
    // Builds the dialog from the window's offer, lets fill change it, then presses OK. A request
    // is returned only when the dialog accepted.
    std::optional<FieldExtractRequest> Ask(QWidget* parent, const std::vector<int>& chosen,
                                           const archive::TimeRange& range) override {
        offeredFields = chosen;
        offeredRange = range;
        FieldExtractDialog dialog(chosen, range, parent);
        if (fill && !fill(dialog)) return std::nullopt;
        PressOk(dialog);
        error = dialog.errorLabel->isHidden() ? QString() : dialog.errorLabel->text();
        if (dialog.result() != QDialog::Accepted) return std::nullopt;
        return dialog.Request();
    }
};

// The real "Export to InfluxDB" dialog: the file, or the server at url.
class ScriptedInfluxExport : public InfluxExportQuestion {
public:
    // When a URL is set, the server option is chosen and the URL typed in. Otherwise the file
    // option is chosen, and the path comes from the window's save question.
    std::optional<QString> url; // nullopt: to a file
    // Records which kind of points the window offered: one per record for files, one per reception
    // for an archive.
    std::optional<InfluxPoints> offered;
    std::optional<InfluxExportRequest> Ask(QWidget* parent, const QString& lastUrl, InfluxPoints points) override {
        offered = points;
        InfluxExportDialog dialog(lastUrl, points, parent);
        if (url) {
            dialog.serverButton->setChecked(true);
            dialog.urlEdit->setText(*url);
        } else {
            dialog.fileButton->setChecked(true);
        }
        PressOk(dialog);
        if (dialog.result() != QDialog::Accepted) return std::nullopt;
        return dialog.Request();
    }
};

// The two raw pointers are declared before window. Their nullptr initializers therefore run first,
// and the lambda, which runs while window is built, sets them. Declared after window, they would
// be reset to nullptr afterwards. The unique_ptrs themselves are moved into the options.
struct ExportWindow {
    ScriptedFieldExtract* fields = nullptr;
    ScriptedInfluxExport* influx = nullptr;
    TestWindow window;
    ExportWindow()
        : window({}, {}, {}, {}, [this](Form1Options& options) {
              auto extract = std::make_unique<ScriptedFieldExtract>();
              fields = extract.get();
              options.fieldExtractQuestion = std::move(extract);
              auto points = std::make_unique<ScriptedInfluxExport>();
              influx = points.get();
              options.influxExportQuestion = std::move(points);
          }) {}
    Form1* operator->() const { return window.form.get(); }
    // The tooltip is read instead of the text because it holds the whole message.
    QString Status() const { return WidgetsOf(window).Text4->toolTip(); }

    bool Open(const QStringList& paths) {
        window->OpenFiles(paths);
        return WaitForLoad(window);
    }
    // The prepared save path answers the file question the window asks after the dialog.
    void ExportFields(const QString& path) {
        window.messages->savePaths = {path};
        Control<QAction>(window.form.get(), "ExportFields")->trigger();
    }
    // Starts the export and waits for its end; false when it has not ended within a minute.
    bool ExportInflux(std::optional<QString> url, const QString& path = {}) {
        influx->url = std::move(url);
        // With no path given, the save question has no answer queued, which suits the server case
        // where no file is asked for.
        window.messages->savePaths.clear();
        if (!path.isEmpty()) window.messages->savePaths.push_back(path);
        QSignalSpy ended(&window->InfluxExport(), &InfluxExportCommand::exportEnded);
        Control<QAction>(window.form.get(), "ExportInflux")->trigger();
        return ended.wait(60000);
    }
};

std::string FileBytes(const QString& path) { return ReadFileBytes(testing::Bytes(path)); }

std::string Sample(const char* name) { return SamplePath(name).string(); }

// The command line's arguments for the files the window opens.
std::vector<std::string> InputArgs(const QStringList& paths) {
    std::vector<std::string> args;
    for (const QString& path : paths) {
        args.push_back(path.endsWith(".csv") ? "--satnogs" : "--kiss");
        args.push_back(testing::Bytes(path));
    }
    return args;
}

// Bytes the server was sent, request by request.
class InfluxServer {
public:
    explicit InfluxServer(std::function<void(const httplib::Request&, httplib::Response&)> answer = {}) {
        // Requests are handled on the server's own thread, so the bodies are stored under the
        // mutex. Without a custom answer the reply is 204, which means the points were taken.
        server_.Server().Post("/write", [this, answer](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                bodies_.push_back(request.body);
            }
            if (answer) answer(request, response);
            else response.status = 204;
        });
        server_.Start();
    }
    // For example Url("zelvora") gives the base followed by "/?db=zelvora", the InfluxDB 1.x form
    // that the dialog takes.
    std::string Url(const std::string& database) const { return server_.Base() + "/?db=" + database; }
    std::string Base() const { return server_.Base(); }
    std::vector<std::string> Bodies() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return bodies_;
    }
    std::vector<RecordedRequest> Requests() const { return server_.Requests(); }
    void Stop() { server_.Stop(); }

private:
    // Mutable so that the const Bodies() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> bodies_;
    HttpTestServer server_;
};

} // namespace

// Each export in the window is checked against the bytes that the command-line decoder writes for
// the same inputs, fields and range. Refusals are checked on the status line.
class Form1ExportsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void extractIsTheCommandLinesExtract();
    void chartFieldsAndRangeAreOffered();
    void emptyChoiceIsRefused();
    void failedWriteLeavesNoFile();
    void inputIsNeverReplaced();
    void influxFileIsTheCommandLinesFile();
    void archiveGivesAPointPerReception();
    void serverTakesTheFilesLines();
    void serverRefusalShowsItsText();
    void cancelStopsTheSending();
    void urlWithPasswordIsRefusedAndTokenNeverShown();

private:
    // One folder serves every test. Output files are named after their case so that they do not
    // overwrite each other.
    QTemporaryDir folder_;
};

void Form1ExportsTest::initTestCase() {
    // The command line runs in the C locale: numbers with ".".
    QLocale::setDefault(QLocale::c());
    QVERIFY(folder_.isValid());
}

// Each case opens its inputs in a fresh window. It ticks only its own fields and sets From/To,
// then compares the CSV written with the decoder's --extract output and the status line's record
// count.
void Form1ExportsTest::extractIsTheCommandLinesExtract() {
    struct Case {
        const char* name;
        QStringList inputs;
        std::vector<const char*> keys;
        QString from, to;
    };
    const std::vector<Case> cases = {
        {"both kinds, everything", {SampleKiss()}, {"id", "battery_voltage_tx", "runtime", "ctcss_detection"}, {}, {}},
        {"a range inside the pass", {SampleKiss()}, {"runtime", "id"}, "2020-07-21T09:43:00", "2020-07-21T09:47:00"},
        {"an open end", {SampleKiss()}, {"rssi_analog"}, "2020-07-21T09:45:00", {}},
        {"KISS then SatNOGS", {SampleKiss(), SampleSatnogs()}, {"stm32_temp", "runtime"}, "2020-07-21", {}},
        {"no reception time", {QString::fromStdString(FixturePath("edge-cases.kss").string())}, {"id", "runtime"}, {}, {}},
    };
    for (const Case& c : cases) {
        ExportWindow window;
        QVERIFY2(window.Open(c.inputs), c.name);
        std::vector<int> fields;
        std::string keys;
        for (const char* key : c.keys) {
            // keys becomes the comma list for --fields, for example "runtime,id", in the same
            // order as the ticked indices.
            fields.push_back(FieldByKey(key)->index);
            keys += (keys.empty() ? "" : ",") + std::string(key);
        }
        window.fields->fill = [&](FieldExtractDialog& dialog) {
            // The loop walks a copy of the chosen list, so unticking fields never changes the list
            // being walked.
            for (const int field : std::vector<int>(dialog.Chosen())) dialog.SetChosen(field, false);
            for (const int field : fields) dialog.SetChosen(field, true);
            dialog.fromEdit->setText(c.from);
            dialog.toEdit->setText(c.to);
            return true;
        };
        const QString out = folder_.path() + "/" + c.name + ".csv";
        window.ExportFields(out);

        std::vector<std::string> args = InputArgs(c.inputs);
        // "--extract -" writes the CSV to standard output, which RunDecoder captures as out.
        for (const std::string& arg : {std::string("--fields"), keys, std::string("--extract"), std::string("-")})
            args.push_back(arg);
        if (!c.from.isEmpty()) args.insert(args.end(), {"--from", c.from.toStdString()});
        if (!c.to.isEmpty()) args.insert(args.end(), {"--to", c.to.toStdString()});
        const DecoderRun cli = RunDecoder(args);
        // More than 20 bytes means a header and at least one record. The decoder's stderr is shown
        // when this fails.
        QVERIFY2(cli.out.size() > 20, cli.err.c_str());
        QCOMPARE(FileBytes(out), cli.out);
        // The header line is not a record. For example, a header plus 5 lines gives 5, and exactly
        // 1 gives the singular "record".
        const auto records = std::count(cli.out.begin(), cli.out.end(), '\n') - 1;
        QCOMPARE(window.Status(), QString("%1 %2 written to %3").arg(records).arg(records == 1 ? "record" : "records", out));
    }
}

// The dialog offers the chart's fields in chart order. It offers a range only when the time axis
// is on, and that range is the zoom widened to whole seconds.
void Form1ExportsTest::chartFieldsAndRangeAreOffered() {
    ExportWindow window;
    QVERIFY(window.Open({SampleKiss()}));
    const GridControls grid = GridOf(window.window);
    // A plain click on 9 and Ctrl+clicks on 12 and 6 give the chart order 9, 12, 6.
    QTest::mouseClick(grid.Option1[9], Qt::LeftButton);
    QTest::mouseClick(grid.Option1[12], Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseClick(grid.Option1[6], Qt::LeftButton, Qt::ControlModifier);
    const std::vector<int> chart = {9, 12, 6};

    // Record numbers on the axis: no range is offered.
    window.fields->fill = [](FieldExtractDialog&) { return false; };
    window.ExportFields(folder_.path() + "/unused.csv");
    QCOMPARE(window.fields->offeredFields, chart);
    QVERIFY(!window.fields->offeredRange.from && !window.fields->offeredRange.to);

    WidgetsOf(window.window).CheckTimeAxis->click();
    auto* plot = window->findChild<QCustomPlot*>();
    QVERIFY(plot);
    // 0.3 s is added on each side of records 3 and 10. WholeSecondsOf then widens the span to
    // whole seconds, which gives the expected From and To.
    const double first = ReceptionTime::Of(window->State().Record(FrameKind::Stm, 3).rxTime).Seconds() - 0.3;
    const double last = ReceptionTime::Of(window->State().Record(FrameKind::Stm, 10).rxTime).Seconds() + 0.3;
    plot->xAxis->setRange(first, last);
    QString from, to, columns;
    std::vector<int> ticked;
    window.fields->fill = [&](FieldExtractDialog& dialog) {
        from = dialog.fromEdit->text();
        to = dialog.toEdit->text();
        columns = dialog.columnsLabel->text();
        ticked = dialog.Chosen();
        return true;
    };
    const QString out = folder_.path() + "/chart.csv";
    window.ExportFields(out);
    QCOMPARE(ticked, chart);
    QCOMPARE(columns, QString("Columns: time;battery_voltage_tx;stm32_temp;current_3v3"));
    const archive::TimeRange range = WholeSecondsOf({first, last});
    QCOMPARE(from, RangeBoundText(*range.from));
    QCOMPARE(to, RangeBoundText(*range.to));
    // The records of the zoom: the 3rd to the 10th STM32 record and the AVR records between.
    const DecoderRun cli = RunDecoder({"--kiss", Sample("pass-2020-07-21.kss"), "--fields",
                                       "battery_voltage_tx,stm32_temp,current_3v3", "--extract", "-", "--from",
                                       from.toStdString(), "--to", to.toStdString()});
    QCOMPARE(FileBytes(out), cli.out);
    // At least the header and the 8 STM32 records from 3 to 10.
    QVERIFY(std::count(cli.out.begin(), cli.out.end(), '\n') >= 1 + 8);

    // A field ticked after the chart's comes last.
    window.fields->fill = [&](FieldExtractDialog& dialog) {
        // Field 12 is unticked and field 0 (id) is ticked. The columns keep the chart's order and
        // put id last.
        dialog.SetChosen(12, false);
        dialog.SetChosen(0, true);
        columns = dialog.columnsLabel->text();
        return false;
    };
    window.ExportFields(out);
    QCOMPARE(columns, QString("Columns: time;battery_voltage_tx;current_3v3;id"));
}

// A dialog with no field ticked, or with From after To, stays open. No save path is asked for, no
// file appears and the status line is unchanged.
void Form1ExportsTest::emptyChoiceIsRefused() {
    ExportWindow window;
    QVERIFY(window.Open({SampleKiss()}));
    QTest::mouseClick(GridOf(window.window).Option1[9], Qt::LeftButton);
    const QString before = window.Status();
    window.fields->fill = [](FieldExtractDialog& dialog) {
        // fill returns whether the label reads "No field ticked.". A different label cancels the
        // dialog, and the error check below then fails.
        dialog.findChild<QPushButton*>("clearFields")->click();
        return dialog.columnsLabel->text() == "No field ticked.";
    };
    const QString out = folder_.path() + "/nothing.csv";
    window.ExportFields(out);
    QCOMPARE(window.fields->error, QString(kNoFieldChosen));
    // The dialog stayed open: no file was asked for, none written.
    QVERIFY(window.window.messages->saveSuggestions.isEmpty());
    QVERIFY(!QFile::exists(out));
    QCOMPARE(window.Status(), before);
    // A From after To stays in the dialog too.
    window.fields->fill = [](FieldExtractDialog& dialog) {
        // From is a day after To, so the dialog must refuse the range.
        dialog.fromEdit->setText("2020-07-22");
        dialog.toEdit->setText("2020-07-21");
        return true;
    };
    window.ExportFields(out);
    QVERIFY(window.fields->error.startsWith("From must be before To"));
    QVERIFY(!QFile::exists(out));
}

// A write that fails leaves only the blocking file in the folder, with no partial or hidden
// temporary output. The status line gives the reason for both the CSV and the InfluxDB file.
void Form1ExportsTest::failedWriteLeavesNoFile() {
    ExportWindow window;
    QVERIFY(window.Open({SampleKiss()}));
    QTest::mouseClick(GridOf(window.window).Option1[9], Qt::LeftButton);
    QTemporaryDir dir;
    // A folder that is a regular file: no one can write below it, root neither.
    QVERIFY(WriteAll(dir.path() + "/plain", "x"));
    const QString out = dir.path() + "/plain/fields.csv";
    window.ExportFields(out);
    QVERIFY2(window.Status().startsWith("Could not write " + out + ": "), qPrintable(window.Status()));
    // The hidden entries are listed too, so that a leftover temporary file would show up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList{"plain"});

    QVERIFY(window.ExportInflux(std::nullopt, out));
    QVERIFY2(window.Status().startsWith("Could not write " + out + ": "), qPrintable(window.Status()));
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList{"plain"});
}

// Choosing the opened input as the output is refused for both exports, and the input's bytes stay
// as they were.
void Form1ExportsTest::inputIsNeverReplaced() {
    QTemporaryDir dir;
    const QString input = dir.path() + "/pass.kss";
    QVERIFY(QFile::copy(SampleKiss(), input));
    const QByteArray before = ReadAll(input);
    ExportWindow window;
    QVERIFY(window.Open({input}));
    QTest::mouseClick(GridOf(window.window).Option1[9], Qt::LeftButton);
    window.ExportFields(input);
    QCOMPARE(window.Status(), ExportInputs::Refusal(input));
    window.window.messages->savePaths = {input};
    // The action is triggered directly, without waiting for exportEnded: the refusal comes before
    // any export runs, as the IsRunning check confirms.
    Control<QAction>(window.window.form.get(), "ExportInflux")->trigger();
    QCOMPARE(window.Status(), ExportInputs::Refusal(input));
    QVERIFY(!window->InfluxExport().IsRunning());
    QCOMPARE(ReadAll(input), before);
}

// Opened files offer one point per record. The file must match the decoder's --influx output, and
// records without a reception time are named on the status line.
void Form1ExportsTest::influxFileIsTheCommandLinesFile() {
    struct Case {
        const char* name;
        QStringList inputs;
        QString leftOut; // what the status line adds
    };
    const std::vector<Case> cases = {
        {"a pass", {SampleKiss()}, {}},
        {"KISS then SatNOGS", {SampleKiss(), SampleSatnogs()}, {}},
        {"no reception time",
         {QString::fromStdString(FixturePath("edge-cases.kss").string())},
         "; left out: 2 records without a reception time"},
    };
    for (const Case& c : cases) {
        ExportWindow window;
        QVERIFY2(window.Open(c.inputs), c.name);
        const QString out = folder_.path() + "/" + c.name + ".lp";
        QVERIFY(window.ExportInflux(std::nullopt, out));
        QVERIFY(window.influx->offered == InfluxPoints::PerRecord);
        std::vector<std::string> args = InputArgs(c.inputs);
        args.insert(args.end(), {"--influx", "-"});
        const DecoderRun cli = RunDecoder(args);
        QVERIFY2(cli.out.size() > 100, cli.err.c_str());
        QCOMPARE(FileBytes(out), cli.out);
        // Each line is one point.
        const auto points = std::count(cli.out.begin(), cli.out.end(), '\n');
        QCOMPARE(window.Status(), QString("%1 points written to %2%3").arg(points).arg(out, c.leftOut));
        // The file's default name: beside the input, as the CSV export's.
        QCOMPARE(window.window.messages->saveSuggestions.back(), QFileInfo(c.inputs.back()).path() + "/" +
                                                                     QFileInfo(c.inputs.back()).baseName() + ".lp");
    }
}

// An archive built by the command line from the same pass heard by two stations gives one point
// per reception. The export follows the archive range on show.
void Form1ExportsTest::archiveGivesAPointPerReception() {
    // The pass heard by two stations, kept in an archive by the command line.
    const QString db = folder_.path() + "/stations.db";
    // The second station name contains a space and a comma, so the export has to escape them in
    // the tag.
    const DecoderRun made = RunDecoder({"--archive", testing::Bytes(db), "--station", "OK0ZV", "--kiss",
                                        Sample("pass-2020-07-21.kss"), "--station", "DL 0,ABC", "--kiss",
                                        Sample("pass-2020-07-21.kss")});
    QCOMPARE(made.exitCode, 0);
    ExportWindow window;
    window.window.messages->archivePaths.push_back(db);
    Control<QAction>(window.window.form.get(), "MnuOpenArchive")->trigger();
    QVERIFY(WaitForLoad(window.window));
    QVERIFY(window->State().Count(FrameKind::Stm) > 0);

    const QString out = folder_.path() + "/stations.lp";
    QVERIFY(window.ExportInflux(std::nullopt, out));
    QVERIFY(window.influx->offered == InfluxPoints::PerReception);
    const DecoderRun cli = RunDecoder({"--archive", testing::Bytes(db), "--influx", "-"});
    QCOMPARE(cli.exitCode, 0);
    QCOMPARE(FileBytes(out), cli.out);
    const auto points = std::count(cli.out.begin(), cli.out.end(), '\n');
    // Every record was received twice, once per station, so there are two points per STM32 and AVR
    // record.
    QCOMPARE(points, 2 * (window->State().Count(FrameKind::Stm) + window->State().Count(FrameKind::Avr)));
    // In line protocol tag values, a space and a comma are escaped with a backslash.
    QVERIFY(cli.out.find(",station=DL\\ 0\\,ABC ") != std::string::npos);
    // Named beside the archive.
    QCOMPARE(window.window.messages->saveSuggestions.back(), folder_.path() + "/stations.lp");

    // The range on show is the range of the points.
    ArchiveRangeBar* bar = Control<ArchiveRangeBar>(window.window.form.get(), "archiveBar");
    // Showing the archive from 09:45 reloads the records. The next export must then match the
    // decoder run with the same --from.
    bar->archiveFrom->setText("2020-07-21T09:45:00");
    bar->archiveShow->click();
    QVERIFY(WaitForLoad(window.window));
    QVERIFY(window.ExportInflux(std::nullopt, out));
    const DecoderRun ranged =
        RunDecoder({"--archive", testing::Bytes(db), "--from", "2020-07-21T09:45:00", "--influx", "-"});
    QCOMPARE(FileBytes(out), ranged.out);
    QVERIFY(ranged.out.size() < cli.out.size());
}

// The points go to the server in one request, with the same bytes as the file export. The token is
// read from INFLUX_TOKEN and sent as the Authorization header.
void Form1ExportsTest::serverTakesTheFilesLines() {
    // The variable is set only for this scope, and only the environment carries the token.
    const EnvironmentSetting token("INFLUX_TOKEN", "window-token");
    InfluxServer server;
    ExportWindow window;
    QVERIFY(window.Open({SampleKiss(), SampleSatnogs()}));
    const QString file = folder_.path() + "/to-server.lp";
    QVERIFY(window.ExportInflux(std::nullopt, file));
    const std::string lines = FileBytes(file);

    QVERIFY(window.ExportInflux(QString::fromStdString(server.Url("zelvora"))));
    std::string sent;
    // All request bodies joined together must equal the file export byte for byte.
    for (const std::string& body : server.Bodies()) sent += body;
    QCOMPARE(sent, lines);
    const auto points = std::count(lines.begin(), lines.end(), '\n');
    QCOMPARE(window.Status(), QString("%1 points written to %2 in 1 request").arg(points).arg(server.Base().c_str()));
    const std::vector<RecordedRequest> requests = server.Requests();
    QCOMPARE(requests.size(), std::size_t{1});
    // The window turns the URL into the /write path, keeps db, and adds nanosecond precision.
    QCOMPARE(requests[0].target, std::string("/write?db=zelvora&precision=ns"));
    QCOMPARE(requests[0].Header("Authorization"), std::string("Token window-token"));
    // The server is offered again.
    QVERIFY(window.ExportInflux(std::nullopt, file));
}

// The server's HTTP status and its error text are shown on the status line together with the
// points written before the refusal.
void Form1ExportsTest::serverRefusalShowsItsText() {
    InfluxServer server([](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content(R"({"error":"database not found: \"nodb\""})", "application/json");
    });
    ExportWindow window;
    QVERIFY(window.Open({SampleKiss()}));
    QVERIFY(window.ExportInflux(QString::fromStdString(server.Url("nodb"))));
    QCOMPARE(window.Status(), QString("InfluxDB at %1 did not take the points: HTTP 404 Not Found: database not found: "
                                      "\"nodb\" (0 points written before)")
                                  .arg(server.Base().c_str()));
    // The refusal ends the export after its first request.
    QCOMPARE(server.Bodies().size(), std::size_t{1});
}

// While a request waits, the window keeps handling events, shows a modal progress dialog and
// refuses loads. Cancel ends the export with false.
void Form1ExportsTest::cancelStopsTheSending() {
    // The server takes the request and answers only when the test lets it.
    std::atomic<bool> release{false};
    InfluxServer server([&release](const httplib::Request&, httplib::Response& response) {
        // The handler holds the request for up to 3000 × 10 ms = 30 s, or until release is set.
        for (int i = 0; i < 3000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        response.status = 204;
    });
    ExportWindow window;
    QVERIFY(window.Open({SampleKiss()}));
    window.influx->url = QString::fromStdString(server.Url("zelvora"));
    QSignalSpy ended(&window->InfluxExport(), &InfluxExportCommand::exportEnded);
    Control<QAction>(window.window.form.get(), "ExportInflux")->trigger();
    // The window goes on answering while the request waits.
    QTRY_COMPARE_WITH_TIMEOUT(server.Bodies().size(), std::size_t{1}, 30000);
    auto* progress = window->findChild<QProgressDialog*>("InfluxProgress");
    QVERIFY(progress && progress->isVisible());
    QVERIFY(progress->isModal());
    // Nothing may change the tables meanwhile.
    window.window.dialog->Select(testing::Bytes(SampleSatnogs()));
    window->MnuOpenServerlog_Click();
    QCOMPARE(window.Status(), QString(kInfluxExportRunning));
    QVERIFY(!window->IsLoading());

    // The progress dialog's only push button is its Cancel button.
    progress->findChild<QPushButton*>()->click();
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.at(0).at(0).toBool(), false);
    // Release comes only after the cancel has been checked. The handler can then return, so the
    // server can stop when the test ends.
    release = true;
    QCOMPARE(window.Status(), QString("Cancelled: 0 points were written to %1 before the cancel").arg(server.Base().c_str()));
    QVERIFY(!window->InfluxExport().IsRunning());
    QCOMPARE(server.Bodies().size(), std::size_t{1});
}

// Refused URLs keep the dialog open with their message. The token's text appears in no label or
// edit, only the variable's name does.
void Form1ExportsTest::urlWithPasswordIsRefusedAndTokenNeverShown() {
    const EnvironmentSetting token("INFLUX_TOKEN", "s3cret-t0ken");
    struct Case {
        const char* url;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"http://user:pw@127.0.0.1:8086/?db=zelvora",
         "The URL must not carry a password: give the token in the environment variable INFLUX_TOKEN instead."},
        {"http://127.0.0.1:8086/?db=zelvora&p=pw",
         "The URL must not carry p=: give the token in the environment variable INFLUX_TOKEN instead."},
        {"http://127.0.0.1:8086/", "The URL needs ?db=DATABASE (InfluxDB 1.x) or ?org=ORG&bucket=BUCKET (InfluxDB 2.x)."},
    };
    for (const Case& c : cases) {
        // The dialog is built alone, without a window, and checked directly.
        InfluxExportDialog dialog({}, InfluxPoints::PerRecord);
        dialog.urlEdit->setText(c.url);
        dialog.serverButton->setChecked(true);
        PressOk(dialog);
        QVERIFY(dialog.result() != QDialog::Accepted);
        QCOMPARE(dialog.errorLabel->text(), QString(c.error));
        QVERIFY(dialog.tokenLabel->text().contains("INFLUX_TOKEN"));
        // Every label and every line edit in the dialog is searched, so the token can show up in
        // none of them.
        for (const QLabel* label : dialog.findChildren<QLabel*>()) QVERIFY(!label->text().contains("s3cret"));
        for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>()) QVERIFY(!edit->text().contains("s3cret"));
    }
}

// QTEST_MAIN supplies main(), which runs every private slot in order.
QTEST_MAIN(Form1ExportsTest)
#include "form1_exports_test.moc"
