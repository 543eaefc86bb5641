// Live decoding in the window: a KISS TCP server inside the test sends
// recorded passes in pieces, drops and restores the connection, floods it;
// the window must end with what loading the same bytes as a file gives, keep
// the user's field selection and scroll position, write a log that reloads
// to the same records, and leave itself as it was when a connection cannot
// be made. The test waits for events, never for a time.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "chart/field_chart.h"
#include "connect_dialog.h"
#include "core/time_text.h"
#include "export/csv_export.h"
#include "tests/support/csv_bytes.h"
#include "field_grid.h"
#include "field_selection.h"
#include "window_colors.h"
#include "hex_dump_view.h"
#include "live_command.h"
#include "live_connection.h"
#include "log_tab.h"
#include "tests/support/kiss_pieces.h"
#include "tests/support/recording_events.h"
#include "archive/mission_archive.h"
#include "archive_commands.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;

namespace {

// Runs the event loop until `done` holds; a fault shows as the test's
// timeout in CTest, never as a guessed wait here.
void RunUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

QString FixturePass() { return QStringLiteral(ZELVORA_FIXTURES_DIR) + "/gr-satellites-kiss-file-sink.kss"; }

// A KISS TCP server on 127.0.0.1 that serves one client at a time.
class PassServer {
public:
    PassServer() { Listen(0); }
    bool Listen(quint16 port) {
        const bool ok = server_.listen(QHostAddress::LocalHost, port);
        port_ = server_.serverPort();
        return ok;
    }
    void StopListening() { server_.close(); }
    quint16 Port() const { return port_; }
    // The next client, once the window has connected.
    QTcpSocket* Accept() {
        RunUntil([this] { return server_.hasPendingConnections(); });
        client_ = server_.nextPendingConnection();
        return client_;
    }
    void Send(const QByteArray& bytes) {
        client_->write(bytes);
        client_->flush();
    }
    void Drop() {
        client_->disconnectFromHost();
        client_ = nullptr;
    }
    QTcpSocket* Client() const { return client_; }

private:
    QTcpServer server_;
    QTcpSocket* client_ = nullptr;
    quint16 port_ = 0;
};

// What the same bytes give as a file.
struct FileResult {
    TelemetryState state;
    RecordingEvents events;
};

std::unique_ptr<FileResult> ReadAsFile(const QByteArray& bytes) {
    auto result = std::make_unique<FileResult>();
    ReadKissBytes(result->state, reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                  static_cast<std::size_t>(bytes.size()), result->events);
    return result;
}

// The hex-dump log as the log tab shows it: CR LF ends become LF.
QString HexDumpText(const std::vector<std::string>& lines) {
    QString text;
    for (const std::string& line : lines) text += QString::fromLatin1(line).replace("\r\n", "\n");
    return text;
}

// The start of the first command-9 frame at or after `from`: a place where a
// connection can end without cutting a frame.
qsizetype StampFrameStart(const QByteArray& bytes, qsizetype from) {
    for (qsizetype i = from; i + 1 < bytes.size(); ++i)
        if (static_cast<std::uint8_t>(bytes[i]) == 0xC0 && bytes[i + 1] == 9 &&
            (i == 0 || static_cast<std::uint8_t>(bytes[i - 1]) == 0xC0))
            return i;
    return bytes.size();
}

// The bytes without any command-9 frame: a source such as Dire Wolf, which stamps nothing.
QByteArray WithoutStamps(const QByteArray& bytes) {
    QByteArray kept;
    for (const QByteArray& frame : bytes.split(char(0xC0))) {
        if (frame.isEmpty() || frame[0] == 9) continue;
        kept += char(0xC0) + frame + char(0xC0);
    }
    return kept;
}

// A window connected to a server of the test.
struct LiveTestWindow {
    explicit LiveTestWindow(MillisClock clock = {}) : window(QDir::tempPath() + "/zelvora-no-conf", {}, std::move(clock)) {}

    void Connect(const QString& logPath = {}) {
        window.connectQuestion->answers.push_back({"127.0.0.1", server.Port(), logPath});
        Command()->trigger();
        server.Accept();
        RunUntil([this] { return Live().CurrentPhase() == LiveCommand::Phase::Connected; });
    }
    // Sends the piece and waits until the window has handed it to the session.
    void SendPiece(const QByteArray& piece) {
        const qint64 wanted = Live().Connection().BytesReceived() + piece.size();
        server.Send(piece);
        RunUntil([&] { return Live().Connection().BytesReceived() >= wanted; });
    }
    // Waits until the window shows every frame decoded so far (a flood is shown in batches).
    void SendPieceAndShow(const QByteArray& piece) {
        SendPiece(piece);
        RunUntil([this] { return !Live().ShowPending(); });
    }
    void SendInPieces(const QByteArray& bytes, PieceSizes sizes) {
        for (qsizetype done = 0; done < bytes.size();) {
            const qsizetype piece = std::min<qsizetype>(static_cast<qsizetype>(sizes.Next()), bytes.size() - done);
            SendPiece(bytes.mid(done, piece));
            done += piece;
        }
    }
    // The server ends the connection; the window waits to try again.
    void DropConnection() {
        server.Drop();
        RunUntil([this] { return Live().CurrentPhase() == LiveCommand::Phase::Waiting; });
    }
    void Reconnect() {
        Live().RetryNow();
        server.Accept();
        RunUntil([this] { return Live().CurrentPhase() == LiveCommand::Phase::Connected; });
    }
    // "Open Kissfile" on path, until the load has ended; false when it did not end.
    bool OpenKissFile(const QString& path) {
        window.dialog->Select(Bytes(path));
        window->MenuFileOpen_Click();
        return WaitForLoad(window);
    }
    QAction* Command() const { return window->findChild<QAction*>("MnuConnectKissTcp"); }
    LiveCommand& Live() const { return window->Live(); }

    TestWindow window;
    PassServer server;
};

} // namespace

class Form1LiveTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void passesInPiecesGiveWhatTheFileGives_data();
    void passesInPiecesGiveWhatTheFileGives();
    void recordViewFollowsTheNewestUnlessScrolledAway();
    void sessionIsKeptInTheOpenArchiveAndShownMerged();
    void pairChartStaysAPairAsRecordsArrive();
    void unstampedSourceGetsClockTimesAndItsLogReloads();
    void lostConnectionIsRetriedWithLongerWaitsUntilDisconnect();
    void connectionProbesASilentPeer();
    void failedFirstAttemptLeavesTheWindowAsItWas_data();
    void failedFirstAttemptLeavesTheWindowAsItWas();
    void logNeverReplacesAnInputFile();
    void anExistingLogIsKeptUnlessTheUserChose_data();
    void anExistingLogIsKeptUnlessTheUserChose();
    void dialogProposesAFreeNameAndAsksAboutAnExistingLog();
    void exportsAreNamedAfterTheSession_data();
    void exportsAreNamedAfterTheSession();
    void connectFormIsChecked_data();
    void connectFormIsChecked();
    void dialogRefusesAPortOutOfRangeAndStaysOpen();
    void lastServerIsRememberedInConfIni();
    void openCommandsAreRefusedWhileLive();
    void cancelledDialogAfterASessionReadsTheListAgain();
    void floodIsReadInSlicesBetweenOtherEvents();
    void closingTheWindowEndsTheSession();
    void limitsJudgeTheRecordsAsTheyArrive();

private:
    QByteArray samplePass_;
    QByteArray fixturePass_;
};

void Form1LiveTest::initTestCase() {
    samplePass_ = ReadAll(SampleKiss());
    fixturePass_ = ReadAll(FixturePass());
    QVERIFY(!samplePass_.isEmpty());
    QVERIFY(!fixturePass_.isEmpty());
}

void Form1LiveTest::passesInPiecesGiveWhatTheFileGives_data() {
    QTest::addColumn<QString>("pass");     // "sample" or "fixture"
    QTest::addColumn<int>("maxPiece");     // piece sizes 1..maxPiece from a fixed seed
    QTest::addColumn<bool>("dropMidway");  // the server drops the connection between two frames, then takes it again

    QTest::newRow("sample pass, random pieces") << "sample" << 97 << false;
    QTest::newRow("gr-satellites pass, one byte at a time") << "fixture" << 1 << false;
    QTest::newRow("gr-satellites pass, random pieces") << "fixture" << 40 << false;
    QTest::newRow("sample pass, dropped and restored") << "sample" << 300 << true;
}

void Form1LiveTest::passesInPiecesGiveWhatTheFileGives() {
    QFETCH(QString, pass);
    QFETCH(int, maxPiece);
    QFETCH(bool, dropMidway);
    const QByteArray bytes = pass == "sample" ? samplePass_ : fixturePass_;
    const std::unique_ptr<FileResult> file = ReadAsFile(bytes);
    QVERIFY(file->state.Count(FrameKind::Stm) > 2);
    QTemporaryDir folder;
    const QString logPath = folder.path() + "/live.kss";

    LiveTestWindow live;
    live.window->Option1_Click(6); // the user's field, chosen before the session
    live.Connect(logPath);
    QCOMPARE(live.Command()->text(), QString(kDisconnectCaption));
    PieceSizes sizes(static_cast<std::size_t>(maxPiece), 20260712u);
    if (dropMidway) {
        const qsizetype cut = StampFrameStart(bytes, bytes.size() / 2);
        live.SendInPieces(bytes.left(cut), sizes);
        live.DropConnection();
        live.Reconnect();
        live.SendInPieces(bytes.mid(cut), sizes);
    } else {
        live.SendInPieces(bytes, sizes);
    }
    live.Command()->trigger(); // Disconnect
    QCOMPARE(live.Live().CurrentPhase(), LiveCommand::Phase::Idle);
    QCOMPARE(live.Command()->text(), QString(kConnectCaption));

    const TelemetryState& shown = live.window->State();
    CompareRecords(shown, file->state);
    QCOMPARE(LogOf(live.window).Text3->Text(), HexDumpText(file->events.hexLines));
    // The selection stayed, its chart holds every record, the view is at the newest.
    QCOMPARE(ChosenFieldOf(live.window), 6);
    QCOMPARE(WidgetsOf(live.window).MSChart2->RowCount(), shown.Count(FrameKind::Stm));
    QCOMPARE(WidgetsOf(live.window).HScroll1->value(), shown.Count(FrameKind::Stm));
    QCOMPARE(WidgetsOf(live.window).Label6->text(), QString::fromLatin1(shown.Record(FrameKind::Stm, shown.Count(FrameKind::Stm)).rxTime));
    QVERIFY(WidgetsOf(live.window).Text4->toolTip().startsWith("Disconnected from 127.0.0.1:"));
    QVERIFY(live.window.messages->messages.isEmpty());
    // The log of the session is a KISS log that opens to the same records.
    CompareRecords(ReadAlone({{OpenKind::Kiss, logPath}}), file->state);
}

// With an archive open, a session's frames are kept in it as they come, and
// when it ends the window shows them merged with what the archive held.
void Form1LiveTest::sessionIsKeptInTheOpenArchiveAndShownMerged() {
    QTemporaryDir folder;
    const QString path = folder.path() + "/mission.db";
    LiveTestWindow live;
    QVERIFY(live.window->ArchiveCommand().OpenArchive(path));
    QVERIFY(WaitForLoad(live.window));
    live.window.dialog->Select(Bytes(SampleSatnogs()));
    live.window->MnuOpenServerlog_Click();
    QVERIFY(WaitForLoad(live.window));

    live.Connect();
    live.SendPieceAndShow(samplePass_);
    // A second after its first frame the session's frames are in the file
    // for every reader of the archive, while the session goes on.
    const auto keptFrames = [&] {
        std::string error;
        const auto reader = archive::MissionArchive::Open(Bytes(path), error);
        return reader ? reader->FrameCount().value_or(-1) : -1;
    };
    RunUntil([&] { return keptFrames() == 82; });
    QCOMPARE(keptFrames(), std::int64_t{82});
    live.Command()->trigger(); // Disconnect
    QVERIFY(WaitForLoad(live.window));

    TelemetryState expected;
    ReaderEvents quiet;
    ReadKissLog(expected, Bytes(SampleKiss()), quiet);
    ReadSatnogsCsv(expected, Bytes(SampleSatnogs()), quiet);
    CompareRecords(live.window->State(), expected);
    QVERIFY(WidgetsOf(live.window).Text4->toolTip().startsWith("58 frames added, 0 already kept (other stations)"));
    std::string error;
    const auto archive = archive::MissionArchive::Open(Bytes(path), error);
    QVERIFY2(archive, error.c_str());
    const auto stations = archive->Stations();
    QVERIFY(stations && stations->size() == 1);
}

void Form1LiveTest::recordViewFollowsTheNewestUnlessScrolledAway() {
    LiveTestWindow live;
    live.Connect();
    QScrollBar* bar = WidgetsOf(live.window).HScroll1;
    const qsizetype half = StampFrameStart(samplePass_, samplePass_.size() / 2);
    live.SendPieceAndShow(samplePass_.left(half));
    const TelemetryState& state = live.window->State();
    const int firstHalf = state.Count(FrameKind::Stm);
    QVERIFY(firstHalf > 2);
    QCOMPARE(bar->value(), firstHalf);
    QCOMPARE(WidgetsOf(live.window).Text2->text(), QString("#%1 / %1").arg(firstHalf));

    bar->setValue(2); // the user looks at an older record
    live.SendPieceAndShow(samplePass_.mid(half));
    QVERIFY(state.Count(FrameKind::Stm) > firstHalf);
    QCOMPARE(bar->value(), 2);
    QCOMPARE(bar->maximum(), state.Count(FrameKind::Stm));
    QCOMPARE(WidgetsOf(live.window).Text2->text(), QString("#2 / %1").arg(state.Count(FrameKind::Stm)));
    QCOMPARE(WidgetsOf(live.window).Label6->text(), QString::fromLatin1(state.Record(FrameKind::Stm, 2).rxTime));

    // Back at the newest record, the view follows again.
    bar->setValue(bar->maximum());
    const int before = state.Count(FrameKind::Stm);
    live.SendPieceAndShow(samplePass_);
    QVERIFY(state.Count(FrameKind::Stm) > before);
    QCOMPARE(bar->value(), state.Count(FrameKind::Stm));
    QCOMPARE(WidgetsOf(live.window).Text2->text(), QString("#%1 / %1").arg(state.Count(FrameKind::Stm)));
}

void Form1LiveTest::pairChartStaysAPairAsRecordsArrive() {
    LiveTestWindow live;
    live.Connect();
    const qsizetype half = StampFrameStart(samplePass_, samplePass_.size() / 2);
    live.SendPieceAndShow(samplePass_.left(half));
    QTest::mouseClick(GridOf(live.window).Option1[13], Qt::RightButton); // the pair of field 13
    const FieldChart* chart = WidgetsOf(live.window).MSChart2;
    QCOMPARE(chart->LegendTexts(), (QStringList{"STM32 Temp", "PA Temp"}));
    live.SendPieceAndShow(samplePass_.mid(half));
    QCOMPARE(chart->LegendTexts(), (QStringList{"STM32 Temp", "PA Temp"}));
    QCOMPARE(chart->RowCount(), live.window->State().Count(FrameKind::Stm));
    QCOMPARE(ChosenFieldOf(live.window), 13);
    QCOMPARE(WidgetsOf(live.window).Frame1->title(), QString("PA Temp (C)"));
}

void Form1LiveTest::unstampedSourceGetsClockTimesAndItsLogReloads() {
    constexpr std::uint64_t kClock = 1595340239250ULL; // 21.07.2020 14:03:59.250
    LiveTestWindow live([] { return kClock; });
    QTemporaryDir folder;
    const QString logPath = folder.path() + "/unstamped.kss";
    live.Connect(logPath);
    const QByteArray unstamped = WithoutStamps(fixturePass_);
    live.SendInPieces(unstamped, PieceSizes(50, 7u));
    live.Live().Disconnect();

    const TelemetryState& state = live.window->State();
    const std::unique_ptr<FileResult> file = ReadAsFile(unstamped);
    QCOMPARE(state.Count(FrameKind::Stm), file->state.Count(FrameKind::Stm));
    QVERIFY(state.Count(FrameKind::Stm) > 0);
    for (int n = 1; n <= state.Count(FrameKind::Stm); ++n)
        QCOMPARE(state.Record(FrameKind::Stm, n).rxTime, std::string("21.07.2020 14:03:59.250"));
    // The log carries the session's stamps: as a file it gives the same records, times and dump.
    const std::unique_ptr<FileResult> logged = ReadAsFile(ReadAll(logPath));
    CompareRecords(logged->state, state);
    QCOMPARE(LogOf(live.window).Text3->Text(), HexDumpText(logged->events.hexLines));
    QVERIFY(LogOf(live.window).Text3->Text().startsWith("21.07.2020 14:03:59.250: "));
}

void Form1LiveTest::lostConnectionIsRetriedWithLongerWaitsUntilDisconnect() {
    LiveTestWindow live;
    live.Connect();
    live.SendPiece(samplePass_.left(StampFrameStart(samplePass_, 1)));
    live.server.StopListening();
    live.DropConnection();
    QCOMPARE(live.Live().RetryDelayMs(), qint64(1000));
    QVERIFY(WidgetsOf(live.window).Text4->toolTip().contains("lost (the server closed the connection)"));
    QVERIFY(WidgetsOf(live.window).Text4->toolTip().endsWith("retrying in 1 s"));

    // Nobody listens: each refused attempt waits twice as long, without a message box.
    for (const qint64 delay : {2000, 4000}) {
        live.Live().RetryNow();
        RunUntil([&] { return live.Live().CurrentPhase() == LiveCommand::Phase::Waiting; });
        QCOMPARE(live.Live().RetryDelayMs(), delay);
        QVERIFY(WidgetsOf(live.window).Text4->toolTip().startsWith("Could not reach 127.0.0.1:"));
    }
    QVERIFY(live.window.messages->messages.isEmpty());
    QCOMPARE(live.Command()->text(), QString(kDisconnectCaption));

    // The server is back: the session goes on where it was, nothing reset.
    QVERIFY(live.server.Listen(live.server.Port()));
    const int before = live.window->State().Count(FrameKind::Stm);
    live.Reconnect();
    live.SendPiece(samplePass_);
    QVERIFY(live.window->State().Count(FrameKind::Stm) > before);

    live.Command()->trigger();
    QCOMPARE(live.Live().CurrentPhase(), LiveCommand::Phase::Idle);
    QVERIFY(WidgetsOf(live.window).Text4->toolTip().startsWith("Disconnected from"));

    // A second session's waits start at 1 s, whatever the first one's had reached.
    live.Connect();
    live.DropConnection();
    QCOMPARE(live.Live().RetryDelayMs(), qint64(1000));
    live.Command()->trigger();
}

void Form1LiveTest::connectionProbesASilentPeer() {
    LiveTestWindow live;
    live.Connect();
    const int fd = static_cast<int>(live.Live().Connection().SocketDescriptor());
    QVERIFY(fd >= 0);
    const auto option = [fd](int level, int name) {
        int value = -1;
        socklen_t length = sizeof value;
        return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
    };
    // 30 s of silence, then three probes 10 s apart: a peer gone without a
    // reset is noticed within a minute, and the reconnect schedule takes over.
    QCOMPARE(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPIDLE), 30);
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPINTVL), 10);
    QCOMPARE(option(IPPROTO_TCP, TCP_KEEPCNT), 3);
    live.Command()->trigger();
}

void Form1LiveTest::failedFirstAttemptLeavesTheWindowAsItWas_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << "127.0.0.1" << "was refused: no KISS TCP server is listening there.";
    QTest::newRow("unknown host") << "nosuch.invalid" << "The host \"nosuch.invalid\" was not found";
}

void Form1LiveTest::failedFirstAttemptLeavesTheWindowAsItWas() {
    QFETCH(QString, host);
    QFETCH(QString, message);
    quint16 freePort = 0;
    {
        PassServer closed; // listen, then close: a port nobody serves
        freePort = closed.Port();
    }
    TestWindow window;
    window.dialog->Select(Bytes(SampleKiss()));
    window->MenuFileOpen_Click();
    QVERIFY(WaitForLoad(window));
    window->Option1_Click(9);
    const QString status = WidgetsOf(window).Text4->toolTip();
    const QString dump = LogOf(window).Text3->Text();
    const int stmCount = window->State().Count(FrameKind::Stm);
    const QString counter = WidgetsOf(window).Text2->text();

    window.connectQuestion->answers.push_back({host, freePort, {}});
    window->findChild<QAction*>("MnuConnectKissTcp")->trigger();
    QCOMPARE(window->Live().CurrentPhase(), LiveCommand::Phase::Connecting);
    RunUntil([&] { return window->Live().CurrentPhase() == LiveCommand::Phase::Idle; });

    QCOMPARE(window.messages->messages.size(), 1);
    QVERIFY2(window.messages->messages[0].contains(message), qPrintable(window.messages->messages[0]));
    QCOMPARE(WidgetsOf(window).Text4->toolTip(), status);
    QCOMPARE(LogOf(window).Text3->Text(), dump);
    QCOMPARE(window->State().Count(FrameKind::Stm), stmCount);
    QCOMPARE(WidgetsOf(window).Text2->text(), counter);
    QCOMPARE(ChosenFieldOf(window), 9);
    QCOMPARE(window->findChild<QAction*>("MnuConnectKissTcp")->text(), QString(kConnectCaption));
}

void Form1LiveTest::logNeverReplacesAnInputFile() {
    QTemporaryDir folder;
    const QString input = folder.path() + "/pass.kss";
    QVERIFY(WriteAll(input, samplePass_));
    LiveTestWindow live;
    QVERIFY(live.OpenKissFile(input));
    const int stmCount = live.window->State().Count(FrameKind::Stm);
    live.window.connectQuestion->answers.push_back({"127.0.0.1", live.server.Port(), folder.path() + "/./pass.kss"});
    live.Command()->trigger();
    QCOMPARE(live.Live().CurrentPhase(), LiveCommand::Phase::Idle);
    QCOMPARE(live.window.messages->messages.size(), 1);
    QVERIFY(live.window.messages->messages[0].contains("which was read as input: choose another file."));
    QCOMPARE(ReadAll(input), samplePass_);
    QCOMPARE(live.window->State().Count(FrameKind::Stm), stmCount);
}

void Form1LiveTest::anExistingLogIsKeptUnlessTheUserChose_data() {
    QTest::addColumn<int>("existing"); // ExistingFile: what the second Connect's answer chose
    QTest::newRow("nobody chose: a free name beside it") << int(ExistingFile::Refuse);
    QTest::newRow("append") << int(ExistingFile::Append);
    QTest::newRow("replace") << int(ExistingFile::Replace);
}

// A second session with the first session's log path (as the dialog keeps it
// ticked): the first pass's log survives unless the user chose otherwise.
void Form1LiveTest::anExistingLogIsKeptUnlessTheUserChose() {
    QFETCH(int, existing);
    QTemporaryDir folder;
    const QString logPath = folder.path() + "/live.kss";
    LiveTestWindow live;
    live.Connect(logPath);
    live.SendPieceAndShow(samplePass_);
    live.Live().Disconnect();
    const QByteArray firstLog = ReadAll(logPath);
    QVERIFY(!firstLog.isEmpty());

    KissTcpTarget again{"127.0.0.1", live.server.Port(), logPath};
    again.logExisting = static_cast<ExistingFile>(existing);
    live.window.connectQuestion->answers.push_back(again);
    live.Command()->trigger();
    live.server.Accept();
    RunUntil([&] { return live.Live().CurrentPhase() == LiveCommand::Phase::Connected; });
    live.SendPieceAndShow(fixturePass_);
    const QString connectedStatus = WidgetsOf(live.window).Text4->toolTip();
    live.Live().Disconnect();

    const QString secondPath = folder.path() + "/live-2.kss";
    const std::unique_ptr<FileResult> second = ReadAsFile(fixturePass_);
    switch (static_cast<ExistingFile>(existing)) {
    case ExistingFile::Refuse:
        QCOMPARE(ReadAll(logPath), firstLog);
        CompareRecords(ReadAlone({{OpenKind::Kiss, secondPath}}), second->state);
        QVERIFY2(connectedStatus.endsWith("(KISS log " + secondPath + ")"), qPrintable(connectedStatus));
        break;
    case ExistingFile::Append:
        QVERIFY(ReadAll(logPath).startsWith(firstLog));
        QVERIFY(!QFile::exists(secondPath));
        QCOMPARE(ReadAlone({{OpenKind::Kiss, logPath}}).Count(FrameKind::Stm),
                 ReadAsFile(samplePass_)->state.Count(FrameKind::Stm) + second->state.Count(FrameKind::Stm));
        break;
    case ExistingFile::Replace:
        CompareRecords(ReadAlone({{OpenKind::Kiss, logPath}}), second->state);
        QVERIFY(!QFile::exists(secondPath));
        break;
    }
    // The choice was for that Connect only: the next question starts from "nobody chose".
    live.Command()->trigger();
    QCOMPARE(live.window.connectQuestion->offered.back().logExisting, ExistingFile::Refuse);
}

void Form1LiveTest::dialogProposesAFreeNameAndAsksAboutAnExistingLog() {
    QTemporaryDir folder;
    const QString logPath = folder.path() + "/live.kss";
    QVERIFY(WriteAll(logPath, samplePass_));
    ConnectDialog dialog(KissTcpTarget{"127.0.0.1", 8100, logPath});
    dialog.show();
    QVERIFY(dialog.writeLogBox->isChecked());
    QCOMPARE(dialog.logPathEdit->text(), folder.path() + "/live-2.kss");
    QVERIFY(!dialog.existingLogRow->isVisible());

    dialog.logPathEdit->setText(logPath); // the user names the last log again
    QVERIFY(dialog.existingLogRow->isVisible());
    QVERIFY(dialog.appendLogButton->isChecked());
    dialog.replaceLogButton->setChecked(true);
    dialog.accept();
    QVERIFY(dialog.Target());
    QCOMPARE(dialog.Target()->logPath, logPath);
    QCOMPARE(dialog.Target()->logExisting, ExistingFile::Replace);
    QCOMPARE(ReadAll(logPath), samplePass_);

    ConnectDialog fresh(KissTcpTarget{"127.0.0.1", 8100, folder.path() + "/new.kss"});
    QCOMPARE(fresh.logPathEdit->text(), folder.path() + "/new.kss");
    fresh.accept();
    QCOMPARE(fresh.Target()->logExisting, ExistingFile::Refuse);
}

void Form1LiveTest::exportsAreNamedAfterTheSession_data() {
    QTest::addColumn<bool>("logged");
    QTest::newRow("beside its KISS log") << true;
    QTest::newRow("after its server, in the last folder") << false;
}

// The live records replace those of the file opened before: their exports
// must not take that file's name, or they would replace its exports.
void Form1LiveTest::exportsAreNamedAfterTheSession() {
    QFETCH(bool, logged);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString input = folder.path() + "/pass.kss";
    QVERIFY(WriteAll(input, samplePass_));
    LiveTestWindow live;
    QVERIFY(live.OpenKissFile(input));
    live.Connect(logged ? folder.path() + "/live.kss" : QString());
    live.SendPieceAndShow(fixturePass_);
    live.Live().Disconnect();

    live.window->WriteCSVFile_Click();
    const QString expected = logged ? folder.path() + "/live.csv"
                                    : folder.path() + QString("/kiss-tcp-127_0_0_1-%1.csv").arg(live.server.Port());
    QVERIFY2(QFile::exists(expected), qPrintable(WidgetsOf(live.window).Text4->toolTip()));
    QVERIFY(!QFile::exists(folder.path() + "/pass.csv"));
    QCOMPARE(ReadAll(expected), QByteArray::fromStdString(testing::CsvBytes(live.window->State(), AllFieldColumns(), '.')));
}

void Form1LiveTest::connectFormIsChecked_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("writeLog");
    QTest::addColumn<QString>("logPath");
    QTest::addColumn<QString>("error");  // empty: the form is right
    QTest::addColumn<int>("portValue");

    const QString range = "is out of range: a TCP port is a number from 1 to 65535.";
    QTest::newRow("defaults") << "127.0.0.1" << "8100" << false << "" << "" << 8100;
    QTest::newRow("spaces and leading zeros") << " decoder.local " << " 08001 " << false << "" << "" << 8001;
    QTest::newRow("highest port") << "::1" << "65535" << false << "" << "" << 65535;
    QTest::newRow("port 70000") << "127.0.0.1" << "70000" << false << "" << "The port 70000 " + range << 0;
    QTest::newRow("port 0") << "127.0.0.1" << "0" << false << "" << "The port 0 " + range << 0;
    QTest::newRow("port beyond any int") << "127.0.0.1" << "99999999999999999999" << false << ""
                                         << "The port 99999999999999999999 " + range << 0;
    QTest::newRow("port not a number") << "127.0.0.1" << "81OO" << false << ""
                                       << "The port \"81OO\" is not a number: a TCP port is a number from 1 to 65535." << 0;
    QTest::newRow("signed port") << "127.0.0.1" << "-1" << false << "" << "The port \"-1\" is not a number: a TCP port is a number from 1 to 65535." << 0;
    QTest::newRow("no host") << "  " << "8100" << false << ""
                             << "Enter the host name or address of the KISS TCP server." << 0;
    QTest::newRow("log without a file") << "127.0.0.1" << "8100" << true << " "
                                        << "Choose the file that the KISS log of the session is written to." << 0;
    QTest::newRow("log path unticked is not kept") << "127.0.0.1" << "8100" << false << "/tmp/x.kss" << "" << 8100;
}

void Form1LiveTest::connectFormIsChecked() {
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(bool, writeLog);
    QFETCH(QString, logPath);
    QFETCH(QString, error);
    QFETCH(int, portValue);
    const ConnectForm form = CheckConnectForm(host, port, writeLog, logPath);
    QCOMPARE(form.error, error);
    QCOMPARE(form.target.has_value(), error.isEmpty());
    if (!form.target) return;
    QCOMPARE(form.target->host, host.trimmed());
    QCOMPARE(form.target->port, portValue);
    QCOMPARE(form.target->logPath, writeLog ? logPath : QString());
}

void Form1LiveTest::dialogRefusesAPortOutOfRangeAndStaysOpen() {
    ConnectDialog dialog(KissTcpTarget{});
    QCOMPARE(dialog.hostEdit->text(), QString("127.0.0.1"));
    QCOMPARE(dialog.portEdit->text(), QString("8100"));
    QVERIFY(!dialog.writeLogBox->isChecked());
    QVERIFY(!dialog.logPathEdit->isEnabled());
    dialog.show();
    dialog.portEdit->setText("70000");
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.Target());
    QVERIFY(dialog.errorLabel->isVisible());
    QVERIFY(dialog.errorLabel->text().startsWith("The port 70000 is out of range"));

    dialog.portEdit->setText("8001");
    dialog.writeLogBox->setChecked(true);
    QVERIFY(dialog.logPathEdit->isEnabled());
    dialog.logPathEdit->setText("/tmp/pass.kss");
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.Target());
    QCOMPARE(dialog.Target()->port, 8001);
    QCOMPARE(dialog.Target()->logPath, QString("/tmp/pass.kss"));
}

void Form1LiveTest::lastServerIsRememberedInConfIni() {
    QTemporaryDir program;
    QVERIFY(WriteAll(program.path() + "/conf.ini", "# mine\r\nSCREENSHOT=NO\r\n"));
    quint16 port = 0;
    {
        TestWindow first(program.path());
        first->findChild<QAction*>("MnuConnectKissTcp")->trigger(); // the user cancels
        QCOMPARE(first.connectQuestion->offered.size(), std::size_t{1});
        QCOMPARE(first.connectQuestion->offered[0].host, QString("127.0.0.1"));
        QCOMPARE(first.connectQuestion->offered[0].port, 8100);

        PassServer server;
        port = server.Port();
        first.connectQuestion->answers.push_back({"localhost", port, {}});
        first->findChild<QAction*>("MnuConnectKissTcp")->trigger();
        server.Accept();
        RunUntil([&] { return first->Live().CurrentPhase() == LiveCommand::Phase::Connected; });
        first->Live().Disconnect();
    }
    QCOMPARE(ReadAll(program.path() + "/conf.ini"),
             QByteArray("# mine\r\nSCREENSHOT=NO\r\nKISS_TCP_HOST=localhost\r\nKISS_TCP_PORT=") +
                 QByteArray::number(port) + "\r\n");
    TestWindow second(program.path());
    second->findChild<QAction*>("MnuConnectKissTcp")->trigger();
    QCOMPARE(second.connectQuestion->offered.back().host, QString("localhost"));
    QCOMPARE(second.connectQuestion->offered.back().port, int(port));
}

void Form1LiveTest::openCommandsAreRefusedWhileLive() {
    LiveTestWindow live;
    live.Connect();
    live.SendPiece(samplePass_);
    const int stmCount = live.window->State().Count(FrameKind::Stm);
    live.window.dialog->Select(Bytes(SampleKiss()));
    live.window->MenuFileOpen_Click();
    live.window->MnuOpenServerlog_Click();
    live.window->OpenFiles({SampleSatnogs()});
    QVERIFY(live.window.dialog->kindsAsked.empty());
    QCOMPARE(WidgetsOf(live.window).Text4->toolTip(), QString(kLiveRefusal));
    QCOMPARE(live.window->State().Count(FrameKind::Stm), stmCount);
    QCOMPARE(live.Live().CurrentPhase(), LiveCommand::Phase::Connected);

    live.Live().Disconnect();
    live.window->MenuFileOpen_Click();
    QCOMPARE(live.window.dialog->kindsAsked.size(), std::size_t{1});
    QVERIFY(WaitForLoad(live.window));
}

// The session emptied the tables the list had filled: a cancelled dialog
// reads the list again, as only that shows its records.
void Form1LiveTest::cancelledDialogAfterASessionReadsTheListAgain() {
    QTemporaryDir folder;
    const QString input = folder.path() + "/pass.kss";
    QVERIFY(WriteAll(input, samplePass_));
    const std::unique_ptr<FileResult> file = ReadAsFile(samplePass_);
    const std::unique_ptr<FileResult> session = ReadAsFile(fixturePass_);
    LiveTestWindow live;
    QVERIFY(live.OpenKissFile(input));
    live.Connect();
    live.SendPieceAndShow(fixturePass_);
    live.Live().Disconnect();
    CompareRecords(live.window->State(), session->state);

    live.window.dialog->Cancel();
    live.window->MnuOpenServerlog_Click();
    QVERIFY(WaitForLoad(live.window));
    CompareRecords(live.window->State(), file->state);
    const QString fileDump = HexDumpText(file->events.hexLines);
    QCOMPARE(LogOf(live.window).Text3->Text(), fileDump + HexDumpText(session->events.hexLines) + fileDump);
    QVERIFY(WidgetsOf(live.window).Text2->text().endsWith(QString(" / %1").arg(file->state.Count(FrameKind::Stm))));
}

void Form1LiveTest::floodIsReadInSlicesBetweenOtherEvents() {
    LiveTestWindow live;
    live.Connect();
    QByteArray flood;
    while (flood.size() < 4 * 1024 * 1024) flood += samplePass_;
    live.server.Send(flood);
    // Once the flood is being read, an event posted behind it runs after a slice or two, not after the flood.
    RunUntil([&] { return live.Live().Connection().BytesReceived() > 0; });
    const qint64 readBefore = live.Live().Connection().BytesReceived();
    qint64 readWhenAnswered = -1;
    QMetaObject::invokeMethod(
        &live.Live(), [&] { readWhenAnswered = live.Live().Connection().BytesReceived(); }, Qt::QueuedConnection);
    RunUntil([&] { return live.Live().Connection().BytesReceived() >= flood.size(); });
    QVERIFY(readWhenAnswered >= 0);
    QVERIFY2(readWhenAnswered - readBefore <= 2 * LiveConnection::kSliceBytes,
             qPrintable(QString("%1 then %2").arg(readBefore).arg(readWhenAnswered)));
    QVERIFY(live.Live().Connection().SlicesRead() >= flood.size() / LiveConnection::kSliceBytes);

    // The tables stop at their limit as in a file load, and the end says so.
    live.Live().Disconnect();
    QCOMPARE(live.window->State().Count(FrameKind::Stm), kTableCapacity);
    QVERIFY2(WidgetsOf(live.window).Text4->toolTip().contains("a table was full (MAX_RECORDS 1000)"),
             qPrintable(WidgetsOf(live.window).Text4->toolTip()));
}

void Form1LiveTest::closingTheWindowEndsTheSession() {
    QTemporaryDir folder;
    const QString logPath = folder.path() + "/closed.kss";
    LiveTestWindow live;
    live.Connect(logPath);
    live.SendPiece(fixturePass_);
    QTcpSocket* client = live.server.Client();
    live.window->close();
    QCOMPARE(live.Live().CurrentPhase(), LiveCommand::Phase::Idle);
    // The server sees the connection end, and the log is whole.
    RunUntil([&] { return client->state() == QAbstractSocket::UnconnectedState; });
    CompareRecords(ReadAlone({{OpenKind::Kiss, logPath}}), ReadAsFile(fixturePass_)->state);
}

// The states follow a live session batch by batch, and a new session (its
// tables emptied) judges its own records only.
void Form1LiveTest::limitsJudgeTheRecordsAsTheyArrive() {
    const std::unique_ptr<FileResult> file = ReadAsFile(samplePass_);
    const TelemetryState& all = file->state;
    const auto value = [&all](int field, int n) { return all.Record(FrameKind::Stm, n).values[static_cast<std::size_t>(field)]; };
    int field = -1;
    for (int f = 0; f <= 30 && field < 0; ++f)
        for (int n = 2; n <= all.Count(FrameKind::Stm); ++n)
            if (value(f, n) > value(f, 1)) field = f;
    QVERIFY(field >= 0);
    const double bound = value(field, 1);
    QTemporaryDir folder;
    const QString limits = folder.filePath("limits.toml");
    QVERIFY(WriteAll(limits, "[" + QByteArray(kFields[static_cast<std::size_t>(field)].key.data()) + "]\nred_high = " +
                                 QByteArray::number(bound, 'f', 17) + "\n"));
    // Records above the bound among the first `count`, and the last of them.
    const auto above = [&](int count) {
        int out = 0;
        for (int n = 1; n <= count; ++n) out += value(field, n) > bound ? 1 : 0;
        return out;
    };

    LiveTestWindow live;
    live.window.messages->openPaths.push_back(limits);
    WidgetsOf(live.window).MnuLoadLimits->trigger();
    QCOMPARE(live.window->Limits().Path(), Bytes(limits));
    auto* table = live.window->findChild<QTableWidget*>("LimitsTable");
    QLineEdit* box = GridOf(live.window).Text1[field];
    const TelemetryState& shown = live.window->State();
    const auto checkShown = [&] {
        const int count = shown.Count(FrameKind::Stm);
        const int out = above(count);
        QCOMPARE(table->rowCount(), out > 0 ? 1 : 0);
        if (out > 0) QCOMPARE(table->item(0, 3)->text(), QString::number(out));
        // The view follows the newest record; its box tells its state.
        QCOMPARE(box->palette().color(QPalette::Base) == kLimitRedColor, value(field, count) > bound);
    };

    live.Connect();
    const qsizetype half = StampFrameStart(samplePass_, samplePass_.size() / 2);
    live.SendPieceAndShow(samplePass_.left(half));
    const int firstHalf = shown.Count(FrameKind::Stm);
    QVERIFY(firstHalf > 1);
    checkShown();
    live.SendPieceAndShow(samplePass_.mid(half));
    QCOMPARE(shown.Count(FrameKind::Stm), all.Count(FrameKind::Stm));
    checkShown();
    QVERIFY(table->rowCount() == 1);

    // A new session starts its tables afresh, and its states with them.
    live.Command()->trigger(); // Disconnect
    live.Connect();
    QCOMPARE(table->rowCount(), 0);
    live.SendPieceAndShow(samplePass_.left(half));
    QCOMPARE(shown.Count(FrameKind::Stm), firstHalf);
    checkShown();
    live.Command()->trigger();
}

QTEST_MAIN(Form1LiveTest)
#include "form1_live_test.moc"
