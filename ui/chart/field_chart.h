// The field chart: one field (or a pair) over all records, as bars or a line,
// row labels from the records' reception times. A thin wrapper around a
// QCustomPlot that offers only what the window needs.
#pragma once

#include <QColor>
#include <QFont>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <array>
#include <vector>

#include "core/telemetry_state.h"
#include "row_time_texts.h"

class QCustomPlot;
class QCPBarsGroup;
class QCPBarsData;
class QCPGraphData;
class QCPRange;

namespace zelvora {

class ValueAxisTicker;

class FieldChart : public QWidget {
    Q_OBJECT
public:
    explicit FieldChart(QWidget* parent = nullptr);
    ~FieldChart() override; // the point buffers' element types are only declared here

    // Draws field `index` over stmCount (fields 0..30) or avrCount (31..44)
    // records, bars when barStyle is true, a heavy line otherwise.
    void PlotField(const TelemetryState& state, int index, bool barStyle);
    // Draws the pair over stmCount records in the style of the last PlotField
    // or SetBarStyle call.
    void PlotFieldPair(const TelemetryState& state, int first, int second);
    // After records were appended to the table of the last drawing (a live
    // session), adds them to the drawing: at many rows far cheaper than
    // drawing anew, and the view stays where the user put it (a view of all
    // rows grows with them). Draws anew in the current style and axis when
    // the style or the axis changed since, when the table holds fewer records
    // than drawn, or when a new record's time lies before the last one drawn.
    // The caller vouches that the records drawn are unchanged.
    void PlotAppended(const TelemetryState& state);
    // The style switch changes the style only; the caller redraws.
    void SetBarStyle(bool barStyle);
    bool BarStyle() const { return barStyle_; }
    // The horizontal axis shows reception times (date and time ticks) rather
    // than record numbers; records whose time cannot be read are left out and
    // counted in the legend. Changes the mode only; the caller redraws.
    void SetTimeAxis(bool timeAxis);
    bool TimeAxis() const { return timeAxis_; }
    // Records of the last drawing left out of the time axis.
    int UnreadableTimes() const { return unreadableTimes_; }

    // What the chart holds, for tests and tool tips.
    int SeriesCount() const;
    int RowCount() const;
    QStringList RowLabels() const;          // one per row
    std::vector<double> SeriesValues(int series) const; // series from 0
    QStringList LegendTexts() const;
    int LabelStep() const;                   // d, or 0 with automatic labelling
    QColor SeriesColor(int series) const;    // fill colour (pairs)
    double SeriesPenWidth(int series) const; // in pixels
    QCustomPlot* Plot() const { return plot_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One drawing: the given fields of `table`'s records 1..rows in the current style.
    void Draw(const std::vector<TelemetryRecord>& table, int rows, const std::vector<int>& fields);
    void CollectRows(const std::vector<TelemetryRecord>& table);
    // Puts the time axis' points in time order; the points are then read
    // through PointKey and PointValue, i from 0 to PointCount() - 1.
    void OrderPoints();
    std::size_t PointCount() const;
    double PointKey(std::size_t i) const;
    double PointValue(std::size_t s, std::size_t i) const;
    void AddSeries(std::size_t s);
    void AddBarSeries(std::size_t s, QColor color);
    void AddLineSeries(std::size_t s, QColor color);
    // The full view of the drawing: all rows, the value axis over the finite values.
    void ResetView();
    void ResetValueAxis();
    // The horizontal range of the full view.
    std::pair<double, double> FullKeyRange() const;
    // Series s's legend text: its field's caption and the records left out.
    QString SeriesName(std::size_t s) const;
    // Category ticks and labels for the rows in view; turns labels that would overlap.
    void UpdateCategoryTicks();
    void UpdateLabelRotation();
    bool LabelsWouldOverlap(int step) const;
    // The label of row `row` (from 1): the time of day of its reception time.
    QString RowLabel(int row) const;
    // The widest row label in pixels of baseLabelFont_, measured when first
    // asked for after a drawing (each distinct label once).
    int WidestLabel() const;
    double PixelsPerLabel(int step) const;
    void KeepRangeInsideRows(const QCPRange& range);
    // The time axis' full range: first to last record time with a margin.
    std::pair<double, double> TimeBounds() const;
    // "Record n", the row label and the series' caption and value of the point
    // under `position`; empty when there is none.
    QString PointToolTip(QPoint position) const;

    QCustomPlot* plot_ = nullptr;
    QCPBarsGroup* pairBars_ = nullptr; // side by side bars of a pair; one for the chart's life
    bool barStyle_ = true;
    bool drawnBarStyle_ = true;      // style and axis of the last drawing
    bool drawnTimeAxis_ = false;
    int rows_ = 0;
    int labelStep_ = 0;
    int viewStep_ = 1;               // label step of the rows now in view
    std::vector<int> fields_;        // field index per series
    std::vector<std::vector<double>> values_; // per series, one per row as handed over
    RowTimeTexts rowTimes_;
    // The points handed to the plottables, per series: kept between drawings
    // so that their memory is filled again rather than allocated again.
    std::array<QVector<QCPBarsData>, 2> barPoints_;
    std::array<QVector<QCPGraphData>, 2> linePoints_;          // the whole reception time text per row
    mutable int widestLabel_ = -1;   // WidestLabel(), -1 until measured
    int widestTickLabel_ = 0;        // pixels of the widest label now on the axis
    QFont baseLabelFont_;            // the row labels' font while upright
    QSharedPointer<ValueAxisTicker> valueTicker_;
    bool timeAxis_ = false;
    int unreadableTimes_ = 0;
    // Time axis: (seconds, row) of every drawn record, sorted, so that a
    // point's record is found by binary search; the first and last time.
    std::vector<std::pair<double, int>> timedRows_;
    double firstTime_ = 0.0;
    double lastTime_ = 1.0;
    double timeBarWidth_ = 0.0; // seconds; the time axis leaves room for half a bar at either end
};

// Rows per label and tick above 40 rows: rows / 40 rounded half to even;
// 0 (automatic labelling) for 40 rows or fewer.
int LabelStepForRows(int rows);

} // namespace zelvora
