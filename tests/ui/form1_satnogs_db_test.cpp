// File > Fetch from SatNOGS DB... in the window: offered only with a mission
// archive open; the fetch runs against an API of the test's own on
// 127.0.0.1, the window shows the fetched records from the archive, the
// status line gives the fetch's summary and conf.ini keeps the satellite.
#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <mutex>

#include "archive/mission_archive.h"
#include "core/conf_ini.h"
#include "satnogs_db_command.h"
#include "tests/support/environment_setting.h"
#include "tests/support/satnogs_db_server.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

namespace {

// Answers the dialog with the request queued by the test; a cancel when none is.
class ScriptedSatnogsDbQuestion : public SatnogsDbQuestion {
public:
    std::optional<SatnogsDbRequest> answer;
    std::vector<std::optional<std::int64_t>> offered; // the NORAD id each showing offered
    std::optional<SatnogsDbRequest> Ask(QWidget*, std::optional<std::int64_t> lastNorad, const QString&) override {
        offered.push_back(lastNorad);
        return std::exchange(answer, std::nullopt);
    }
};

// Time that passes only when the fetch waits, so the rate costs the test nothing.
class InstantWaits final : public net::FetchWaits {
public:
    std::chrono::steady_clock::time_point Now() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }
    std::chrono::system_clock::time_point WallNow() override { return std::chrono::system_clock::now(); }
    bool WaitUntil(std::chrono::steady_clock::time_point until, const std::atomic<bool>* cancel) override {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ = std::max(now_, until);
        return cancel == nullptr || !cancel->load();
    }

private:
    std::mutex mutex_;
    std::chrono::steady_clock::time_point now_{};
};

} // namespace

class Form1SatnogsDbTest : public QObject {
    Q_OBJECT
private slots:
    void fetchedRecordsShowFromTheArchive();
};

void Form1SatnogsDbTest::fetchedRecordsShowFromTheArchive() {
    const EnvironmentSetting key("SATNOGS_DB_TOKEN", "window-test-key");
    SatnogsDbServer server(MakeDbFrames(60), PageForm::Cursor);
    ScriptedSatnogsDbQuestion* question = nullptr;
    QTemporaryDir folder;
    const QString programFolder = folder.path() + "/program";
    QVERIFY(QDir().mkpath(programFolder));
    // conf.ini beside the program is the one the window reads and writes.
    QVERIFY(WriteAll(programFolder + "/conf.ini", "MAX_RECORDS=1000\r\n"));
    TestWindow window(programFolder, {}, {}, {}, [&](Form1Options& options) {
        auto scripted = std::make_unique<ScriptedSatnogsDbQuestion>();
        question = scripted.get();
        options.satnogsDbQuestion = std::move(scripted);
        options.satnogsDbUrl = server.Base();
        options.satnogsDbWaits = std::make_shared<InstantWaits>();
    });
    auto* fetch = Control<QAction>(window.form.get(), "MnuFetchSatnogsDb");
    QVERIFY(!fetch->isEnabled());

    window.messages->archivePaths.push_back(folder.path() + "/fetched.db");
    Control<QAction>(window.form.get(), "MnuOpenArchive")->trigger();
    QVERIFY(WaitForLoad(window));
    QVERIFY(fetch->isEnabled());

    question->answer = SatnogsDbRequest{99999, {}, {}};
    QSignalSpy ended(&window->SatnogsDb(), &SatnogsDbCommand::fetchEnded);
    fetch->trigger();
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.at(0).at(0).toBool(), true);
    QVERIFY(WaitForLoad(window));
    QTRY_COMPARE(WidgetsOf(window).Text4->toolTip(),
                 QString("3 pages: 60 frames added, 0 already kept, 0 not telemetry of this satellite"));

    // What the window shows is the archive's whole mission.
    std::string error;
    const auto archive = archive::MissionArchive::Open(Bytes(folder.path() + "/fetched.db"), error);
    QVERIFY2(archive, error.c_str());
    TelemetryState fromArchive;
    ReaderEvents quiet;
    QVERIFY(archive->ReadRecords({}, fromArchive, quiet));
    QVERIFY(fromArchive.Count(FrameKind::Stm) + fromArchive.Count(FrameKind::Avr) > 0);
    QCOMPARE(window->State().Count(FrameKind::Stm), fromArchive.Count(FrameKind::Stm));
    QCOMPARE(window->State().Count(FrameKind::Avr), fromArchive.Count(FrameKind::Avr));
    for (const auto& request : server.Requests())
        QCOMPARE(request.Header("Authorization"), std::string("Token window-test-key"));

    // The satellite is offered again next time.
    QCOMPARE(ReadConfIni(Bytes(programFolder + "/conf.ini")).noradId, std::optional<int>(99999));
    question->answer.reset();
    fetch->trigger();
    QCOMPARE(question->offered.back(), std::optional<std::int64_t>(99999));
}

QTEST_MAIN(Form1SatnogsDbTest)
#include "form1_satnogs_db_test.moc"
