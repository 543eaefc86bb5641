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
#include <cstdint>
#include <span>
#include <optional>
#include <utility>
#include <vector>

#include "core/telemetry_state.h"
#include "row_times.h"

class QCustomPlot;
class QCPBarsGroup;
class QCPBarsData;
class QCPGraphData;
class QCPRange;

namespace zelvora {

class ValueAxisTicker;

inline constexpr const char* kChartPlotName = "MSChart2Plot";

// A limit drawn across the chart: a red bound as a solid line, a yellow one
// dashed, each named at the plot's edge ("red_high 4.3"; red at the right,
// yellow at the left, a high bound above its line and a low one below).
struct ChartLimitLine {
    double value = 0.0;
    bool red = false;
    QString name;
};
// The lines' colours: darker than the value boxes' so that a thin line
// reads on the white plot.
inline const QColor kChartLimitRedColor(190, 0, 0);
inline const QColor kChartLimitYellowColor(215, 160, 0);

class FieldChart : public QWidget {
    Q_OBJECT
public:
    explicit FieldChart(QWidget* parent = nullptr);
    ~FieldChart() override; // the point buffers' element types are only declared here

    // Draws field `index` over stmCount (fields 0..30) or avrCount (31..44)
    // records, bars when barStyle is true, a heavy line otherwise. What the
    // chart read of the table before and still holds is not read again.
    void PlotField(const TelemetryState& state, int index, bool barStyle);
    // Draws the pair over stmCount records in the style of the last PlotField
    // or SetBarStyle call.
    void PlotFieldPair(const TelemetryState& state, int first, int second);
    // After records were appended to the table of the last drawing (a live
    // session), adds them to the drawing: at many rows far cheaper than
    // drawing anew, and the view stays where the user put it (a view of all
    // rows grows with them). Draws anew in the current style and axis when
    // the style or the axis changed since, when the table holds fewer records
    // than drawn or was emptied since (its revision), or when a
    // new record's time lies before the last one drawn.
    void PlotAppended(const TelemetryState& state);
    // The style switch changes the style only; the caller redraws.
    void SetBarStyle(bool barStyle);
    bool BarStyle() const { return barStyle_; }
    // The horizontal axis shows reception times (date and time ticks) rather
    // than record numbers; records whose time cannot be read are left out and
    // counted in the legend. Changes the mode only; the caller redraws.
    void SetTimeAxis(bool timeAxis);
    bool TimeAxis() const { return timeAxis_; }
    // The reception times in view, in seconds since 1970; nullopt unless the
    // horizontal axis shows the times of a drawn chart.
    std::optional<std::pair<double, double>> VisibleTimeRange() const;
    // Records of the last drawing left out of the time axis.
    int UnreadableTimes() const { return unreadableTimes_; }
    // The limits drawn from now on, over the rows of any drawing; the value
    // axis reaches to them. The caller redraws (or the next drawing shows them).
    void SetLimitLines(std::vector<ChartLimitLine> lines);

    // What the chart holds, for tests and tool tips. The plot itself is the
    // child named kChartPlotName.
    int SeriesCount() const;
    int RowCount() const;
    QStringList RowLabels() const;          // one per row
    std::vector<double> SeriesValues(int series) const; // series from 0
    QStringList LegendTexts() const;
    int LabelStep() const;                   // d, or 0 with automatic labelling
    QColor SeriesColor(int series) const;    // fill colour (pairs)
    double SeriesPenWidth(int series) const; // in pixels

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the columns kept between drawings lack for a drawing.
    enum class Columns { Unchanged, Appended, New };

    // One drawing: the given fields of the kind's records 1..rows in the current style.
    void Draw(const TelemetryState& state, FrameKind kind, int rows, const std::vector<int>& fields);
    // Brings the columns to records 1..rows of the kind's table and the given
    // fields, reading only what they do not hold yet.
    Columns UpdateColumns(const TelemetryState& state, FrameKind kind, int rows, const std::vector<int>& fields);
    void CollectTimes(const TelemetryState& state, FrameKind kind, int rows);
    void CollectValues(std::span<const TelemetryRecord> records, int rows, std::size_t series);
    // Hands the whole columns to new plottables in the current style and axis.
    void BuildPlottables();
    // Adds rows firstRow..rows_ to the plottables of a drawing in the same
    // style and axis; false when a new time lies before the last one drawn
    // (the points then need a new order).
    bool AddRowsToPlottables(int firstRow);
    // Puts the time axis' points in time order; the points are then read
    // through PointKey and PointValue, i from 0 to PointCount() - 1.
    void OrderPoints();
    // The first and last time drawn, the time axis' bar width and the longest
    // space a line joins.
    void UpdateTimeBounds();
    // The time axis shows its ticks only when it holds a time.
    void ShowTimeTicks();
    double UsualSpacing() const;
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
    double RowSeconds(int row) const { return rowTimes_.Seconds(row); }
    // The widest row label in pixels of baseLabelFont_, measured when first
    // asked for after a drawing (each distinct label once).
    int WidestLabel() const;
    double PixelsPerLabel(int step) const;
    void KeepRangeInsideRows(const QCPRange& range);
    // The time axis' full range: first to last record time with a margin.
    std::pair<double, double> TimeBounds() const;
    // "Record n", the record's reception date and time and the series' caption,
    // value and unit of the point under `position`; empty when there is none.
    QString PointToolTip(QPoint position) const;

    QCustomPlot* plot_ = nullptr;
    QCPBarsGroup* pairBars_ = nullptr; // side by side bars of a pair; one for the chart's life
    bool barStyle_ = true;
    bool drawnBarStyle_ = true;      // style and axis of the last drawing
    bool drawnTimeAxis_ = false;
    int rows_ = 0;
    int labelStep_ = 0;
    int viewStep_ = 1;               // label step of the rows now in view
    // The columns, kept between drawings: read once from the table, extended
    // by the records added since, read anew only when the table's revision
    // changes (it was emptied) or another state is drawn. The chart reads the
    // table only within PlotField, PlotFieldPair and PlotAppended; a load's
    // thread waits while the window calls them (LoadRelay), so the columns
    // are what the chart shows between, while that thread writes the table.
    const TelemetryState* state_ = nullptr; // the state the columns were read from
    std::uint64_t revision_ = 0;     // of the table read
    FrameKind kind_ = FrameKind::Stm;
    std::vector<int> fields_;        // field index per series
    std::vector<std::vector<double>> values_; // per series, one per row
    RowTimes rowTimes_;
    // The points handed to the plottables, per series: kept between drawings
    // so that their memory is filled again rather than allocated again.
    std::array<QVector<QCPBarsData>, 2> barPoints_;
    std::array<QVector<QCPGraphData>, 2> linePoints_;
    mutable int widestLabel_ = -1;   // WidestLabel(), -1 until measured
    int widestTickLabel_ = 0;        // pixels of the widest label now on the axis
    QFont baseLabelFont_;            // the row labels' font while upright
    QSharedPointer<ValueAxisTicker> valueTicker_;
    std::vector<ChartLimitLine> limitLines_;
    std::vector<double> limitValues_; // the lines' values, for the value axis
    bool timeAxis_ = false;
    int unreadableTimes_ = 0;
    // Time axis: the rows of the points, in time order (rows of one time in
    // row order), so that a point's record is found by binary search; the
    // first and last time.
    std::vector<int> timeOrder_;
    double firstTime_ = 0.0;
    double lastTime_ = 1.0;
    double timeBarWidth_ = 0.0; // seconds; the time axis leaves room for half a bar at either end
    double longestJoin_ = 0.0;  // seconds; longer spaces between records break a line
};

// Rows per label and tick above 40 rows: rows / 40 rounded half to even;
// 0 (automatic labelling) for 40 rows or fewer.
int LabelStepForRows(int rows);

} // namespace zelvora
