// One field against another: a point per record of their frame kind at
// (value of the X field, value of the Y field), no line between them. The
// axes name each field's caption and unit; hovering a point names its
// record, its reception time and both values. The plot keeps its own copy
// of what it read, so it shows the same points until it is drawn again.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "core/telemetry_state.h"
#include "row_times.h"

class QCustomPlot;
class QCPTextElement;

namespace zelvora {

class ValueAxisTicker;
class XyPoints;

inline constexpr const char* kXyPlotName = "XyPlot";

// The point of record `record` (from 1) of the fields' kind.
struct XyPoint {
    int record = 0;
    double x = 0.0;
    double y = 0.0;
};

class XyPlot : public QWidget {
    Q_OBJECT
public:
    explicit XyPlot(QWidget* parent = nullptr);
    ~XyPlot() override;

    // Draws field yField against field xField over all records of their
    // kind; a record whose two values are not both finite gives no point
    // and is counted. False, and nothing drawn, for two fields of different
    // kinds or an index outside 0..44.
    bool PlotFields(const TelemetryState& state, int xField, int yField);

    int XField() const { return xField_; }
    int YField() const { return yField_; }
    // The points in record order.
    std::vector<XyPoint> Points() const;
    // Records left out for a value that is not finite.
    int LeftOut() const;
    QString XAxisLabel() const;
    QString YAxisLabel() const;
    QString Title() const;
    // "Record n", its reception time and both fields' captions, values and
    // units of the point under `position` (widget pixels); empty when there is none.
    QString PointToolTip(QPoint position) const;
    // Where the point of the record is drawn, in widget pixels.
    QPoint PointPosition(const XyPoint& point) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ResetView();

    QCustomPlot* plot_ = nullptr;
    QCPTextElement* title_ = nullptr;
    XyPoints* points_ = nullptr;
    QSharedPointer<ValueAxisTicker> xTicker_;
    QSharedPointer<ValueAxisTicker> yTicker_;
    int xField_ = -1;
    int yField_ = -1;
    RowTimes times_;
    // What the points were read from. A table changes only by records added
    // or by being emptied (a new revision), so the same count and revision
    // are the same records.
    struct Source {
        const TelemetryState* state = nullptr;
        std::uint64_t revision = 0;
        std::size_t records = 0;
        int xField = -1;
        int yField = -1;
        bool operator==(const Source&) const = default;
    };
    Source source_;
};

// The X-Y plot in a window of its own beside the main window: the time chart
// stays as it is, and the two can be compared side by side.
class XyPlotWindow : public QWidget {
    Q_OBJECT
public:
    explicit XyPlotWindow(QWidget* parent = nullptr);
    XyPlot& Plot() { return *plot_; }
    // Draws the fields and names them in the window's title.
    bool PlotFields(const TelemetryState& state, int xField, int yField);

private:
    XyPlot* plot_;
};

} // namespace zelvora
