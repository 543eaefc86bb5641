/*
 * Wraps the open MissionArchive with per-load bookkeeping: the range on show, the frame behind
 * each shown record, and a tally of counts, added and refused files and the first error. A load
 * calls BeginLoad, AddFile for each input, then ReadRange; the window thread reads the texts
 * afterwards. CarryIntoNextLoad parks a tally that the next BeginLoad starts from.
 */
#include "window_archive.h"

#include <QDateTime>

#include "qt_text.h"

namespace zelvora {

WindowArchive::WindowArchive() = default;
WindowArchive::~WindowArchive() = default;

QString GroupedCount(std::int64_t count) {
    QString digits = QString::number(count < 0 ? -count : count);
    // Example: "1234567" gets commas inserted at positions 4 and then 1, giving "1,234,567"; the
    // sign is put back after grouping.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, ',');
    return count < 0 ? '-' + digits : digits;
}

std::string WindowArchive::Path() const { return archive_ ? archive_->Path() : std::string(); }

bool WindowArchive::Open(const std::string& path, std::string& error) {
    std::unique_ptr<archive::MissionArchive> opened = archive::MissionArchive::Open(path, error);
    if (!opened) return false;
    // The previous archive is replaced only once the new one has opened, and the range and record
    // frames from the previous archive are reset.
    archive_ = std::move(opened);
    range_ = {};
    frames_ = {};
    return true;
}

void WindowArchive::Close() {
    archive_.reset();
    carried_.reset();
    range_ = {};
    frames_ = {};
    added_ = {};
    filesAdded_ = filesNotAdded_ = 0;
    loadError_.clear();
}

void WindowArchive::BeginLoad() {
    const Tally tally = carried_.value_or(Tally{});
    carried_.reset();
    added_ = tally.added;
    filesAdded_ = tally.filesAdded;
    filesNotAdded_ = tally.filesNotAdded;
    loadError_ = tally.error;
}

void WindowArchive::CarryIntoNextLoad(const archive::AddedCounts& added, const QString& error) {
    // A live session counts as one added file, so AddedText reports it.
    carried_ = Tally{added, 1, 0, error};
}

void WindowArchive::CarryIntoNextLoad() { carried_ = Tally{added_, filesAdded_, filesNotAdded_, loadError_}; }

void WindowArchive::AddFile(OpenKind kind, const std::string& path, ReaderEvents& events) {
    if (!archive_) return;
    // One file that could not be written stops the rest: they would fail as it did.
    if (!loadError_.isEmpty()) {
        ++filesNotAdded_;
        return;
    }
    if (archive::AddInputFile(*archive_, kind, path, std::string(), &events)) {
        added_ += archive_->BatchCounts();
        ++filesAdded_;
    } else {
        ++filesNotAdded_;
        // From here on, the check above marks every later file of this load as not added.
        loadError_ = PathText(archive_->Error());
    }
}

void WindowArchive::ReadRange(TelemetryState& state, ReaderEvents& events) {
    frames_ = {};
    if (!archive_) return;
    // A read failure is recorded only when no write failure came first, so the earlier cause is
    // kept.
    if (!archive_->ReadRecords(range_, state, events, &frames_) && loadError_.isEmpty())
        loadError_ = PathText(archive_->Error());
}

QString RangeBoundText(std::int64_t millis) {
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC);
    if (time.time() == QTime(0, 0)) return time.toString("yyyy-MM-dd");
    return time.toString("yyyy-MM-ddTHH:mm:ss");
}

QString RangeText(const archive::TimeRange& range) {
    const auto bound = [](const std::optional<std::int64_t>& millis) {
        return millis ? RangeBoundText(*millis) : QString("...");
    };
    return QString("%1 to %2 UTC").arg(bound(range.from), bound(range.to));
}

QString WindowArchive::AddedText() const {
    if (filesAdded_ == 0) return {};
    QString text = QString("%1 frames added, %2 already kept (other stations)")
                       .arg(GroupedCount(added_.framesAdded), GroupedCount(added_.receptionsAdded));
    if (added_.alreadyHeld > 0)
        text += QString(", %1 already in the archive").arg(GroupedCount(added_.alreadyHeld));
    return text;
}

QString WindowArchive::LoadError() const {
    // Example: one failed file and two skipped after it make filesNotAdded_ 3, so the count is
    // appended to the message.
    if (loadError_.isEmpty() || filesNotAdded_ <= 1) return loadError_;
    return loadError_ + QString(" (%1 files were not added)").arg(filesNotAdded_);
}

QString WindowArchive::ShownText(const TelemetryState& state) const {
    if (!archive_) return {};
    QString text = QString("%1: %2 STM32 and %3 AVR records")
                       .arg(PathText(archive::SourceNameOf(archive_->Path())),
                            GroupedCount(state.Count(FrameKind::Stm)), GroupedCount(state.Count(FrameKind::Avr)));
    if (range_.from || range_.to) text += " in " + RangeText(range_);
    return text;
}

const archive::RecordFrames* WindowArchive::FramesOfRecords(const TelemetryState& state) const {
    // The frames are used only when both lists match the table sizes.
    const bool whole = archive_ && frames_.stm.size() == static_cast<std::size_t>(state.Count(FrameKind::Stm)) &&
                       frames_.avr.size() == static_cast<std::size_t>(state.Count(FrameKind::Avr));
    return whole ? &frames_ : nullptr;
}

std::vector<std::string> WindowArchive::StationsOfRecord(FrameKind kind, int n) {
    const std::vector<std::int64_t>& frames = kind == FrameKind::Stm ? frames_.stm : frames_.avr;
    if (!archive_ || n < 1 || static_cast<std::size_t>(n) > frames.size()) return {};
    // n is 1-based, so record 1 maps to frames[0]; stations that cannot be read give an empty
    // list.
    return archive_->StationsOfFrame(frames[static_cast<std::size_t>(n) - 1]).value_or(std::vector<std::string>{});
}

} // namespace zelvora
