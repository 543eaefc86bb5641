// Helpers of the window tests: a file dialog and message boxes answered by
// the test, sample paths, and a window built with them.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "connect_dialog.h"
#include "core/kiss_reader.h"
#include "core/reader_events.h"
#include "file_dialog.h"
#include "form1.h"
#include "intake/satnogs_reader.h"
#include "user_messages.h"

namespace zelvora::testing {

inline QString SamplesDir() { return QStringLiteral(ZELVORA_SAMPLES_DIR); }
inline QString SampleKiss() { return SamplesDir() + "/pass-2020-07-21.kss"; }
inline QString SampleSatnogs() { return SamplesDir() + "/satnogs-2020-07-21.csv"; }

inline std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A whole file's bytes; empty when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Answers the dialog with the outcomes queued by the test, in order; a
// cancel when none is left. Runs an optional action while "shown".
class ScriptedDialog : public OpenFileDialog {
public:
    struct Answer {
        DialogOutcome outcome;
        std::function<void()> whileShown;
    };
    std::deque<Answer> answers;
    std::vector<OpenKind> kindsAsked;
    QStringList startFolders; // where each showing started

    DialogOutcome Show(QWidget*, OpenKind kind, const QString& startFolder) override {
        kindsAsked.push_back(kind);
        startFolders << startFolder;
        if (answers.empty()) return {};
        Answer answer = std::move(answers.front());
        answers.pop_front();
        if (answer.whileShown) answer.whileShown();
        return answer.outcome;
    }
    void Select(const std::string& selectionText) {
        answers.push_back({{DialogOutcome::Kind::Selected, selectionText}, {}});
    }
    void Cancel() { answers.push_back({{DialogOutcome::Kind::Cancelled, {}}, {}}); }
    void TooLarge() { answers.push_back({{DialogOutcome::Kind::TooLarge, {}}, {}}); }
};

class RecordingMessages : public UserMessages {
public:
    QStringList messages;
    void ShowMessage(QWidget*, const QString& text) override { messages << text; }
    void ShowError(QWidget*, const QString& text, const QString& title) override { messages << title + ": " + text; }
    // The next number the user types; nullopt cancels the question.
    std::optional<int> nextNumber;
    std::optional<int> AskNumber(QWidget*, const QString& title, const QString& label, int current) override {
        messages << title + ": " + label + " [" + QString::number(current) + "]";
        return std::exchange(nextNumber, std::nullopt);
    }
};

// Answers "Connect KISS TCP..." with the targets queued by the test, in
// order; a cancel when none is left. Keeps what the dialog was offered.
class ScriptedConnect : public ConnectQuestion {
public:
    std::deque<KissTcpTarget> answers;
    std::vector<KissTcpTarget> offered;

    std::optional<KissTcpTarget> Ask(QWidget*, const KissTcpTarget& last) override {
        offered.push_back(last);
        if (answers.empty()) return std::nullopt;
        KissTcpTarget answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// A window with the scripted dialogs and messages; conf.ini is looked for in
// programFolder, else in configHome, by default a scratch folder of its own
// so that no test reads or writes the user's settings.
struct TestWindow {
    ScriptedDialog* dialog = nullptr;
    RecordingMessages* messages = nullptr;
    ScriptedConnect* connectQuestion = nullptr;
    QTemporaryDir scratchHome;
    std::unique_ptr<Form1> form;

    explicit TestWindow(const QString& programFolder = QDir::tempPath() + "/zelvora-no-conf",
                        const QString& configHome = {}, MillisClock liveClock = {}) {
        auto scripted = std::make_unique<ScriptedDialog>();
        auto recording = std::make_unique<RecordingMessages>();
        dialog = scripted.get();
        messages = recording.get();
        Form1Options options;
        options.dialog = std::move(scripted);
        options.messages = std::move(recording);
        auto connectScript = std::make_unique<ScriptedConnect>();
        connectQuestion = connectScript.get();
        options.connectQuestion = std::move(connectScript);
        options.liveClock = std::move(liveClock);
        options.programFolder = programFolder;
        options.configHome = configHome.isEmpty() ? scratchHome.path() + "/config" : configHome;
        options.picturesFolder = scratchHome.path() + "/Pictures";
        form = std::make_unique<Form1>(std::move(options));
    }
    Form1* operator->() const { return form.get(); }
};

// Loads run on a thread of their own and a command returns once its load has
// started: this waits, running the window's events, until the window has
// handled the load's end (and that of a SatNOGS load that follows a KISS load
// of the same command). False when it has not ended within a minute.
inline bool WaitForLoad(Form1* form) {
    return QTest::qWaitFor([form] { return !form->IsLoading(); }, 60000);
}
inline bool WaitForLoad(const TestWindow& window) { return WaitForLoad(window.form.get()); }

// Shows the window as the active one, as keyboard input needs.
inline void ShowActive(Form1* window) {
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// What the engine alone makes of files, to compare the window with.
inline TelemetryState ReadAlone(const std::vector<std::pair<OpenKind, QString>>& files) {
    TelemetryState state;
    ReaderEvents quiet;
    for (const auto& [kind, path] : files) {
        if (kind == OpenKind::Kiss) ReadKissLog(state, Bytes(path), quiet);
        else ReadSatnogsCsv(state, Bytes(path), quiet);
    }
    return state;
}

} // namespace zelvora::testing
