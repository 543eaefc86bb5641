/*
 * Runs the X-Y plot command: the dialog's choice goes to Plot, which creates the window on first
 * use, draws it and keeps the fields that RecordsChanged redraws later.
 */
#include "xy_plot_command.h"

#include <QWidget>

#include "xy_plot.h"

namespace zelvora {

XyPlotCommand::XyPlotCommand(const TelemetryState& state, QWidget* window)
    : QObject(window), state_(state), mainWindow_(window) {}

void XyPlotCommand::Run() {
    XyFieldsDialog dialog(xField_, yField_, mainWindow_);
    if (dialog.exec() != QDialog::Accepted) return;
    Plot(dialog.XField(), dialog.YField());
}

bool XyPlotCommand::Plot(int xField, int yField) {
    if (!window_) window_ = new XyPlotWindow(mainWindow_);
    // The fields are kept only after a successful draw, so a rejected pair is neither preselected
    // next time nor redrawn.
    if (!window_->PlotFields(state_, xField, yField)) return false;
    xField_ = xField;
    yField_ = yField;
    window_->show();
    window_->raise();
    window_->activateWindow();
    return true;
}

void XyPlotCommand::RecordsChanged() {
    // A hidden window is not redrawn.
    if (window_ && window_->isVisible()) window_->PlotFields(state_, xField_, yField_);
}

} // namespace zelvora
