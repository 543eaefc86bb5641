#include "field_chart.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QHelpEvent>
#include <QMenu>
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
constexpr int kLegendColumnGap = 8;     // pixels between two legend entries side by side

bool IsField(int index) { return index >= 0 && index < kFieldCount; }

FrameKind KindOf(int field) { return kFields[static_cast<std::size_t>(field)].source; }

QString UnitOf(int field) { return Latin1(kFields[static_cast<std::size_t>(field)].unit); }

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
    // The second value axis, for units other than the first field's.
    rightTicker_ = QSharedPointer<ValueAxisTicker>::create();
    plot_->yAxis2->setTicker(rightTicker_);
    plot_->yAxis2->setVisible(false);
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
        const int wrapBefore = plot_->legend->wrap();
        UpdateLabelRotation();
        UpdateLegendWrap();
        if (plot_->xAxis->tickLabelRotation() != before || plot_->legend->wrap() != wrapBefore)
            plot_->replot(QCustomPlot::rpQueuedReplot);
    });

    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName("MSChart2Menu");
    QAction* plotXy = contextMenu_->addAction(tr("Plot &X-Y..."));
    plotXy->setObjectName("ChartPlotXy");
    connect(plotXy, &QAction::triggered, this, &FieldChart::plotXyRequested);
    plot_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { contextMenu_->popup(plot_->mapToGlobal(position)); });

    ResetView();
}

FieldChart::~FieldChart() {
    // The plottables read the series' points, which go before the plot does.
    plot_->clearPlottables();
}

void FieldChart::PlotField(const TelemetryState& state, int index, bool barStyle) {
    if (!IsField(index)) return;
    barStyle_ = barStyle;
    fieldSet_ = false;
    KindCounts rows{};
    rows[static_cast<std::size_t>(KindOf(index))] = state.Count(KindOf(index));
    Draw(state, {index}, rows);
}

void FieldChart::PlotFieldPair(const TelemetryState& state, int first, int second) {
    if (!IsField(first) || !IsField(second)) return;
    if (second < first) std::swap(first, second); // the lower index is series 1
    fieldSet_ = false;
    Draw(state, {first, second}, {state.Count(FrameKind::Stm), 0});
}

void FieldChart::PlotFields(const TelemetryState& state, const std::vector<int>& fields, bool barStyle) {
    std::vector<int> drawn;
    for (const int field : fields)
        if (IsField(field) && drawn.size() < static_cast<std::size_t>(kMaxChartFields)) drawn.push_back(field);
    if (drawn.empty()) return;
    barStyle_ = barStyle;
    fieldSet_ = true;
    Draw(state, drawn, {state.Count(FrameKind::Stm), state.Count(FrameKind::Avr)});
}

void FieldChart::PlotAppended(const TelemetryState& state) {
    if (fields_.empty()) return;
    KindCounts rows{};
    KindCounts firstNewRows{};
    bool redraw = barStyle_ != drawnBarStyle_ || WantsTimeAxis(fields_) != drawnTimeAxis_ || &state != state_;
    bool more = false;
    for (const FrameKind kind : {FrameKind::Stm, FrameKind::Avr}) {
        if (!Uses(kind)) continue;
        const auto k = static_cast<std::size_t>(kind);
        const KindRows& drawn = RowsOf(kind);
        rows[k] = state.Count(kind);
        firstNewRows[k] = drawn.rows + 1;
        redraw = redraw || rows[k] < drawn.rows || state.Revision(kind) != drawn.revision;
        more = more || rows[k] > drawn.rows;
    }
    if (redraw) {
        Draw(state, fields_, rows);
        return;
    }
    if (!more) return;
    const auto [fullLower, fullUpper] = FullKeyRange();
    const QCPRange view = plot_->xAxis->range();
    const bool fullView = view.lower == fullLower && view.upper == fullUpper;

    UpdateColumns(state, fields_, rows);
    if (!AddRowsToPlottables(firstNewRows)) {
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
    timeAxisSwitch_ = timeAxis;
    UseTimeAxis(WantsTimeAxis(fields_));
}

bool FieldChart::WantsTimeAxis(const std::vector<int>& fields) const {
    const bool bothKinds = std::any_of(fields.begin(), fields.end(), [](int f) { return KindOf(f) == FrameKind::Stm; }) &&
                           std::any_of(fields.begin(), fields.end(), [](int f) { return KindOf(f) == FrameKind::Avr; });
    return timeAxisSwitch_ || bothKinds;
}

void FieldChart::UseTimeAxis(bool timeAxis) {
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
    const bool shown = !timeAxis_ || std::any_of(kindRows_.begin(), kindRows_.end(),
                                                 [](const KindRows& kind) { return !kind.timeOrder.empty(); });
    plot_->xAxis->setTicks(shown);
    plot_->xAxis->setTickLabels(shown);
}

// The same rows, fields, style and axis as the drawing shown: nothing is read
// or handed over again, the view only goes back to all rows. More rows: only
// they are read and added.
void FieldChart::Draw(const TelemetryState& state, const std::vector<int>& fields, KindCounts rows) {
    UseTimeAxis(WantsTimeAxis(fields));
    KindCounts drawnRows{};
    for (const FrameKind kind : {FrameKind::Stm, FrameKind::Avr}) {
        const auto k = static_cast<std::size_t>(kind);
        rows[k] = std::clamp(rows[k], 0, state.Count(kind));
        drawnRows[k] = RowsOf(kind).rows + 1;
    }
    const bool sameLook = plot_->plottableCount() == static_cast<int>(fields.size()) && drawnBarStyle_ == barStyle_ &&
                          drawnTimeAxis_ == timeAxis_ && drawnFieldSet_ == fieldSet_;
    const Columns columns = UpdateColumns(state, fields, rows);
    if (plot_->legend->layout() != plot_->plotLayout()) {
        plot_->plotLayout()->addElement(1, 0, plot_->legend);
        plot_->plotLayout()->setRowStretchFactor(1, 0.001);
    }
    if (!sameLook || columns == Columns::New ||
        (columns == Columns::Appended && !AddRowsToPlottables(drawnRows))) {
        drawnBarStyle_ = barStyle_;
        drawnTimeAxis_ = timeAxis_;
        drawnFieldSet_ = fieldSet_;
        BuildPlottables();
    }
    ResetView();
    UpdateLegendWrap();
    plot_->replot();
}

bool FieldChart::Uses(FrameKind kind) const {
    return std::any_of(fields_.begin(), fields_.end(), [kind](int field) { return KindOf(field) == kind; });
}

const FieldChart::KindRows& FieldChart::SeriesRows(std::size_t s) const { return RowsOf(KindOf(fields_[s])); }

FieldChart::Columns FieldChart::UpdateColumns(const TelemetryState& state, const std::vector<int>& fields,
                                              KindCounts rows) {
    Columns change = Columns::Unchanged;
    const bool otherState = &state != state_;
    state_ = &state;
    // A field drawn before keeps its column; a new field takes the memory of one no longer drawn.
    if (fields != fields_) change = Columns::New;
    std::vector<std::vector<double>> previous = std::move(values_);
    const std::vector<ValueSpan> previousExtents = std::move(valueExtents_);
    std::vector<bool> taken(previous.size());
    values_.assign(fields.size(), {});
    valueExtents_.assign(fields.size(), {});
    for (std::size_t s = 0; s < fields.size(); ++s) {
        for (std::size_t t = 0; t < previous.size(); ++t) {
            if (!taken[t] && t < fields_.size() && fields_[t] == fields[s]) {
                values_[s] = std::move(previous[t]);
                valueExtents_[s] = previousExtents[t];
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
    kind_ = KindOf(fields_.front());

    for (const FrameKind kind : {FrameKind::Stm, FrameKind::Avr}) {
        KindRows& drawn = RowsOf(kind);
        if (!Uses(kind)) {
            drawn = KindRows{}; // memory follows the kinds drawn
            continue;
        }
        // Another table, or this one emptied since: nothing read before holds.
        const int wanted = rows[static_cast<std::size_t>(kind)];
        if (otherState || drawn.revision != state.Revision(kind)) {
            drawn.revision = state.Revision(kind);
            drawn.times.Clear();
            for (std::size_t s = 0; s < fields_.size(); ++s) {
                if (KindOf(fields_[s]) != kind) continue;
                values_[s].clear();
                valueExtents_[s] = {};
            }
            change = Columns::New;
        }
        if (wanted < drawn.times.Count()) {
            drawn.times.Truncate(wanted);
            change = Columns::New;
        } else if (wanted > drawn.times.Count() && change == Columns::Unchanged) {
            change = Columns::Appended;
        }
        for (std::size_t s = 0; s < fields_.size(); ++s) {
            std::vector<double>& column = values_[s];
            if (KindOf(fields_[s]) != kind || column.size() <= static_cast<std::size_t>(wanted)) continue;
            column.resize(static_cast<std::size_t>(wanted));
            // Fewer rows: their extent is found again.
            valueExtents_[s] = {};
            WidenToFinite(valueExtents_[s], column.data(), column.size());
        }
        drawn.rows = wanted;
        drawn.times.AppendFrom(state.Table(kind), wanted);
        CollectValues(state.Table(kind).Records(), wanted, kind);
    }
    labelStep_ = LabelStepForRows(Rows());
    if (change != Columns::Unchanged) widestLabel_ = -1;
    PointSeriesAtColumns();
    return change;
}

void FieldChart::CollectValues(std::span<const TelemetryRecord> records, int rows, FrameKind kind) {
    // The kind's fields are read in one pass over its records, which are far
    // larger than a value: a second field costs little more than the first.
    // Columns of fields drawn before hold more rows than a field just added;
    // each length is read from once.
    std::vector<std::size_t> series;
    for (std::size_t s = 0; s < fields_.size(); ++s)
        if (KindOf(fields_[s]) == kind) series.push_back(s);
    const auto wanted = static_cast<std::size_t>(rows);
    while (!series.empty()) {
        // The series whose columns end where the first one's does.
        const std::size_t from = values_[series.front()].size();
        const auto rest = std::stable_partition(series.begin(), series.end(),
                                                [&](std::size_t s) { return values_[s].size() == from; });
        const std::vector<std::size_t> group(series.begin(), rest);
        series.erase(series.begin(), rest);
        std::vector<std::size_t> fields;
        std::vector<double*> outs;
        for (const std::size_t s : group) {
            ReserveWithRoom(values_[s], wanted);
            values_[s].resize(wanted);
            fields.push_back(static_cast<std::size_t>(fields_[s]));
            outs.push_back(values_[s].data());
        }
        // The records lie far apart: the reads ahead are asked for early, so
        // that they do not wait for memory one by one.
        constexpr std::size_t kAhead = 16;
        const auto [firstField, lastField] = std::minmax_element(fields.begin(), fields.end());
        for (std::size_t i = from; i < wanted; ++i) {
            if (i + kAhead < wanted) {
                __builtin_prefetch(&records[i + kAhead].values[*firstField]);
                __builtin_prefetch(&records[i + kAhead].values[*lastField]);
            }
            const auto& values = records[i].values;
            for (std::size_t f = 0; f < fields.size(); ++f) outs[f][i] = values[fields[f]];
        }
        for (const std::size_t s : group) WidenToFinite(valueExtents_[s], values_[s].data() + from, wanted - from);
    }
}

void FieldChart::BuildPlottables() {
    plot_->clearPlottables();
    OrderPoints();
    AssignValueAxes();
    for (std::size_t s = 0; s < fields_.size(); ++s) AddSeries(s);
}

bool FieldChart::AddRowsToPlottables(KindCounts firstRows) {
    // The columns hold the new rows already; on the time axis the points follow them.
    const int unreadableBefore = unreadableTimes_;
    for (const FrameKind kind : {FrameKind::Stm, FrameKind::Avr}) {
        if (!Uses(kind)) continue;
        KindRows& drawn = RowsOf(kind);
        const auto k = static_cast<std::size_t>(kind);
        if (!timeAxis_) continue;
        for (int row = firstRows[k]; row <= drawn.rows; ++row) {
            const ReceptionTime time = drawn.times.Time(row);
            if (!time.Readable()) {
                ++drawn.unreadableTimes;
                ++unreadableTimes_;
                continue;
            }
            if (!drawn.timeOrder.empty() && time.Millis() < drawn.times.Time(drawn.timeOrder.back()).Millis()) return false;
            drawn.timeOrder.push_back(row);
        }
        drawn.inRowOrder = drawn.inRowOrder && drawn.timeOrder.size() == static_cast<std::size_t>(drawn.rows);
    }
    if (timeAxis_) UpdateTimeBounds();
    // The plottables read the new points in place.
    PointSeriesAtColumns();
    for (std::size_t s = 0; s < fields_.size(); ++s) {
        QCPAbstractPlottable* plottable = plot_->plottable(static_cast<int>(s));
        if (auto* bars = qobject_cast<QCPBars*>(plottable); bars && timeAxis_)
            bars->setWidth(timeBarWidth_ / static_cast<double>(fields_.size()));
        if (auto* line = qobject_cast<SampledLine*>(plottable); line && timeAxis_) line->SetLongestJoin(SeriesRows(s).longestJoin);
        if (unreadableTimes_ != unreadableBefore) plottable->setName(SeriesName(s));
    }
    return true;
}

// The points as drawn: keyed by row number, or on the time axis in time order
// with the records without a readable time left out.
void FieldChart::OrderPoints() {
    unreadableTimes_ = 0;
    for (KindRows& drawn : kindRows_) {
        drawn.unreadableTimes = 0;
        if (!timeAxis_) {
            drawn.timeOrder = {}; // memory follows the axis in use
            continue;
        }
        std::vector<int>& order = drawn.timeOrder;
        order.clear();
        ReserveWithRoom(order, static_cast<std::size_t>(drawn.rows));
        bool ordered = true;
        std::int64_t last = std::numeric_limits<std::int64_t>::min();
        for (int row = 1; row <= drawn.rows; ++row) {
            const ReceptionTime time = drawn.times.Time(row);
            if (!time.Readable()) continue;
            ordered = ordered && time.Millis() >= last;
            last = time.Millis();
            order.push_back(row);
        }
        drawn.unreadableTimes = drawn.rows - static_cast<int>(order.size());
        drawn.inRowOrder = ordered && drawn.unreadableTimes == 0;
        unreadableTimes_ += drawn.unreadableTimes;
        // Logs are mostly in time order already: no sort then. Otherwise the
        // times sort beside their rows, so that rows of one time stay in row order.
        if (!ordered) {
            std::vector<std::pair<std::int64_t, int>> timed;
            timed.reserve(order.size());
            for (const int row : order) timed.emplace_back(drawn.times.Time(row).Millis(), row);
            std::sort(timed.begin(), timed.end());
            for (std::size_t i = 0; i < timed.size(); ++i) order[i] = timed[i].second;
        }
    }
    if (timeAxis_) UpdateTimeBounds();
    else ShowTimeTicks();
    PointSeriesAtColumns();
}

void FieldChart::PointSeriesAtColumns() {
    for (std::size_t s = 0; s < seriesPoints_.size(); ++s) {
        if (s >= fields_.size() || s >= values_.size()) {
            seriesPoints_[s] = {};
            continue;
        }
        const KindRows& drawn = SeriesRows(s);
        // Rows in time order already are read without their order.
        const int* order = timeAxis_ && !drawn.inRowOrder ? drawn.timeOrder.data() : nullptr;
        seriesPoints_[s] = {values_[s].data(), order, timeAxis_ ? &drawn.times : nullptr, PointCount(s)};
    }
}

void FieldChart::UpdateTimeBounds() {
    ShowTimeTicks();
    bool any = false;
    std::size_t points = 0;
    for (const KindRows& drawn : kindRows_) {
        if (drawn.timeOrder.empty()) continue;
        const double first = drawn.times.Seconds(drawn.timeOrder.front());
        const double last = drawn.times.Seconds(drawn.timeOrder.back());
        firstTime_ = any ? std::min(firstTime_, first) : first;
        lastTime_ = any ? std::max(lastTime_, last) : last;
        points += drawn.timeOrder.size();
        any = true;
    }
    if (!any) {
        firstTime_ = 0.0;
        lastTime_ = 1.0;
    }
    // Bars as wide as the mean gap between records allows, at least most of a second.
    timeBarWidth_ = kBarWidth;
    if (points > 1) timeBarWidth_ = kBarWidth * std::max(1.0, (lastTime_ - firstTime_) / static_cast<double>(points - 1));
    // Each kind keeps its own rhythm.
    for (KindRows& drawn : kindRows_) drawn.longestJoin = LongestJoin(UsualSpacing(drawn));
}

double FieldChart::UsualSpacing(const KindRows& drawn) const {
    // The median of the spaces between neighbouring records, from a few
    // thousand of them spread over all: the passes' own rhythm, which the
    // few long silences between passes do not move.
    const std::vector<int>& order = drawn.timeOrder;
    const std::size_t spaces = order.size() < 2 ? 0 : order.size() - 1;
    if (spaces == 0) return 0.0;
    const std::size_t step = spaces / kSpacingSamples + 1;
    std::vector<double> sample;
    sample.reserve(spaces / step + 1);
    for (std::size_t i = 0; i < spaces; i += step)
        sample.push_back(drawn.times.Seconds(order[i + 1]) - drawn.times.Seconds(order[i]));
    const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    return *middle;
}

std::size_t FieldChart::PointCount(std::size_t s) const {
    const KindRows& drawn = SeriesRows(s);
    return timeAxis_ ? drawn.timeOrder.size() : static_cast<std::size_t>(drawn.rows);
}

std::optional<std::pair<double, double>> FieldChart::VisibleTimeRange() const {
    const bool anyTime = std::any_of(kindRows_.begin(), kindRows_.end(), [](const KindRows& kind) { return !kind.timeOrder.empty(); });
    if (!timeAxis_ || fields_.empty() || !anyTime) return std::nullopt;
    const QCPRange range = plot_->xAxis->range();
    return std::pair{range.lower, range.upper};
}

// Series `s` in the current style, named by its field's caption.
void FieldChart::AddSeries(std::size_t s) {
    const QColor color = kChartSeriesColors[s % kChartSeriesColors.size()];
    if (barStyle_) {
        AddBarSeries(s, color);
        if (fields_.size() > 1) {
            // Several series' bars stand side by side in their row. The group
            // outlives its bars, so one is kept rather than a new one per drawing.
            if (!barsGroup_) {
                barsGroup_ = new QCPBarsGroup(plot_);
                barsGroup_->setSpacing(0);
            }
            const int shares = static_cast<int>(fields_.size());
            auto* bars = static_cast<ColumnBars*>(plot_->plottable(plot_->plottableCount() - 1));
            bars->setWidth(bars->width() / shares);
            bars->setBarsGroup(barsGroup_);
            bars->ShareColumns(static_cast<int>(s), shares); // at many rows too, none covers another
        }
    } else {
        AddLineSeries(s, color);
    }
    plot_->plottable(plot_->plottableCount() - 1)->setName(SeriesName(s));
}

QString FieldChart::SeriesName(std::size_t s) const {
    QString name = Latin1(kFields[static_cast<std::size_t>(fields_[s])].caption);
    if (fieldSet_) {
        // Chosen fields name their unit, and which axis they are read on when there are two.
        const QString unit = UnitOf(fields_[s]);
        const bool right = s < onRightAxis_.size() && onRightAxis_[s];
        if (right) name += unit.isEmpty() ? tr(" (right axis)") : tr(" (%1, right axis)").arg(unit);
        else if (!unit.isEmpty()) name += " (" + unit + ")";
    }
    // On a chart of both frame kinds each kind counts its own records.
    const int unreadable = fieldSet_ ? SeriesRows(s).unreadableTimes : unreadableTimes_;
    if (timeAxis_ && unreadable > 0)
        name += unreadable == 1 ? tr(" (1 record without a readable time left out)")
                                : tr(" (%1 records without a readable time left out)").arg(unreadable);
    return name;
}

void FieldChart::AssignValueAxes() {
    // The first field's unit reads on the left; any other on the right. Two
    // units are the rule; a third and more share the right axis, which names
    // them all, as their legend entries do.
    onRightAxis_.assign(fields_.size(), false);
    const QString firstUnit = UnitOf(fields_.front());
    QStringList rightUnits;
    for (std::size_t s = 1; fieldSet_ && s < fields_.size(); ++s) {
        const QString unit = UnitOf(fields_[s]);
        if (unit == firstUnit) continue;
        onRightAxis_[s] = true;
        const QString shown = unit.isEmpty() ? tr("no unit") : unit;
        if (!rightUnits.contains(shown)) rightUnits.append(shown);
    }
    const bool twoAxes = !rightUnits.isEmpty();
    rightAxisLabel_ = rightUnits.join(", ");
    leftAxisLabel_ = twoAxes ? (firstUnit.isEmpty() ? tr("no unit") : firstUnit) : QString();
    plot_->yAxis->setLabel(leftAxisLabel_);
    plot_->yAxis2->setLabel(rightAxisLabel_);
    plot_->yAxis2->setVisible(twoAxes);
}

QCPAxis* FieldChart::ValueAxisOf(std::size_t s) const {
    return s < onRightAxis_.size() && onRightAxis_[s] ? plot_->yAxis2 : plot_->yAxis;
}

void FieldChart::AddBarSeries(std::size_t s, QColor color) {
    auto* bars = new ColumnBars(plot_->xAxis, ValueAxisOf(s));
    bars->setWidth(timeAxis_ ? timeBarWidth_ : kBarWidth);
    // Close to the fill: with a thousand bars of less than a pixel the outline is most of what shows.
    bars->setPen(QPen(color.darker(115), kBarPenWidth));
    bars->setBrush(color);
    bars->SetPoints(&seriesPoints_[s]);
}

void FieldChart::AddLineSeries(std::size_t s, QColor color) {
    auto* graph = new SampledLine(plot_->xAxis, ValueAxisOf(s));
    graph->setPen(QPen(color, kLinePenWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    graph->setBrush(Qt::NoBrush);
    graph->setLineStyle(QCPGraph::lsLine);
    // A dot as wide as the line keeps a value between two gaps (or a single row) visible.
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, color, color, kLinePenWidth));
    graph->SetPoints(&seriesPoints_[s]);
    if (timeAxis_) graph->SetLongestJoin(SeriesRows(s).longestJoin);
}

void FieldChart::UpdateLegendWrap() {
    // The entries fill rows from the left; a row takes as many as fit, so
    // that eight fields with their units stay readable rather than run off
    // the plot's side.
    const int count = plot_->legend->itemCount();
    if (count < 2) return;
    int widest = 0;
    for (int i = 0; i < count; ++i)
        if (QCPAbstractLegendItem* item = plot_->legend->item(i)) widest = std::max(widest, item->minimumOuterSizeHint().width());
    const QMargins margins = plot_->legend->margins();
    const int room = std::max(1, plot_->width() - margins.left() - margins.right());
    const int columns = std::clamp(room / std::max(1, widest + kLegendColumnGap), 1, count);
    if (plot_->legend->wrap() != columns) {
        plot_->legend->setWrap(columns);
        plot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
    }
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
    const bool includeZero = barStyle_ && std::any_of(kindRows_.begin(), kindRows_.end(),
                                                      [](const KindRows& kind) { return kind.rows > 0; });
    if (!plot_->yAxis2->visible()) {
        const auto [lower, upper] = ValueAxisRange(valueExtents_, includeZero, limitValues_);
        valueTicker_->SetRange(lower, upper);
        plot_->yAxis->setRange(lower, upper);
        return;
    }
    // The limit lines stand on the left axis.
    std::vector<ValueSpan> left;
    std::vector<ValueSpan> right;
    for (std::size_t s = 0; s < values_.size(); ++s) (ValueAxisOf(s) == plot_->yAxis2 ? right : left).push_back(valueExtents_[s]);
    const auto [lower, upper] = ValueAxisRange(left, includeZero, limitValues_);
    valueTicker_->SetRange(lower, upper);
    plot_->yAxis->setRange(lower, upper);
    const auto [rightLower, rightUpper] = ValueAxisRange(right, includeZero);
    rightTicker_->SetRange(rightLower, rightUpper);
    plot_->yAxis2->setRange(rightLower, rightUpper);
}

std::pair<double, double> FieldChart::FullKeyRange() const {
    if (timeAxis_) return TimeBounds();
    if (Rows() == 0) return {0.0, 1.0};
    return {0.5, Rows() + 0.5};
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
    const double last = timeAxis_ ? timeLast : Rows() == 0 ? 1.0 : Rows() + 0.5;
    const double minimumSize = std::min(4.0, last - first);
    QCPRange bounded = range;
    if (bounded.size() > last - first) bounded = QCPRange(first, last);
    if (bounded.size() < minimumSize) bounded = QCPRange(bounded.center() - minimumSize / 2, bounded.center() + minimumSize / 2);
    if (bounded.lower < first) bounded = QCPRange(first, first + bounded.size());
    if (bounded.upper > last) bounded = QCPRange(last - bounded.size(), last);
    if (Rows() == 0 && !timeAxis_) bounded = QCPRange(0.0, 1.0);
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
    if (Rows() == 0) {
        viewStep_ = 1;
        return;
    }
    const QCPRange range = plot_->xAxis->range();
    const int firstRow = std::max(1, static_cast<int>(std::ceil(range.lower)));
    const int lastRow = std::min(Rows(), static_cast<int>(std::floor(range.upper)));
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

QString FieldChart::RowLabel(int row) const { return Latin1(Primary().times.Label(row)); }

int FieldChart::WidestLabel() const {
    if (widestLabel_ >= 0) return widestLabel_;
    // Times of day repeat from day to day: each distinct label is measured once.
    const QFontMetrics metrics(baseLabelFont_);
    widestLabel_ = 0;
    for (const std::string& label : Primary().times.DistinctLabels())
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
    const auto s = static_cast<std::size_t>(series);
    const KindRows& drawn = SeriesRows(s);
    const double key = plottable->interface1D()->dataMainKey(dataIndex);
    int row = static_cast<int>(std::lround(key));
    if (timeAxis_) {
        // The point's record by binary search over the sorted times: no scan of the rows.
        const auto found = std::lower_bound(drawn.timeOrder.begin(), drawn.timeOrder.end(), key,
                                            [&drawn](int r, double k) { return drawn.times.Seconds(r) < k; });
        if (found == drawn.timeOrder.end() || drawn.times.Seconds(*found) != key) return {};
        row = *found;
    }
    if (row < 1 || row > drawn.rows) return {};

    const double value = values_[s][static_cast<std::size_t>(row - 1)];
    const QString separator = QLocale().decimalPoint();
    const std::string valueText = GeneralText(value, separator.isEmpty() ? '.' : separator.at(0).toLatin1());
    // The whole reception time, date and time, on either axis: the row labels
    // give the time of day only. A text that is no time gives its label.
    const std::string text = drawn.times.Text(row);
    const QString when = text.empty() ? Latin1(drawn.times.Label(row)) : Latin1(text);
    const FieldSpec& field = kFields[static_cast<std::size_t>(fields_[s])];
    QString shown = Latin1(valueText);
    if (!field.unit.empty()) shown += ' ' + Latin1(field.unit);
    // Both kinds number their records from 1: a chart of both says whose record it is.
    const QString record = Uses(FrameKind::Stm) && Uses(FrameKind::Avr)
                               ? (field.source == FrameKind::Stm ? tr("STM32 record %1") : tr("AVR record %1")).arg(row)
                               : tr("Record %1").arg(row);
    return tr("%1\n%2\n%3: %4").arg(record, when, Latin1(field.caption), shown);
}

std::vector<std::string> FieldChart::ChartFieldKeys() const {
    std::vector<std::string> keys;
    for (const int field : fields_) keys.emplace_back(kFields[static_cast<std::size_t>(field)].key);
    return keys;
}

bool FieldChart::HasRightAxis() const { return plot_->yAxis2->visible(); }

QString FieldChart::RightAxisLabel() const { return plot_->yAxis2->visible() ? rightAxisLabel_ : QString(); }

QString FieldChart::LeftAxisLabel() const { return leftAxisLabel_; }

bool FieldChart::SeriesOnRightAxis(int series) const {
    return series >= 0 && static_cast<std::size_t>(series) < onRightAxis_.size() && onRightAxis_[static_cast<std::size_t>(series)];
}

int FieldChart::SeriesCount() const { return plot_->plottableCount(); }

int FieldChart::RowCount() const { return Rows(); }

QStringList FieldChart::RowLabels() const {
    QStringList labels;
    labels.reserve(Rows());
    for (int row = 1; row <= Rows(); ++row) labels.append(RowLabel(row));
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
