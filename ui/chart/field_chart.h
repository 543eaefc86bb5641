// The field chart: one field (or a pair, or up to eight chosen fields) over
// all records, as bars or a line, row labels from the records' reception
// times. A thin wrapper around a QCustomPlot that offers only what the
// window needs.
#pragma once

#include <QColor>
#include <QFont>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/telemetry_state.h"
#include "block_extents.h"
#include "row_times.h"
#include "series_points.h"

class QCustomPlot;
class QCPBarsGroup;
class QCPAxis;
class QCPRange;
class QMenu;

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

// Fields one chart draws at most.
inline constexpr int kMaxChartFields = 8;
// The series' colours in order: dark and saturated enough for a heavy line
// and a bar's outline on the white plot, told apart from each other and from
// the limit lines' red and yellow.
inline const std::array<QColor, kMaxChartFields> kChartSeriesColors = {
    QColor(70, 130, 180), QColor(176, 48, 96),  QColor(46, 139, 87), QColor(106, 61, 154),
    QColor(0, 128, 128),  QColor(150, 95, 40), QColor(120, 120, 0), QColor(80, 80, 80)};


class FieldChart : public QWidget {
    Q_OBJECT
public:
    explicit FieldChart(QWidget* parent = nullptr);
    ~FieldChart() override;

    // Draws field `index` over stmCount (fields 0..30) or avrCount (31..44)
    // records, bars when barStyle is true, a heavy line otherwise. What the
    // chart read of the table before and still holds is not read again.
    void PlotField(const TelemetryState& state, int index, bool barStyle);
    // Draws the pair over stmCount records in the style of the last PlotField
    // or SetBarStyle call.
    void PlotFieldPair(const TelemetryState& state, int first, int second);
    // Draws the chosen fields (1 to kMaxChartFields, in their order; more are
    // left out) over all records of their frame kinds: each its colour and a
    // legend entry with its unit. The first field's unit owns the value axis
    // on the left; every other unit goes to a second axis on the right,
    // labelled with its units, and its fields' legend entries say so. Records
    // of the two frame kinds share no record numbers, so a chart of both
    // places each record by its reception time whatever the time-axis switch.
    void PlotFields(const TelemetryState& state, const std::vector<int>& fields, bool barStyle);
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
    bool TimeAxis() const { return timeAxisSwitch_; }
    // Whether the drawing uses the time axis: the switch, or fields of both kinds.
    bool TimeAxisInUse() const { return timeAxis_; }
    // The reception times in view, in seconds since 1970; nullopt unless the
    // horizontal axis shows the times of a drawn chart.
    std::optional<std::pair<double, double>> VisibleTimeRange() const;
    // Records of the last drawing left out of the time axis.
    int UnreadableTimes() const { return unreadableTimes_; }
    // The limits drawn from now on, over the rows of any drawing; the value
    // axis reaches to them. The caller redraws (or the next drawing shows them).
    void SetLimitLines(std::vector<ChartLimitLine> lines);

    // The keys of the fields drawn, in the chart's order; empty before a drawing.
    std::vector<std::string> ChartFieldKeys() const;
    // The second value axis at the right: shown, and its label (its units).
    bool HasRightAxis() const;
    QString RightAxisLabel() const;
    QString LeftAxisLabel() const;
    // The chart's context menu ("Plot X-Y..."), shown on a right click on the plot.
    QMenu* ContextMenu() const { return contextMenu_; }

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
    bool SeriesOnRightAxis(int series) const;

signals:
    // The context menu's "Plot X-Y...".
    void plotXyRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the columns kept between drawings lack for a drawing.
    enum class Columns { Unchanged, Appended, New };
    // Records 1..n of each frame kind's table, by FrameKind.
    using KindCounts = std::array<int, 2>;
    // What the chart keeps of one frame kind's table between drawings, while
    // a field of that kind is drawn.
    struct KindRows {
        std::optional<std::uint64_t> revision; // of the table read; none while the kind is not drawn
        int rows = 0;
        RowTimes times;
        // Time axis: the rows of the points, in time order (rows of one time
        // in row order), so that a point's record is found by binary search.
        std::vector<int> timeOrder;
        bool inRowOrder = false; // timeOrder is rows 1..rows
        int unreadableTimes = 0;
        double longestJoin = 0.0; // seconds; longer spaces between records break a line
    };

    // One drawing: the given fields of their kinds' records 1..rows in the current style.
    void Draw(const TelemetryState& state, const std::vector<int>& fields, KindCounts rows);
    // Brings the columns to records 1..rows of the kinds' tables and the given
    // fields, reading only what they do not hold yet.
    Columns UpdateColumns(const TelemetryState& state, const std::vector<int>& fields, KindCounts rows);
    // Brings the columns of the kind's fields to records 1..rows.
    void CollectValues(std::span<const TelemetryRecord> records, int rows, FrameKind kind);
    // Hands the whole columns to new plottables in the current style and axis.
    void BuildPlottables();
    // Adds each kind's rows from firstRows on to the plottables of a drawing
    // in the same style and axis; false when a new time lies before the last
    // one drawn of its kind (the points then need a new order).
    bool AddRowsToPlottables(KindCounts firstRows);
    // Puts the time axis' points in time order.
    void OrderPoints();
    // Points each series' SeriesPoints at its columns as they are now.
    void PointSeriesAtColumns();
    // The first and last time drawn, the time axis' bar width and the longest
    // space a line joins.
    void UpdateTimeBounds();
    // The time axis shows its ticks only when it holds a time.
    void ShowTimeTicks();
    // The axis a drawing of these fields uses, and its ticker.
    bool WantsTimeAxis(const std::vector<int>& fields) const;
    void UseTimeAxis(bool timeAxis);
    double UsualSpacing(const KindRows& kind) const;
    bool Uses(FrameKind kind) const;
    KindRows& RowsOf(FrameKind kind) { return kindRows_[static_cast<std::size_t>(kind)]; }
    const KindRows& RowsOf(FrameKind kind) const { return kindRows_[static_cast<std::size_t>(kind)]; }
    const KindRows& SeriesRows(std::size_t s) const;
    // The first field's kind: the record axis and its labels.
    const KindRows& Primary() const { return RowsOf(kind_); }
    std::size_t PointCount(std::size_t s) const;
    void AddSeries(std::size_t s);
    void AddBarSeries(std::size_t s, QColor color);
    void AddLineSeries(std::size_t s, QColor color);
    // Which series go to the right axis, its label, and the axis shown or hidden.
    void AssignValueAxes();
    QCPAxis* ValueAxisOf(std::size_t s) const;
    // Legend entries side by side, as many to a row as fit the plot's width.
    void UpdateLegendWrap();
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
    // "Record n", the record's reception date and time and the series' caption,
    // value and unit of the point under `position`; empty when there is none.
    QString PointToolTip(QPoint position) const;
    int Rows() const { return Primary().rows; }

    QCustomPlot* plot_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QCPBarsGroup* barsGroup_ = nullptr; // side by side bars of several series; one for the chart's life
    bool barStyle_ = true;
    bool drawnBarStyle_ = true;      // style, axis and legend of the last drawing
    bool drawnTimeAxis_ = false;
    bool drawnFieldSet_ = false;
    // The drawing is of chosen fields (PlotFields): units in the legend, a second axis.
    bool fieldSet_ = false;
    int labelStep_ = 0;
    int viewStep_ = 1;               // label step of the rows now in view
    // The columns, kept between drawings: read once from the table, extended
    // by the records added since, read anew only when the table's revision
    // changes (it was emptied) or another state is drawn. The chart reads the
    // table only within PlotField, PlotFieldPair and PlotAppended; a load's
    // thread waits while the window calls them (LoadRelay), so the columns
    // are what the chart shows between, while that thread writes the table.
    const TelemetryState* state_ = nullptr; // the state the columns were read from
    FrameKind kind_ = FrameKind::Stm;
    std::array<KindRows, 2> kindRows_;
    std::vector<int> fields_;        // field index per series
    std::vector<std::vector<double>> values_; // per series, one per row of its kind
    std::vector<ValueSpan> valueExtents_;     // per series, of its finite values: the value axis
    std::vector<bool> onRightAxis_;  // per series
    QString leftAxisLabel_;
    QString rightAxisLabel_;
    // What each series' plottable draws: its column and its kind's keys,
    // read in place, so that a drawing copies no point.
    std::array<SeriesPoints, kMaxChartFields> seriesPoints_;
    mutable int widestLabel_ = -1;   // WidestLabel(), -1 until measured
    int widestTickLabel_ = 0;        // pixels of the widest label now on the axis
    QFont baseLabelFont_;            // the row labels' font while upright
    QSharedPointer<ValueAxisTicker> valueTicker_;
    QSharedPointer<ValueAxisTicker> rightTicker_;
    std::vector<ChartLimitLine> limitLines_;
    std::vector<double> limitValues_; // the lines' values, for the value axis
    bool timeAxisSwitch_ = false; // the user's choice
    bool timeAxis_ = false;       // the axis in use
    int unreadableTimes_ = 0;
    // Time axis: the first and last time of all kinds drawn.
    double firstTime_ = 0.0;
    double lastTime_ = 1.0;
    double timeBarWidth_ = 0.0; // seconds; the time axis leaves room for half a bar at either end
};

// Rows per label and tick above 40 rows: rows / 40 rounded half to even;
// 0 (automatic labelling) for 40 rows or fewer.
int LabelStepForRows(int rows);

} // namespace zelvora
