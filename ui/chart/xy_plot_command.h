// The command "Plot X-Y...": asks for two fields of one frame kind and plots
// them in the X-Y window, which it owns. The window shows the tables as they
// stand: when the records change while it is open, it is drawn again.
#pragma once

#include <QObject>
#include <QPointer>

#include "core/telemetry_state.h"
#include "xy_fields_dialog.h"
#include "xy_plot.h"

namespace zelvora {

class XyPlotCommand : public QObject {
    Q_OBJECT
public:
    // `window` is the main window: the dialog's parent, the X-Y window's owner.
    XyPlotCommand(const TelemetryState& state, QWidget* window);

    // Asks with the dialog (the last choice preselected, at first the two
    // RSSI fields); on OK plots the choice and shows the X-Y window in front.
    void Run();
    // Plots the two fields and shows the window; false when they do not fit together.
    bool Plot(int xField, int yField);
    // The tables changed (a file's end, a live record, new limits): an open
    // window is drawn again from them. Called only while no load writes them.
    void RecordsChanged();
    // The window once it has been opened; null before.
    XyPlotWindow* Window() const { return window_; }

private:
    const TelemetryState& state_;
    QWidget* mainWindow_;
    QPointer<XyPlotWindow> window_;
    int xField_ = kFirstXyXField;
    int yField_ = kFirstXyYField;
};

} // namespace zelvora
