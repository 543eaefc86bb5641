// The SatNOGS DB fetch job against an API of the test's own on 127.0.0.1:
// pages told as they commit while the window's thread goes on, Cancel, and
// the dialog that saves the key without ever showing it.
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include "archive/mission_archive.h"
#include "net/satnogs_db_key.h"
#include "satnogs_db_dialog.h"
#include "satnogs_db_fetch_job.h"
#include "tests/support/satnogs_db_server.h"

using namespace zelvora;
using namespace zelvora::testing;

namespace {

// The key that init writes to the key file before every slot; the first fetch test checks that
// each request the server saw carries it as "Token " plus this value in its Authorization header.
constexpr const char* kKey = "window-k3y";

// Points the query at the local server for catalogue number 99999. The rate is requests per
// minute, so 6000 lets requests follow each other quickly, while 60 spaces them a second apart,
// which the Cancel test depends on.
net::SatnogsDbQuery QueryFor(const SatnogsDbServer& server, double rate) {
    net::SatnogsDbQuery query;
    query.baseUrl = server.Base();
    query.norad = 99999;
    query.requestsPerMinute = rate;
    return query;
}

// Opens the archive on its own, apart from the job, and returns its frame count. It gives -1 when
// the archive can't be opened or reports no count, so a check against 60 or 25 fails instead of
// passing on nothing.
std::int64_t FramesIn(const QString& path) {
    std::string error;
    const auto archive = archive::MissionArchive::Open(path.toStdString(), error);
    return archive ? archive->FrameCount().value_or(-1) : -1;
}

} // namespace

class SatnogsDbFetchJobTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test slot. It clears SATNOGS_DB_TOKEN from the environment and saves kKey
    // to a key file under dir_. dir_ belongs to the one test object, so every slot's files share
    // that folder.
    void init() {
        ::unsetenv("SATNOGS_DB_TOKEN");
        QVERIFY(dir_.isValid());
        keyPath_ = dir_.filePath("config/zelvora/satnogs-db-token");
        std::string error;
        QVERIFY(net::SaveKeyFile(keyPath_.toStdString(), kKey, error));
    }

    void tellsEachPageAndFinishes() {
        // With 25 frames a page, as the cancelled run's single page of 25 shows, 60 frames arrive
        // as pages of 25, 25 and 10.
        SatnogsDbServer server(MakeDbFrames(60), PageForm::Cursor);
        const QString db = dir_.filePath("fetched.db");
        SatnogsDbFetchJob job;
        QSignalSpy pages(&job, &SatnogsDbFetchJob::pageCommitted);
        QSignalSpy finished(&job, &SatnogsDbFetchJob::finished);
        QList<std::int64_t> seenByTheWindow;
        // The window reads the archive through its own connection as each page commits.
        connect(&job, &SatnogsDbFetchJob::pageCommitted, this, [&] { seenByTheWindow.append(FramesIn(db)); });
        QVERIFY(job.start(db, QueryFor(server, 6000), keyPath_));
        QVERIFY(finished.wait(20000));
        // The finished signal carries success first and the summary text second.
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(finished.at(0).at(1).toString(),
                 QString("3 pages: 60 frames added, 0 already kept, 0 not telemetry of this satellite"));
        QCOMPARE(pages.size(), 3);
        // The third page reports page number 3, a running total of 60 frames added, and 0 in its
        // third argument.
        QCOMPARE(pages.at(2).at(0).toInt(), 3);
        QCOMPARE(pages.at(2).at(1).toLongLong(), 60);
        QCOMPARE(pages.at(2).at(2).toLongLong(), 0);
        QCOMPARE(seenByTheWindow.size(), 3);
        // The first read from the window's side already sees at least the first page's 25 frames,
        // so a page is visible to another connection by the time its signal arrives.
        QVERIFY(seenByTheWindow.at(0) >= 25);
        QCOMPARE(FramesIn(db), 60);
        for (const auto& request : server.Requests())
            QCOMPARE(request.Header("Authorization"), std::string("Token ") + kKey);
    }

    void cancelKeepsThePagesCommitted() {
        SatnogsDbServer server(MakeDbFrames(100), PageForm::BareArray);
        const QString db = dir_.filePath("cancelled.db");
        SatnogsDbFetchJob job;
        QSignalSpy finished(&job, &SatnogsDbFetchJob::finished);
        // One request a second: the Cancel comes during the wait for page 2.
        connect(&job, &SatnogsDbFetchJob::pageCommitted, &job, &SatnogsDbFetchJob::cancel);
        QVERIFY(job.start(db, QueryFor(server, 60), keyPath_));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY2(finished.at(0).at(1).toString().startsWith("Cancelled after 1 pages"),
                 qPrintable(finished.at(0).at(1).toString()));
        // Only one request reached the server, and page 1's 25 frames stay in the archive.
        QCOMPARE(server.RequestCount(), 1);
        QCOMPARE(FramesIn(db), 25);
    }

    void aRefusedKeyFileEndsTheJobWithItsReason() {
        SatnogsDbServer server(MakeDbFrames(10), PageForm::BareArray);
        ::chmod(keyPath_.toLocal8Bit().constData(), 0640);
        SatnogsDbFetchJob job;
        QSignalSpy finished(&job, &SatnogsDbFetchJob::finished);
        QVERIFY(job.start(dir_.filePath("x.db"), QueryFor(server, 6000), keyPath_));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(finished.at(0).at(1).toString().contains("may be read by others"));
        QCOMPARE(server.RequestCount(), 0);
    }

    void dialogSavesTheKeyOwnerOnlyAndNeverShowsIt() {
        // The folders on this path don't exist yet; saving the key creates them, and the checks
        // below expect mode 0700 for them and 0600 for the file.
        const QString keyPath = dir_.filePath("fresh/zelvora/satnogs-db-token");
        SatnogsDbDialog dialog(43880, keyPath);
        QCOMPARE(dialog.noradEdit->text(), QString("43880"));
        QCOMPARE(dialog.keyEdit->echoMode(), QLineEdit::Password);
        // No key yet: the form asks for one.
        dialog.accept();
        // With no key stored or typed, accept leaves no request and names the API key in the error
        // label.
        QVERIFY(!dialog.Request());
        QVERIFY(dialog.errorLabel->text().contains("API key"));

        dialog.fromEdit->setText("2024-05-01");
        dialog.toEdit->setText("2024-05-02T12:00:00");
        // The trailing line end is not stored; the file reads back as "typed-key".
        dialog.keyEdit->setText("typed-key\n");
        dialog.accept();
        QVERIFY(dialog.Request());
        QCOMPARE(dialog.Request()->norad, 43880);
        QCOMPARE(*dialog.Request()->from, *archive::ParseRangeBound("2024-05-01"));
        QCOMPARE(*dialog.Request()->to, *archive::ParseRangeBound("2024-05-02T12:00:00"));
        struct stat info {};
        QCOMPARE(::stat(keyPath.toLocal8Bit().constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
        QCOMPARE(::stat(dir_.filePath("fresh/zelvora").toLocal8Bit().constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
        QCOMPARE(net::ReadKeyFile(keyPath.toStdString()).key.value_or(""), std::string("typed-key"));

        // Opened again, the stored key is kept and not shown.
        SatnogsDbDialog again(std::nullopt, keyPath);
        // Left in the build folder for a look at the dialog as a person sees it.
        again.show();
        again.grab().save(QStringLiteral(ZELVORA_BUILD_DIR "/satnogs-db-dialog.png"));
        QVERIFY(again.keyEdit->text().isEmpty());
        QVERIFY(!again.keyEdit->placeholderText().contains("typed-key"));
        QVERIFY(again.keyEdit->placeholderText().contains("a key is stored"));
        // No key is typed here, yet accept still yields a request and the stored key stays as it
        // was.
        again.noradEdit->setText("7");
        again.accept();
        QVERIFY(again.Request());
        QCOMPARE(net::ReadKeyFile(keyPath.toStdString()).key.value_or(""), std::string("typed-key"));
    }

    void dialogFormNamesWhatToMend() {
        struct FormCase {
            const char* norad;
            const char* from;
            const char* to;
            const char* error;
        };
        const FormCase cases[] = {
            {"", "", "", "is not a catalogue number"},
            {"0", "", "", "is not a catalogue number"},
            {"12a", "", "", "is not a catalogue number"},
            {"5", "yesterday", "", "From \"yesterday\" is not a UTC time"},
            {"5", "", "2024-02-30", "To \"2024-02-30\" is not a UTC time"},
            {"5", "2024-05-02", "2024-05-01", "From must come before To"},
            {" 5 ", " 2024-05-01 ", "", ""},
        };
        for (const FormCase& c : cases) {
            const SatnogsDbForm form = CheckSatnogsDbForm(c.norad, c.from, c.to);
            // A request exists exactly when no error is expected. contains("") always holds, so
            // the last case checks only that padded values are accepted.
            QCOMPARE(form.request.has_value(), QString(c.error).isEmpty());
            QVERIFY2(form.error.contains(c.error), qPrintable(form.error));
        }
    }

private:
    QTemporaryDir dir_;
    QString keyPath_;
};

QTEST_MAIN(SatnogsDbFetchJobTest)
#include "satnogs_db_fetch_job_test.moc"
