#include "field_chart.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <qcustomplot.h>
#include <string_view>

#include "chart_view_rules.h"
#include "column_bars.h"
#include "core/field_table.h"
#include "core/time_text.h"
#include "core/value_text.h"
#include "reserve_with_room.h"
#include "sampled_line.h"
#include "value_axis_labels.h"
#include "ui/qt_text.h"

namespace zelvora {

namespace {

constexpr const char* kLimitLayer = "limits";
constexpr double kBarPenWidth = 1.0;  // a thin outline
constexpr double kLinePenWidth = 3.0; // a clearly heavy line
constexpr double kBarWidth = 0.8;     // in rows
constexpr int kLabelGap = 4;          // pixels between two upright labels
constexpr int kTurnedLabelGap = 1;    // pixels between two turned labels, side by side
constexpr int kSmallestLabelPixels = 7; // turned labels are drawn no smaller
const QColor kFirstSeriesColor(70, 130, 180);
const QColor kSecondSeriesColor(176, 48, 96);

bool IsField(int index) { return index >= 0 && index < kFieldCount; }

// Spaces between neighbouring records looked at for the usual spacing.
constexpr std::size_t kSpacingSamples = 4096;
// On the time axis a line joins two records at most this many usual spacings
// (but at least a second each) apart: longer silences, such as the time
// between passes, show as gaps.
constexpr double kJoinedSpacings = 10.0;

double LongestJoin(double usualSpacing) { return kJoinedSpacings * std::max(usualSpacing, 1.0); }

} // namespace

FieldChart::FieldChart(QWidget* parent) : QWidget(parent), plot_(new QCustomPlot(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    plot_->setObjectName(kChartPlotName);
    layout->addWidget(plot_);

    // Legend in its own row below the axis rect, entries side by side. An
    // empty legend would narrow the axes to its own width (a grid column is
    // as wide as its narrowest element allows), so it joins the layout with
    // the first drawing.
    plot_->legend->setVisible(true);
    plot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    plot_->axisRect()->insetLayout()->take(plot_->legend);
    plot_->legend->setMargins(QMargins(6, 2, 6, 2));
    plot_->legend->setBorderPen(Qt::NoPen);

    plot_->xAxis->setTicker(QSharedPointer<QCPAxisTickerText>::create());
    baseLabelFont_ = plot_->xAxis->tickLabelFont();
    valueTicker_ = QSharedPointer<ValueAxisTicker>::create();
    plot_->yAxis->setTicker(valueTicker_);
    plot_->xAxis->setSubTicks(false);
    plot_->xAxis->grid()->setVisible(false);

    // Wheel and drag move along the rows only; the value axis keeps the full range.
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot_->axisRect()->setRangeDrag(Qt::Horizontal);
    plot_->axisRect()->setRangeZoom(Qt::Horizontal);
    connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange& range) { KeepRangeInsideRows(range); });
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) {
        ResetView();
        plot_->replot();
    });
    // Tool tips of points come with the plot's tool tip event; elsewhere the
    // event goes on to this widget and shows its own tool tip.
    plot_->installEventFilter(this);
    // A resize changes the room per label; turn the labels when they start to overlap.
    connect(plot_, &QCustomPlot::afterLayout, this, [this] {
        const double before = plot_->xAxis->tickLabelRotation();
        UpdateLabelRotation();
        if (plot_->xAxis->tickLabelRotation() != before) plot_->replot(QCustomPlot::rpQueuedReplot);
    });

    ResetView();
}

FieldChart::~FieldChart() = default;

void FieldChart::PlotField(const TelemetryState& state, int index, bool barStyle) {
    if (!IsField(index)) return;
    barStyle_ = barStyle;
    const FrameKind kind = kFields[static_cast<std::size_t>(index)].source;
    Draw(state, kind, state.Count(kind), {index});
}

void FieldChart::PlotFieldPair(const TelemetryState& state, int first, int second) {
    if (!IsField(first) || !IsField(second)) return;
    if (second < first) std::swap(first, second); // the lower index is series 1
    Draw(state, FrameKind::Stm, state.Count(FrameKind::Stm), {first, second});
}

void FieldChart::PlotAppended(const TelemetryState& state) {
    if (fields_.empty()) return;
    const int rows = state.Count(kind_);
    if (rows < rows_ || barStyle_ != drawnBarStyle_ || timeAxis_ != drawnTimeAxis_ || &state != state_ ||
        state.Revision(kind_) != revision_) {
        Draw(state, kind_, rows, fields_);
        return;
    }
    if (rows == rows_) return;
    const auto [fullLower, fullUpper] = FullKeyRange();
    const QCPRange view = plot_->xAxis->range();
    const bool fullView = view.lower == fullLower && view.upper == fullUpper;

    const int firstNewRow = rows_ + 1;
    UpdateColumns(state, kind_, rows, fields_);
    if (!AddRowsToPlottables(firstNewRow)) {
        // A new time goes in between: the points are ordered anew.
        BuildPlottables();
        ResetView();
        plot_->replot();
        return;
    }
    ResetValueAxis();
    if (fullView) {
        const auto [lower, upper] = FullKeyRange();
        plot_->xAxis->setRange(lower, upper);
    }
    UpdateCategoryTicks();
    plot_->replot();
}

void FieldChart::SetBarStyle(bool barStyle) { barStyle_ = barStyle; }

void FieldChart::SetLimitLines(std::vector<ChartLimitLine> lines) {
    // Items are the plot's only other drawings: all of them are limit lines.
    plot_->clearItems();
    limitLines_ = std::move(lines);
    limitValues_.clear();
    // Above the bars and lines, so that a bound stays in view where the values pass it.
    if (!plot_->layer(kLimitLayer)) plot_->addLayer(kLimitLayer, plot_->layer("main"), QCustomPlot::limAbove);
    QFont nameFont = font();
    nameFont.setPointSizeF(std::max(6.0, nameFont.pointSizeF() - 1.0));
    for (const ChartLimitLine& limit : limitLines_) {
        auto* line = new QCPItemStraightLine(plot_);
        line->setLayer(kLimitLayer);
        line->setPen(QPen(limit.red ? kChartLimitRedColor : kChartLimitYellowColor, 2.0,
                          limit.red ? Qt::SolidLine : Qt::DashLine));
        line->point1->setCoords(0.0, limit.value);
        line->point2->setCoords(1.0, limit.value);
        line->setSelectable(false);
        limitValues_.push_back(limit.value);
    }
    // The names after all lines, so that no line crosses a name.
    for (const ChartLimitLine& limit : limitLines_) {
        const QColor color = limit.red ? kChartLimitRedColor : kChartLimitYellowColor;
        // Red names at the right edge, yellow ones at the left, a high bound's
        // above its line and a low one's below: neighbouring bounds' names
        // never cover each other.
        const bool high = limit.name.contains("high");
        auto* name = new QCPItemText(plot_);
        name->setLayer(kLimitLayer);
        name->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
        name->position->setTypeY(QCPItemPosition::ptPlotCoords);
        name->position->setCoords(limit.red ? 1.0 : 0.0, limit.value);
        name->setPositionAlignment((limit.red ? Qt::AlignRight : Qt::AlignLeft) | (high ? Qt::AlignBottom : Qt::AlignTop));
        name->setText(limit.name);
        name->setFont(nameFont);
        name->setColor(color.darker(limit.red ? 100 : 130));
        name->setBrush(QColor(255, 255, 255, 210)); // readable over the bars
        name->setPadding(QMargins(3, 0, 3, 1));
        name->setSelectable(false);
    }
}

void FieldChart::SetTimeAxis(bool timeAxis) {
    if (timeAxis == timeAxis_) return;
    timeAxis_ = timeAxis;
    if (timeAxis_) {
        auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
        ticker->setDateTimeSpec(Qt::UTC); // reception times are UTC
        ticker->setDateTimeFormat("dd.MM.yyyy\nhh:mm:ss");
        plot_->xAxis->setTicker(ticker);
    } else {
        plot_->xAxis->setTicker(QSharedPointer<QCPAxisTickerText>::create());
    }
    ShowTimeTicks();
}

void FieldChart::ShowTimeTicks() {
    // Without a time to show the time axis would count from 01.01.1970; it
    // shows no ticks then, as the record axis shows none without records.
    const bool shown = !timeAxis_ || !timeOrder_.empty();
    plot_->xAxis->setTicks(shown);
    plot_->xAxis->setTickLabels(shown);
}

// The same rows, fields, style and axis as the drawing shown: nothing is read
// or handed over again, the view only goes back to all rows. More rows: only
// they are read and added.
void FieldChart::Draw(const TelemetryState& state, FrameKind kind, int rows, const std::vector<int>& fields) {
    rows = std::clamp(rows, 0, state.Count(kind));
    const int drawnRows = rows_;
    const bool sameLook = plot_->plottableCount() == static_cast<int>(fields.size()) && drawnBarStyle_ == barStyle_ &&
                          drawnTimeAxis_ == timeAxis_;
    const Columns columns = UpdateColumns(state, kind, rows, fields);
    if (plot_->legend->layout() != plot_->plotLayout()) {
        plot_->plotLayout()->addElement(1, 0, plot_->legend);
        plot_->plotLayout()->setRowStretchFactor(1, 0.001);
    }
    if (!sameLook || columns == Columns::New ||
        (columns == Columns::Appended && !AddRowsToPlottables(drawnRows + 1))) {
        drawnBarStyle_ = barStyle_;
        drawnTimeAxis_ = timeAxis_;
        BuildPlottables();
    }
    ResetView();
    plot_->replot();
}

FieldChart::Columns FieldChart::UpdateColumns(const TelemetryState& state, FrameKind kind, int rows,
                                              const std::vector<int>& fields) {
    Columns change = Columns::Unchanged;
    // Another table, or this one emptied since: nothing read before holds.
    if (&state != state_ || state.Revision(kind) != revision_ || kind != kind_) {
        state_ = &state;
        revision_ = state.Revision(kind);
        kind_ = kind;
        rowTimes_.Clear();
        for (std::vector<double>& column : values_) column.clear();
        change = Columns::New;
    }
    if (rows < rowTimes_.Count()) {
        rowTimes_.Truncate(rows);
        change = Columns::New;
    } else if (rows > rowTimes_.Count() && change == Columns::Unchanged) {
        change = Columns::Appended;
    }
    // A field drawn before keeps its column; a new field takes the memory of one no longer drawn.
    if (fields != fields_) change = Columns::New;
    std::vector<std::vector<double>> previous = std::move(values_);
    std::vector<bool> taken(previous.size());
    values_.assign(fields.size(), {});
    for (std::size_t s = 0; s < fields.size(); ++s) {
        for (std::size_t t = 0; t < previous.size(); ++t) {
            if (!taken[t] && t < fields_.size() && fields_[t] == fields[s]) {
                values_[s] = std::move(previous[t]);
                taken[t] = true;
                break;
            }
        }
    }
    for (std::size_t s = 0; s < fields.size(); ++s) {
        if (values_[s].capacity() != 0) continue;
        for (std::size_t t = 0; t < previous.size(); ++t) {
            if (!taken[t]) {
                values_[s] = std::move(previous[t]);
                values_[s].clear();
                taken[t] = true;
                break;
            }
        }
    }
    fields_ = fields;
    for (std::vector<double>& column : values_)
        if (column.size() > static_cast<std::size_t>(rows)) column.resize(static_cast<std::size_t>(rows));

    rows_ = rows;
    labelStep_ = LabelStepForRows(rows_);
    CollectTimes(state, kind, rows);
    for (std::size_t s = 0; s < fields_.size(); ++s) CollectValues(state.Table(kind).Records(), rows, s);
    if (change != Columns::Unchanged) widestLabel_ = -1;
    return change;
}

// The rows' reception times as the engine read them when it made the
// records; a row's text is kept only where it is no time, for its label.
void FieldChart::CollectTimes(const TelemetryState& state, FrameKind kind, int rows) {
    const std::span<const TelemetryRecord> records = state.Table(kind).Records();
    const std::span<const ReceptionTime> times = state.Table(kind).Times();
    rowTimes_.Reserve(static_cast<std::size_t>(rows));
    for (auto row = static_cast<std::size_t>(rowTimes_.Count()); row < static_cast<std::size_t>(rows); ++row) {
        const ReceptionTime time = times[row];
        rowTimes_.Append(time, time.Readable() ? std::string_view() : std::string_view(records[row].rxTime));
    }
}

void FieldChart::CollectValues(std::span<const TelemetryRecord> records, int rows, std::size_t series) {
    std::vector<double>& column = values_[series];
    ReserveWithRoom(column, static_cast<std::size_t>(rows));
    const std::size_t from = column.size();
    column.resize(static_cast<std::size_t>(rows));
    const auto field = static_cast<std::size_t>(fields_[series]);
    double* out = column.data();
    for (std::size_t i = from; i < column.size(); ++i) out[i] = records[i].values[field];
}

void FieldChart::BuildPlottables() {
    // The old plottables give up their share of the point buffers, which are then filled again in place.
    plot_->clearPlottables();
    OrderPoints();
    for (std::size_t s = 0; s < fields_.size(); ++s) AddSeries(s);
}

bool FieldChart::AddRowsToPlottables(int firstRow) {
    // The columns hold the new rows already; on the time axis the points follow them.
    const std::size_t firstPoint = timeAxis_ ? timeOrder_.size() : static_cast<std::size_t>(firstRow - 1);
    const int unreadableBefore = unreadableTimes_;
    if (timeAxis_) {
        for (int row = firstRow; row <= rows_; ++row) {
            const ReceptionTime time = rowTimes_.Time(row);
            if (!time.Readable()) {
                ++unreadableTimes_;
                continue;
            }
            if (!timeOrder_.empty() && time.Millis() < rowTimes_.Time(timeOrder_.back()).Millis()) return false;
            timeOrder_.push_back(row);
        }
        UpdateTimeBounds();
    }
    for (std::size_t s = 0; s < fields_.size(); ++s) {
        // The plottable's points become its own, so adding to them copies nothing more.
        barPoints_[s] = {};
        linePoints_[s] = {};
        QCPAbstractPlottable* plottable = plot_->plottable(static_cast<int>(s));
        for (std::size_t i = firstPoint; i < PointCount(); ++i) {
            const double value = PointValue(s, i);
            if (auto* bars = qobject_cast<QCPBars*>(plottable)) {
                if (std::isfinite(value)) bars->addData(PointKey(i), value);
            } else if (auto* graph = qobject_cast<QCPGraph*>(plottable)) {
                graph->addData(PointKey(i), std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN());
            }
        }
        if (auto* bars = qobject_cast<QCPBars*>(plottable); bars && timeAxis_)
            bars->setWidth(timeBarWidth_ / static_cast<double>(fields_.size()));
        if (auto* line = qobject_cast<SampledLine*>(plottable); line && timeAxis_) line->SetLongestJoin(longestJoin_);
        if (unreadableTimes_ != unreadableBefore) plottable->setName(SeriesName(s));
    }
    return true;
}

// The points as drawn: keyed by row number, or on the time axis in time order
// with the records without a readable time left out.
void FieldChart::OrderPoints() {
    unreadableTimes_ = 0;
    if (!timeAxis_) {
        timeOrder_ = {}; // memory follows the axis in use
        ShowTimeTicks();
        return;
    }
    timeOrder_.clear();
    ReserveWithRoom(timeOrder_, static_cast<std::size_t>(rows_));
    bool ordered = true;
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    for (int row = 1; row <= rows_; ++row) {
        const ReceptionTime time = rowTimes_.Time(row);
        if (!time.Readable()) continue;
        ordered = ordered && time.Millis() >= last;
        last = time.Millis();
        timeOrder_.push_back(row);
    }
    unreadableTimes_ = rows_ - static_cast<int>(timeOrder_.size());
    // Logs are mostly in time order already: no sort then. Otherwise the
    // times sort beside their rows, so that rows of one time stay in row order.
    if (!ordered) {
        std::vector<std::pair<std::int64_t, int>> timed;
        timed.reserve(timeOrder_.size());
        for (const int row : timeOrder_) timed.emplace_back(rowTimes_.Time(row).Millis(), row);
        std::sort(timed.begin(), timed.end());
        for (std::size_t i = 0; i < timed.size(); ++i) timeOrder_[i] = timed[i].second;
    }
    UpdateTimeBounds();
}

void FieldChart::UpdateTimeBounds() {
    ShowTimeTicks();
    firstTime_ = timeOrder_.empty() ? 0.0 : RowSeconds(timeOrder_.front());
    lastTime_ = timeOrder_.empty() ? 1.0 : RowSeconds(timeOrder_.back());
    // Bars as wide as the mean gap between records allows, at least most of a second.
    timeBarWidth_ = kBarWidth;
    if (timeOrder_.size() > 1)
        timeBarWidth_ = kBarWidth * std::max(1.0, (lastTime_ - firstTime_) / static_cast<double>(timeOrder_.size() - 1));
    longestJoin_ = LongestJoin(UsualSpacing());
}

double FieldChart::UsualSpacing() const {
    // The median of the spaces between neighbouring records, from a few
    // thousand of them spread over all: the passes' own rhythm, which the
    // few long silences between passes do not move.
    const std::size_t spaces = timeOrder_.size() < 2 ? 0 : timeOrder_.size() - 1;
    if (spaces == 0) return 0.0;
    const std::size_t step = spaces / kSpacingSamples + 1;
    std::vector<double> sample;
    sample.reserve(spaces / step + 1);
    for (std::size_t i = 0; i < spaces; i += step) sample.push_back(RowSeconds(timeOrder_[i + 1]) - RowSeconds(timeOrder_[i]));
    const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    return *middle;
}

std::optional<std::pair<double, double>> FieldChart::VisibleTimeRange() const {
    if (!timeAxis_ || PointCount() == 0) return std::nullopt;
    const QCPRange range = plot_->xAxis->range();
    return std::pair{range.lower, range.upper};
}

std::size_t FieldChart::PointCount() const { return timeAxis_ ? timeOrder_.size() : static_cast<std::size_t>(rows_); }

double FieldChart::PointKey(std::size_t i) const { return timeAxis_ ? RowSeconds(timeOrder_[i]) : static_cast<double>(i + 1); }

double FieldChart::PointValue(std::size_t s, std::size_t i) const {
    return values_[s][timeAxis_ ? static_cast<std::size_t>(timeOrder_[i] - 1) : i];
}

// Series `s` in the current style, named by its field's caption.
void FieldChart::AddSeries(std::size_t s) {
    const QColor color = s == 0 ? kFirstSeriesColor : kSecondSeriesColor;
    if (barStyle_) {
        AddBarSeries(s, color);
        if (fields_.size() == 2) {
            // A pair's bars stand side by side in their row. The group
            // outlives its bars, so one is kept rather than a new one per drawing.
            if (!pairBars_) {
                pairBars_ = new QCPBarsGroup(plot_);
                pairBars_->setSpacing(0);
            }
            auto* bars = static_cast<ColumnBars*>(plot_->plottable(plot_->plottableCount() - 1));
            bars->setWidth(bars->width() / 2);
            bars->setBarsGroup(pairBars_);
            bars->ShareColumns(static_cast<int>(s), 2); // at many rows too, neither covers the other
        }
    } else {
        AddLineSeries(s, color);
    }
    plot_->plottable(plot_->plottableCount() - 1)->setName(SeriesName(s));
}

QString FieldChart::SeriesName(std::size_t s) const {
    QString name = Latin1(kFields[static_cast<std::size_t>(fields_[s])].caption);
    if (timeAxis_ && unreadableTimes_ > 0)
        name += unreadableTimes_ == 1 ? tr(" (1 record without a readable time left out)")
                                      : tr(" (%1 records without a readable time left out)").arg(unreadableTimes_);
    return name;
}

void FieldChart::AddBarSeries(std::size_t s, QColor color) {
    linePoints_[s] = {}; // memory follows the style in use
    // Bars cannot show a gap: rows without a finite value get no bar.
    QVector<QCPBarsData>& points = barPoints_[s];
    points.clear();
    ReserveWithRoom(points, PointCount());
    for (std::size_t i = 0; i < PointCount(); ++i) {
        const double value = PointValue(s, i);
        if (std::isfinite(value)) points.append(QCPBarsData(PointKey(i), value));
    }
    auto* bars = new ColumnBars(plot_->xAxis, plot_->yAxis);
    bars->setWidth(timeAxis_ ? timeBarWidth_ : kBarWidth);
    // Close to the fill: with a thousand bars of less than a pixel the outline is most of what shows.
    bars->setPen(QPen(color.darker(115), kBarPenWidth));
    bars->setBrush(color);
    bars->data()->set(points, true);
}

void FieldChart::AddLineSeries(std::size_t s, QColor color) {
    barPoints_[s] = {}; // memory follows the style in use
    // The line breaks at NaN; infinities are gaps as well.
    QVector<QCPGraphData>& points = linePoints_[s];
    points.clear();
    ReserveWithRoom(points, PointCount());
    for (std::size_t i = 0; i < PointCount(); ++i) {
        const double value = PointValue(s, i);
        points.append(QCPGraphData(PointKey(i), std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN()));
    }
    auto* graph = new SampledLine(plot_->xAxis, plot_->yAxis);
    graph->setPen(QPen(color, kLinePenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    graph->setBrush(Qt::NoBrush);
    graph->setLineStyle(QCPGraph::lsLine);
    // A dot as wide as the line keeps a value between two gaps (or a single row) visible.
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, color, color, kLinePenWidth));
    graph->data()->set(points, true);
    if (timeAxis_) graph->SetLongestJoin(longestJoin_);
}

void FieldChart::ResetView() {
    ResetValueAxis();
    const auto [first, last] = FullKeyRange();
    plot_->xAxis->setRange(first, last);
    if (timeAxis_) {
        plot_->xAxis->setTickLabelRotation(0.0);
        plot_->xAxis->setTickLabelFont(baseLabelFont_);
        return;
    }
    UpdateCategoryTicks();
}

void FieldChart::ResetValueAxis() {
    const auto [lower, upper] = ValueAxisRange(values_, barStyle_ && rows_ > 0, limitValues_);
    valueTicker_->SetRange(lower, upper);
    plot_->yAxis->setRange(lower, upper);
}

std::pair<double, double> FieldChart::FullKeyRange() const {
    if (timeAxis_) return TimeBounds();
    if (rows_ == 0) return {0.0, 1.0};
    return {0.5, rows_ + 0.5};
}

std::pair<double, double> FieldChart::TimeBounds() const {
    // A little room beside the first and last record, at least a second;
    // bars stand whole, so half a bar more.
    const double pad = std::max(1.0, (lastTime_ - firstTime_) * 0.02) + (barStyle_ ? timeBarWidth_ / 2 : 0.0);
    return {firstTime_ - pad, lastTime_ + pad};
}

void FieldChart::KeepRangeInsideRows(const QCPRange& range) {
    const auto [timeFirst, timeLast] = TimeBounds();
    const double first = timeAxis_ ? timeFirst : 0.5;
    const double last = timeAxis_ ? timeLast : rows_ == 0 ? 1.0 : rows_ + 0.5;
    const double minimumSize = std::min(4.0, last - first);
    QCPRange bounded = range;
    if (bounded.size() > last - first) bounded = QCPRange(first, last);
    if (bounded.size() < minimumSize) bounded = QCPRange(bounded.center() - minimumSize / 2, bounded.center() + minimumSize / 2);
    if (bounded.lower < first) bounded = QCPRange(first, first + bounded.size());
    if (bounded.upper > last) bounded = QCPRange(last - bounded.size(), last);
    if (rows_ == 0 && !timeAxis_) bounded = QCPRange(0.0, 1.0);
    if (bounded.lower != range.lower || bounded.upper != range.upper) {
        plot_->xAxis->setRange(bounded); // emits rangeChanged again, now inside
        return;
    }
    UpdateCategoryTicks();
}

void FieldChart::UpdateCategoryTicks() {
    // The time axis has a date-time ticker and no category labels.
    auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(plot_->xAxis->ticker());
    if (timeAxis_ || !ticker) return;
    ticker->clear();
    if (rows_ == 0) {
        viewStep_ = 1;
        return;
    }
    const QCPRange range = plot_->xAxis->range();
    const int firstRow = std::max(1, static_cast<int>(std::ceil(range.lower)));
    const int lastRow = std::min(rows_, static_cast<int>(std::floor(range.upper)));
    // The full view follows the drawing's rule; a zoomed view applies it to the rows in view.
    const int rowsInView = static_cast<int>(std::lround(range.size()));
    viewStep_ = std::max(1, LabelStepForRows(rowsInView));
    const QFontMetrics metrics(baseLabelFont_);
    widestTickLabel_ = 0;
    for (int row : TickRows(firstRow, lastRow, viewStep_)) {
        const QString label = RowLabel(row);
        widestTickLabel_ = std::max(widestTickLabel_, metrics.horizontalAdvance(label));
        ticker->addTick(row, label);
    }
    UpdateLabelRotation();
}

void FieldChart::UpdateLabelRotation() {
    // Date-time ticks are spaced by their ticker and stand upright.
    if (timeAxis_ || !LabelsWouldOverlap(viewStep_)) {
        plot_->xAxis->setTickLabelRotation(0.0);
        plot_->xAxis->setTickLabelFont(baseLabelFont_);
        return;
    }
    // Turned labels stand side by side, one line height each: below 60 or so
    // labels the line of the axis' font is taller than the room per label,
    // so the font is made small enough for its line to fit.
    plot_->xAxis->setTickLabelRotation(90.0);
    QFont font = baseLabelFont_;
    const int room = static_cast<int>(PixelsPerLabel(viewStep_)) - kTurnedLabelGap;
    int pixels = QFontInfo(baseLabelFont_).pixelSize();
    font.setPixelSize(pixels);
    while (pixels > kSmallestLabelPixels && QFontMetrics(font).height() > room) font.setPixelSize(--pixels);
    plot_->xAxis->setTickLabelFont(font);
}

double FieldChart::PixelsPerLabel(int step) const {
    const double rowsInView = std::max(1.0, plot_->xAxis->range().size());
    return plot_->axisRect()->width() / rowsInView * step;
}

bool FieldChart::LabelsWouldOverlap(int step) const {
    // The widest of all labels decides. It is at least as wide as the labels
    // on the axis, and when they already overlap, all rows need not be measured.
    const double room = PixelsPerLabel(step);
    if (widestTickLabel_ > 0 && room < widestTickLabel_ + kLabelGap) return true;
    const int widest = WidestLabel();
    return widest != 0 && room < widest + kLabelGap;
}

QString FieldChart::RowLabel(int row) const { return Latin1(rowTimes_.Label(row)); }

int FieldChart::WidestLabel() const {
    if (widestLabel_ >= 0) return widestLabel_;
    // Times of day repeat from day to day: each distinct label is measured once.
    const QFontMetrics metrics(baseLabelFont_);
    widestLabel_ = 0;
    for (const std::string& label : rowTimes_.DistinctLabels())
        widestLabel_ = std::max(widestLabel_, metrics.horizontalAdvance(Latin1(label)));
    return widestLabel_;
}

bool FieldChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched != plot_ || event->type() != QEvent::ToolTip) return QWidget::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = PointToolTip(help->pos());
    if (text.isEmpty()) return false;
    // The tip goes as soon as the pointer leaves the point's neighbourhood.
    const int reach = static_cast<int>(plot_->selectionTolerance());
    QToolTip::showText(help->globalPos(), text, plot_, QRect(help->pos() - QPoint(reach, reach), QSize(2 * reach, 2 * reach)));
    return true;
}

QString FieldChart::PointToolTip(QPoint position) const {
    int dataIndex = -1;
    QCPAbstractPlottable* plottable = plot_->plottableAt(position, false, &dataIndex);
    int series = -1;
    for (int i = 0; plottable && i < plot_->plottableCount(); ++i)
        if (plot_->plottable(i) == plottable) series = i;
    if (series < 0 || series >= static_cast<int>(values_.size()) || dataIndex < 0 || !plottable->interface1D()) return {};
    const double key = plottable->interface1D()->dataMainKey(dataIndex);
    int row = static_cast<int>(std::lround(key));
    if (timeAxis_) {
        // The point's record by binary search over the sorted times: no scan of the rows.
        const auto found = std::lower_bound(timeOrder_.begin(), timeOrder_.end(), key,
                                            [this](int r, double k) { return RowSeconds(r) < k; });
        if (found == timeOrder_.end() || RowSeconds(*found) != key) return {};
        row = *found;
    }
    if (row < 1 || row > rows_) return {};

    const double value = values_[static_cast<std::size_t>(series)][static_cast<std::size_t>(row - 1)];
    const QString separator = QLocale().decimalPoint();
    const std::string valueText = GeneralText(value, separator.isEmpty() ? '.' : separator.at(0).toLatin1());
    // The whole reception time, date and time, on either axis: the row labels
    // give the time of day only. A text that is no time gives its label.
    const std::string text = rowTimes_.Text(row);
    const QString when = text.empty() ? RowLabel(row) : Latin1(text);
    const FieldSpec& field = kFields[static_cast<std::size_t>(fields_[static_cast<std::size_t>(series)])];
    QString shown = Latin1(valueText);
    if (!field.unit.empty()) shown += ' ' + Latin1(field.unit);
    return tr("Record %1\n%2\n%3: %4").arg(row).arg(when, Latin1(field.caption), shown);
}

int FieldChart::SeriesCount() const { return plot_->plottableCount(); }

int FieldChart::RowCount() const { return rows_; }

QStringList FieldChart::RowLabels() const {
    QStringList labels;
    labels.reserve(rows_);
    for (int row = 1; row <= rows_; ++row) labels.append(RowLabel(row));
    return labels;
}

std::vector<double> FieldChart::SeriesValues(int series) const {
    if (series < 0 || series >= static_cast<int>(values_.size())) return {};
    return values_[static_cast<std::size_t>(series)];
}

QStringList FieldChart::LegendTexts() const {
    QStringList texts;
    for (int i = 0; i < plot_->legend->itemCount(); ++i) {
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(plot_->legend->item(i)))
            texts.append(item->plottable()->name());
    }
    return texts;
}

int FieldChart::LabelStep() const { return labelStep_; }

QColor FieldChart::SeriesColor(int series) const {
    if (series < 0 || series >= plot_->plottableCount()) return {};
    const QCPAbstractPlottable* plottable = plot_->plottable(series);
    // Bars are filled; a line's colour is its pen.
    return plottable->brush().style() != Qt::NoBrush ? plottable->brush().color() : plottable->pen().color();
}

double FieldChart::SeriesPenWidth(int series) const {
    if (series < 0 || series >= plot_->plottableCount()) return 0.0;
    return plot_->plottable(series)->pen().widthF();
}

} // namespace zelvora
