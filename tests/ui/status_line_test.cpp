// The status line: a refusal or an error stays until the user acts or its
// hold ends, while routine messages wait behind it; a message follows the
// line's width. In the window: a refusal during a live session is not
// replaced by the session's next "Connected to" status. The holds here are
// either very short (for their end) or very long (for what happens during
// them): nothing depends on how fast the machine is.
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "fitted_text.h"
#include "live_command.h"
#include "status_line.h"
#include "window_fonts.h"
#include "window_test_support.h"

using namespace zelvora;
using namespace zelvora::testing;
using namespace std::chrono_literals;

namespace {

constexpr auto kLongHold = std::chrono::hours(1);

// A step of a case: a message of a kind, or the user starting a command.
struct Step {
    enum What { Routine, Answer, Refusal, Error, UserActs } what;
    const char* text = "";
};

void Apply(StatusLine& line, const Step& step) {
    switch (step.what) {
    case Step::Routine: line.Show(step.text, {}, StatusKind::Routine); break;
    case Step::Answer: line.Show(step.text, {}, StatusKind::Answer); break;
    case Step::Refusal: line.Show(step.text, {}, StatusKind::Refusal); break;
    case Step::Error: line.Show(step.text, {}, StatusKind::Error); break;
    case Step::UserActs: line.UserActs(); break;
    }
}

// A window whose status line holds for `hold`, its dialogs answered by the test.
struct HoldWindow {
    QTemporaryDir home;
    ScriptedDialog* dialog = nullptr;
    ScriptedConnect* connect = nullptr;
    std::unique_ptr<Form1> form;

    explicit HoldWindow(std::chrono::milliseconds hold) {
        Form1Options options;
        auto scripted = std::make_unique<ScriptedDialog>();
        dialog = scripted.get();
        options.dialog = std::move(scripted);
        options.messages = std::make_unique<RecordingMessages>();
        auto connectScript = std::make_unique<ScriptedConnect>();
        connect = connectScript.get();
        options.connectQuestion = std::move(connectScript);
        options.programFolder = home.path() + "/program";
        options.configHome = home.path() + "/config";
        options.picturesFolder = home.path() + "/Pictures";
        options.statusHold = hold;
        form = std::make_unique<Form1>(std::move(options));
    }
    QString Status() const { return WidgetsOf(form.get()).Text4->toolTip(); }
};

} // namespace

Q_DECLARE_METATYPE(Step)

class StatusLineTest : public QObject {
    Q_OBJECT
private slots:
    void heldMessagesAndWhatWaitsBehindThem_data();
    void heldMessagesAndWhatWaitsBehindThem();
    void messageFollowsTheLineWidth();
    void refusalDuringALiveSessionOutlastsItsStatus();
};

void StatusLineTest::heldMessagesAndWhatWaitsBehindThem_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("shownAtOnce");   // right after the steps, no event handled
    QTest::addColumn<QString>("shownAfterHold"); // once the hold, if any, has ended
    using S = Step;
    QTest::newRow("routine alone: at once")
        << QList<Step>{{S::Routine, "Connected to a, 1 frame"}} << "Connected to a, 1 frame" << "Connected to a, 1 frame";
    QTest::newRow("refusal outlasts routine messages, the last one follows")
        << QList<Step>{{S::Routine, "Connected to a, 1 frame"}, {S::Refusal, "refused"},
                       {S::Routine, "Connected to a, 2 frames"}, {S::Routine, "Connected to a, 3 frames"}}
        << "refused" << "Connected to a, 3 frames";
    QTest::newRow("an error holds as a refusal does")
        << QList<Step>{{S::Error, "Could not write x"}, {S::Routine, "/logs/b.kss"}} << "Could not write x" << "/logs/b.kss";
    QTest::newRow("held with nothing behind it: stays")
        << QList<Step>{{S::Refusal, "refused"}} << "refused" << "refused";
    QTest::newRow("an answer to the user replaces it at once")
        << QList<Step>{{S::Refusal, "refused"}, {S::Routine, "Connected to a, 2 frames"}, {S::Answer, "Disconnected"},
                       {S::Routine, "after"}}
        << "after" << "after";
    QTest::newRow("another refusal replaces it, the routine message waits on")
        << QList<Step>{{S::Refusal, "first"}, {S::Routine, "waiting"}, {S::Error, "second"}} << "second" << "waiting";
    QTest::newRow("a command the user starts ends the hold")
        << QList<Step>{{S::Refusal, "refused"}, {S::Routine, "waiting"}, {S::UserActs}} << "waiting" << "waiting";
}

void StatusLineTest::heldMessagesAndWhatWaitsBehindThem() {
    QFETCH(QList<Step>, steps);
    QFETCH(QString, shownAtOnce);
    QFETCH(QString, shownAfterHold);
    QLineEdit box;
    box.resize(473, 19);
    box.setFont(SansFont());
    StatusLine line(&box, 20ms);
    for (const Step& step : steps) Apply(line, step);
    // No event has been handled since the steps: no hold can have ended.
    QCOMPARE(line.Text(), shownAtOnce);
    QCOMPARE(box.toolTip(), shownAtOnce);
    QVERIFY(QTest::qWaitFor([&] { return !line.Holding(); }, 5000));
    QCOMPARE(line.Text(), shownAfterHold);
    QCOMPARE(box.toolTip(), shownAfterHold);
}

void StatusLineTest::messageFollowsTheLineWidth() {
    QLineEdit box;
    box.setFont(SansFont());
    box.resize(320, 19);
    StatusLine line(&box, kLongHold);
    const QString path = "/data/passes/2020/orbit-1234.kss";
    const QString text = "a table was full (MAX_RECORDS 1000) from " + path + " on: 12 STM32 and 339964 AVR frames dropped";
    line.Show(text, {path}, StatusKind::Error);
    QVERIFY(box.text() != text);
    QVERIFY(box.text().startsWith("a table was full (MAX_RECORDS 1000)"));
    box.resize(1200, 19);
    line.Refit();
    QCOMPARE(box.text(), text);
    QVERIFY(line.Holding()); // fitting again is no new message
}

void StatusLineTest::refusalDuringALiveSessionOutlastsItsStatus() {
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QFile pass(SampleKiss());
    QVERIFY(pass.open(QIODevice::ReadOnly));
    const QByteArray frames = pass.readAll();
    const qsizetype half = frames.indexOf(char(0xC0), frames.size() / 2);

    HoldWindow window(kLongHold);
    window.connect->answers.push_back({"127.0.0.1", server.serverPort(), {}});
    window.form->MnuConnectKissTcp_Click();
    QVERIFY(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 10000));
    QTcpSocket* client = server.nextPendingConnection();
    LiveCommand& live = window.form->Live();
    QVERIFY(QTest::qWaitFor([&] { return live.CurrentPhase() == LiveCommand::Phase::Connected; }, 10000));
    client->write(frames.left(half));
    QVERIFY(QTest::qWaitFor([&] { return window.Status().startsWith("Connected to") && live.Frames() > 0; }, 10000));

    // The user tries to open a file: refused, and said so for as long as the hold lasts.
    window.form->MenuFileOpen_Click();
    QCOMPARE(window.Status(), QString(kLiveRefusal));
    const std::int64_t before = live.Frames();
    QSignalSpy shown(&live, &LiveCommand::arrivalsShown);
    client->write(frames.mid(half));
    QVERIFY(QTest::qWaitFor([&] { return live.Frames() > before && !shown.isEmpty(); }, 10000));
    QCOMPARE(window.Status(), QString(kLiveRefusal));
    QVERIFY(window.dialog->kindsAsked.empty());

    // Disconnecting is the user's next step: its answer shows at once.
    window.form->MnuConnectKissTcp_Click();
    QVERIFY(window.Status().startsWith("Disconnected from 127.0.0.1"));
}

QTEST_MAIN(StatusLineTest)
#include "status_line_test.moc"
