/*
 * Plots one dot per record of two fields from one frame kind's table and explains the dot under
 * the pointer. PlotFields checks the fields and reloads XyPoints and the record times only when
 * the source changed. It then sets labels and title, and ResetView fits both axes and their
 * tickers. Tool tips reach PointToolTip through an event filter on the plot, via QCustomPlot's
 * plottableAt. XyPlotWindow wraps the plot in its own top-level window.
 */
#include "xy_plot.h"

#include <QHelpEvent>
#include <QLocale>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>
#include <qcustomplot.h>

#include "chart_view_rules.h"
#include "core/field_table.h"
#include "core/value_text.h"
#include "field_chart.h"
#include "ui/qt_text.h"
#include "value_axis_labels.h"
#include "xy_points.h"

namespace zelvora {

namespace {

constexpr double kDotRadius = 2.0; // pixels at 100 %: a dot reads on its own and many still show their spread

bool IsField(int index) { return index >= 0 && index < kFieldCount; }

const FieldSpec& Field(int index) { return kFields[static_cast<std::size_t>(index)]; }

QString CaptionWithUnit(int index) {
    const FieldSpec& field = Field(index);
    return field.unit.empty() ? Latin1(field.caption) : Latin1(field.caption) + " (" + Latin1(field.unit) + ")";
}

QString ValueWithUnit(double value, int index) {
    const QString separator = QLocale().decimalPoint();
    // The first character of the current locale's decimal point, or '.' when it has none.
    QString text = Latin1(GeneralText(value, separator.isEmpty() ? '.' : separator.at(0).toLatin1()));
    if (!Field(index).unit.empty()) text += ' ' + Latin1(Field(index).unit);
    return text;
}

} // namespace

XyPlot::XyPlot(QWidget* parent) : QWidget(parent), plot_(new QCustomPlot(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    plot_->setObjectName(kXyPlotName);
    layout->addWidget(plot_);

    // The new top row holds the title above the axis rect.
    plot_->plotLayout()->insertRow(0);
    title_ = new QCPTextElement(plot_, QString());
    plot_->plotLayout()->addElement(0, 0, title_);
    xTicker_ = QSharedPointer<ValueAxisTicker>::create();
    yTicker_ = QSharedPointer<ValueAxisTicker>::create();
    plot_->xAxis->setTicker(xTicker_);
    plot_->yAxis->setTicker(yTicker_);

    // Constructing the plottable registers it with the plot, which owns it.
    points_ = new XyPoints(plot_->xAxis, plot_->yAxis);
    points_->SetDotColor(kChartSeriesColors[0]);
    points_->SetDotRadius(kDotRadius);

    // Both axes move and zoom: the points spread over the plane.
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // A double click fits the view to all points again after dragging or zooming.
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) {
        ResetView();
        plot_->replot();
    });
    plot_->installEventFilter(this);
    ResetView();
}

XyPlot::~XyPlot() = default;

bool XyPlot::PlotFields(const TelemetryState& state, int xField, int yField) {
    // Returns false and changes nothing when the fields are out of range or come from different
    // frame kinds.
    if (!IsField(xField) || !IsField(yField) || Field(xField).source != Field(yField).source) return false;
    xField_ = xField;
    yField_ = yField;
    const FrameKind kind = Field(xField).source;
    const RecordTable& table = state.Table(kind);
    const std::span<const TelemetryRecord> records = table.Records();
    // The same fields of the same records as the points held: the view goes back to all of them.
    const Source source{&state, table.Revision(), records.size(), xField, yField};
    // Same state object, table revision, record count and fields mean the held points are current:
    // only the view is reset.
    if (source == source_) {
        ResetView();
        plot_->replot();
        return true;
    }
    source_ = source;
    points_->SetRecords(records, static_cast<std::size_t>(xField), static_cast<std::size_t>(yField));
    times_.Clear();
    // The times are rebuilt from the whole table, for the tool tips' record times.
    times_.AppendFrom(table, table.Count());

    plot_->xAxis->setLabel(CaptionWithUnit(xField));
    plot_->yAxis->setLabel(CaptionWithUnit(yField));
    const QString frame = kind == FrameKind::Stm ? tr("STM32") : tr("AVR");
    QString title = tr("%1 %2 records").arg(QLocale().toString(static_cast<qlonglong>(records.size())), frame);
    const int leftOut = points_->LeftOut();
    // Singular and plural are separate texts, so one left-out record reads "1 without a finite
    // value left out".
    if (leftOut > 0) title += leftOut == 1 ? tr(", 1 without a finite value left out") : tr(", %1 without a finite value left out").arg(leftOut);
    title_->setText(title);
    ResetView();
    plot_->replot();
    return true;
}

void XyPlot::ResetView() {
    // Each axis over its own finite values, with a margin; no zero forced in.
    const auto [xLower, xUpper] = ValueAxisRange(std::vector<ValueSpan>{points_->XExtent()}, false);
    const auto [yLower, yUpper] = ValueAxisRange(std::vector<ValueSpan>{points_->YExtent()}, false);
    // The tickers get the same range as the axes, so every label uses one form.
    xTicker_->SetRange(xLower, xUpper);
    yTicker_->SetRange(yLower, yUpper);
    plot_->xAxis->setRange(xLower, xUpper);
    plot_->yAxis->setRange(yLower, yUpper);
}

std::vector<XyPoint> XyPlot::Points() const {
    std::vector<XyPoint> points;
    points.reserve(points_->RecordCount() - static_cast<std::size_t>(points_->LeftOut()));
    for (std::size_t record = 0; record < points_->RecordCount(); ++record) {
        const XyValues values = points_->ValuesOf(record);
        // Record numbers are 1-based; records with either value not finite are skipped.
        if (std::isfinite(values.x) && std::isfinite(values.y)) points.push_back({static_cast<int>(record + 1), values.x, values.y});
    }
    return points;
}

int XyPlot::LeftOut() const { return points_->LeftOut(); }

QString XyPlot::XAxisLabel() const { return plot_->xAxis->label(); }

QString XyPlot::YAxisLabel() const { return plot_->yAxis->label(); }

QString XyPlot::Title() const { return title_->text(); }

QPoint XyPlot::PointPosition(const XyPoint& point) const {
    const QPointF pixel(plot_->xAxis->coordToPixel(point.x), plot_->yAxis->coordToPixel(point.y));
    // The pixel is in the plot's coordinates and is mapped into this widget's.
    return plot_->mapTo(this, pixel.toPoint());
}

bool XyPlot::eventFilter(QObject* watched, QEvent* event) {
    // Only tool tip events of the plot are handled here; all others go on.
    if (watched != plot_ || event->type() != QEvent::ToolTip) return QWidget::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = PointToolTip(plot_->mapTo(this, help->pos()));
    if (text.isEmpty()) {
        QToolTip::hideText();
        // Consumed even when no point is hit, so no stale tip stays up.
        return true;
    }
    const int reach = static_cast<int>(plot_->selectionTolerance());
    // The tip hides once the pointer leaves the square of selection tolerance around where it
    // appeared.
    QToolTip::showText(help->globalPos(), text, plot_, QRect(help->pos() - QPoint(reach, reach), QSize(2 * reach, 2 * reach)));
    return true;
}

QString XyPlot::PointToolTip(QPoint position) const {
    // A negative field index stops here, before Field() would read kFields with it.
    if (xField_ < 0) return {};
    int dataIndex = -1;
    if (plot_->plottableAt(plot_->mapFrom(this, position), false, &dataIndex) != points_ || dataIndex < 0) return {};
    // The hit's sort key is taken as the 1-based record number and checked against the record
    // times held.
    const int record = static_cast<int>(points_->interface1D()->dataSortKey(dataIndex));
    if (record < 1 || record > times_.Count()) return {};
    const std::string text = times_.Text(record);
    // Without a time text the record's label stands in.
    const QString when = text.empty() ? Latin1(times_.Label(record)) : Latin1(text);
    const XyValues values = points_->ValuesOf(static_cast<std::size_t>(record - 1));
    return tr("Record %1\n%2\n%3: %4\n%5: %6")
        .arg(record)
        .arg(when, Latin1(Field(xField_).caption), ValueWithUnit(values.x, xField_), Latin1(Field(yField_).caption),
             ValueWithUnit(values.y, yField_));
}

XyPlotWindow::XyPlotWindow(QWidget* parent) : QWidget(parent, Qt::Window), plot_(new XyPlot(this)) {
    setObjectName("XyPlotWindow");
    // The main window's end ends the program, this one open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(plot_);
    resize(560, 460);
    setWindowTitle(tr("Plot X-Y"));
}

bool XyPlotWindow::PlotFields(const TelemetryState& state, int xField, int yField) {
    if (!plot_->PlotFields(state, xField, yField)) return false;
    // The title names Y first: "Plot X-Y: <Y caption> against <X caption>".
    setWindowTitle(tr("Plot X-Y: %1 against %2").arg(Latin1(Field(yField).caption), Latin1(Field(xField).caption)));
    return true;
}

} // namespace zelvora
