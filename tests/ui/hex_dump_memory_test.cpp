// The hex-dump log's memory as a user sees it: the process's resident size
// (VmRSS) falls by the log's text when the log is cleared, also for a log
// filled after an earlier Clear and followed by other allocations. A process
// of its own, so that no other test's memory blurs the figures.
#include <QtTest>
#include <climits>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "hex_dump_view.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZELVORA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELVORA_UNDER_ASAN 1
#endif
#endif

using namespace zelvora;

namespace {

// The resident size in bytes, from VmRSS in /proc/self/status; 0 when unknown.
std::size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            std::size_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

// `megabytes` of dump lines, in pieces of about 1 MB as a load hands them on.
void Fill(HexDumpView& view, std::size_t megabytes) {
    std::string line = "13.09.2020 12:26:10.123: ";
    for (int i = 0; i < 82; ++i) line += "A5 ";
    line += "\r\n";
    std::string piece;
    while (piece.size() < (std::size_t{1} << 20)) piece += line;
    while (view.TextBytes() < (megabytes << 20)) view.Append(piece);
}

QByteArray Figures(std::size_t filled, std::size_t text, std::size_t after) {
    return QString("%1 kB resident with a log of %2 kB, %3 kB after").arg(filled / 1024).arg(text / 1024).arg(after / 1024).toLatin1();
}

} // namespace

class HexDumpMemoryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void clearGivesTheMemoryBackToTheSystem();
    void aCopyBeingMadeKeepsItsPartUntilItEnds();
};

void HexDumpMemoryTest::initTestCase() {
#ifdef ZELVORA_UNDER_ASAN
    QSKIP("AddressSanitizer keeps freed memory in its own quarantine: the resident size cannot tell");
#endif
    if (ResidentBytes() == 0) QSKIP("the resident size is not available here");
    // The C library as a long session leaves it: blocks of a few MB come from
    // its heap, and what is freed there stays with the process unless asked
    // back (in the window, its other allocations sit between the log's blocks).
    QVERIFY(mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1);
    QVERIFY(mallopt(M_TRIM_THRESHOLD, INT_MAX) == 1);
}

void HexDumpMemoryTest::clearGivesTheMemoryBackToTheSystem() {
    HexDumpView view;
    Fill(view, 64);
    const std::size_t text = view.TextBytes();
    const std::size_t filled = ResidentBytes();
    view.Clear();
    const std::size_t cleared = ResidentBytes();
    QVERIFY2(filled > cleared && filled - cleared >= text * 9 / 10, Figures(filled, text, cleared).constData());
}

// A copy or a save still reading the log after its Clear keeps what it
// reads; the memory goes back when it is done.
void HexDumpMemoryTest::aCopyBeingMadeKeepsItsPartUntilItEnds() {
    HexDumpView view;
    Fill(view, 64);
    const std::size_t text = view.TextBytes();
    const std::size_t filled = ResidentBytes();
    auto part = std::make_unique<HexDumpPart>(view.TextPart());
    view.Clear();
    const std::size_t cleared = ResidentBytes();
    QVERIFY2(cleared + text / 10 >= filled, Figures(filled, text, cleared).constData());
    part.reset();
    const std::size_t done = ResidentBytes();
    QVERIFY2(filled > done && filled - done >= text * 9 / 10, Figures(filled, text, done).constData());
}

QTEST_MAIN(HexDumpMemoryTest)
#include "hex_dump_memory_test.moc"
