// The bar of an open mission archive: the range of reception times on show
// (From, To: UTC, "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS", either may stay
// empty), "Show" to show it, "Whole Mission" to show everything and "Chart
// Range" to take the time range the chart shows. Seen only while an archive is open.
#pragma once

#include <QToolBar>
#include <optional>
#include <utility>

#include "archive/mission_archive.h"

class QLineEdit;
class QPushButton;

namespace zelvora {

class ArchiveRangeBar : public QToolBar {
    Q_OBJECT
public:
    explicit ArchiveRangeBar(QWidget* parent = nullptr);

    // The range the boxes give; nullopt with `error` naming the box whose
    // text is no time, or saying that From is not before To.
    std::optional<archive::TimeRange> Range(QString& error) const;
    // Writes a range into the boxes (an open end empties its box).
    void SetRange(const archive::TimeRange& range);

    QLineEdit* archiveFrom = nullptr;
    QLineEdit* archiveTo = nullptr;
    QPushButton* archiveShow = nullptr;
    QPushButton* archiveWhole = nullptr;
    QPushButton* archiveChartRange = nullptr;

signals:
    void showClicked();
    void wholeMissionClicked();
    void chartRangeClicked();
};

// The range two bound texts give (an empty text: an open end); nullopt with
// `error` naming the text that is no time, or saying that From is not before To.
std::optional<archive::TimeRange> RangeOfTexts(const QString& from, const QString& to, QString& error);

// The whole seconds that hold a time range in seconds since 1970 (a chart's
// visible range): From at the first one's start, To after the last one.
archive::TimeRange WholeSecondsOf(const std::pair<double, double>& seconds);

} // namespace zelvora
