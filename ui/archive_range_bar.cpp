/*
 * Builds the toolbar of two bound boxes and three buttons, and converts between the boxes' texts
 * and an archive::TimeRange in milliseconds. The buttons, and Return in either box, only emit
 * signals; the bar acts on none of them itself. Range parses the texts through RangeOfTexts, and
 * SetRange writes bounds back with RangeBoundText, an empty box standing for an open end both
 * ways.
 */
#include "archive_range_bar.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "qt_text.h"
#include "window_archive.h"

namespace zelvora {
namespace {

QLineEdit* AddBoundBox(QToolBar* bar, const char* name, const QString& label) {
    auto* caption = new QLabel(label, bar);
    bar->addWidget(caption);
    auto* box = new QLineEdit(bar);
    box->setObjectName(name);
    box->setPlaceholderText("YYYY-MM-DD[THH:MM:SS]");
    box->setToolTip("Reception time in UTC: a day (from its midnight) or a day and a time; empty for no bound");
    box->setClearButtonEnabled(true);
    // The box is wide enough for the longest accepted text plus 40 pixels for the clear button and
    // margins.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance("0000-00-00T00:00:00") + 40);
    // The buddy lets the label's mnemonic (Alt+F, Alt+O) move focus into the box.
    caption->setBuddy(box);
    bar->addWidget(box);
    return box;
}

QPushButton* AddButton(QToolBar* bar, const char* name, const QString& caption, const QString& tip) {
    auto* button = new QPushButton(caption, bar);
    button->setObjectName(name);
    button->setToolTip(tip);
    bar->addWidget(button);
    return button;
}

// nullopt for an empty text; a text that is no time sets `bad`.
std::optional<std::int64_t> BoundOf(const QString& given, bool& bad) {
    // Surrounding spaces are ignored, so a text of only spaces is an open end.
    const QString text = given.trimmed();
    if (text.isEmpty()) return std::nullopt;
    const std::optional<std::int64_t> millis = archive::ParseRangeBound(Latin1Bytes(text));
    // An empty text leaves `bad` untouched, so callers must start it at false.
    bad = !millis;
    return millis;
}

} // namespace

ArchiveRangeBar::ArchiveRangeBar(QWidget* parent) : QToolBar("Archive Range", parent) {
    setObjectName("archiveBar");
    setMovable(false);
    setFloatable(false);
    archiveFrom = AddBoundBox(this, "archiveFrom", "&From ");
    addSeparator();
    archiveTo = AddBoundBox(this, "archiveTo", " T&o ");
    addSeparator();
    archiveShow = AddButton(this, "archiveShow", "&Show", "Show the archive's records received from From up to (not including) To");
    archiveWhole = AddButton(this, "archiveWhole", "&Whole Mission", "Show every record of the archive");
    archiveChartRange =
        AddButton(this, "archiveChartRange", "Chart &Range", "Take the time range the chart shows (time axis on) and show it");
    connect(archiveShow, &QPushButton::clicked, this, &ArchiveRangeBar::showClicked);
    // Return in either box does the same as the Show button.
    connect(archiveFrom, &QLineEdit::returnPressed, this, &ArchiveRangeBar::showClicked);
    connect(archiveTo, &QLineEdit::returnPressed, this, &ArchiveRangeBar::showClicked);
    connect(archiveWhole, &QPushButton::clicked, this, &ArchiveRangeBar::wholeMissionClicked);
    connect(archiveChartRange, &QPushButton::clicked, this, &ArchiveRangeBar::chartRangeClicked);
}

std::optional<archive::TimeRange> RangeOfTexts(const QString& from, const QString& to, QString& error) {
    bool badFrom = false;
    bool badTo = false;
    archive::TimeRange range{BoundOf(from, badFrom), BoundOf(to, badTo)};
    // When both texts are bad, the message names only From's.
    if (badFrom || badTo) {
        error = QString("\"%1\" is no time: give a day (YYYY-MM-DD) or a day and a time (YYYY-MM-DDTHH:MM:SS), UTC")
                    .arg((badFrom ? from : to).trimmed());
        return std::nullopt;
    }
    // Equal bounds are refused too: To is excluded, so the range would hold no time.
    if (range.from && range.to && *range.from >= *range.to) {
        error = "From must be before To: the range holds the times from From up to, not including, To";
        return std::nullopt;
    }
    return range;
}

archive::TimeRange WholeSecondsOf(const std::pair<double, double>& seconds) {
    // Flooring both ends and adding a second to the upper one: 100.4 to 102.7 gives 100000 to
    // 103000, and an upper end of exactly 102.0 also gives 103000, so second 102 is included.
    return {static_cast<std::int64_t>(std::floor(seconds.first)) * 1000,
            static_cast<std::int64_t>(std::floor(seconds.second) + 1) * 1000};
}

std::optional<archive::TimeRange> ArchiveRangeBar::Range(QString& error) const {
    return RangeOfTexts(archiveFrom->text(), archiveTo->text(), error);
}

void ArchiveRangeBar::SetRange(const archive::TimeRange& range) {
    archiveFrom->setText(range.from ? RangeBoundText(*range.from) : QString());
    archiveTo->setText(range.to ? RangeBoundText(*range.to) : QString());
}

} // namespace zelvora
