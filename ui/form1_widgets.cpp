/*
 * Builds the main window's controls at their design geometry and returns them in one Form1Widgets
 * value. BuildForm1Widgets sets the window's name, caption, font and palette, adds the menu bar,
 * then creates a client area with a scroll area on it. The tabs, the record line and the chart
 * frame go on the scrolled part; the bottom line and the hidden controls go straight on the client
 * area, outside the scroll. Each builder writes its own fields of the same Form1Widgets, and each
 * control also gets an object name.
 */
#include "form1_widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "chart/field_chart.h"
#include "frame_style.h"
#include "tab_control.h"
#include "twips.h"
#include "window_colors.h"
#include "window_fonts.h"

namespace zelvora {
namespace {

// Sets the object name and geometry together and returns the widget with its own type, so callers
// can keep calling that type's setters on the result.
template <typename Widget>
Widget* Place(Widget* widget, const char* name, QRect geometry) {
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// An empty shortcut leaves the action without a key; with one, the WindowShortcut context makes
// the key work anywhere in this window, not only while the menu is open.
QAction* AddAction(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {}) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    return action;
}

// Edits one role on a copy of the widget's palette and sets the copy back, so the other roles stay
// as they were.
void SetColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// A locked text box without border, in the window colour.
QLineEdit* StatusBox(QWidget* parent, const char* name, QRect geometry, const QColor& textColor) {
    auto* box = Place(new QLineEdit(parent), name, geometry);
    box->setReadOnly(true);
    box->setFrame(false);
    // ClickFocus keeps Tab from stopping here, while a click can still select the text to copy it.
    box->setFocusPolicy(Qt::ClickFocus);
    SetColor(box, QPalette::Base, kWindowColor);
    SetColor(box, QPalette::Text, textColor);
    return box;
}

// Every command has a mnemonic (Alt+letter on the menu bar, the letter in an
// open menu); the captions' words stay as they were.
void BuildMenus(QMainWindow* window, Form1Widgets& w) {
    QMenuBar* bar = window->menuBar();
    bar->setObjectName("menuBar");
    QMenu* file = bar->addMenu("&File");
    file->setObjectName("MnuFile");
    w.MenuFileOpen = AddAction(file, "MenuFileOpen", "&Open Kissfile");
    w.MnuOpenServerlog = AddAction(file, "MnuOpenServerlog", "Open &SatNOGS CSV");
    w.MnuConnectKissTcp = AddAction(file, "MnuConnectKissTcp", "&Connect KISS TCP...");
    w.MnuOpenArchive = AddAction(file, "MnuOpenArchive", "Open &Archive...");
    w.MnuCloseArchive = AddAction(file, "MnuCloseArchive", "Close Arc&hive");
    w.MnuFetchSatnogsDb = AddAction(file, "MnuFetchSatnogsDb", "Fetch from SatNOGS &DB...");
    w.MnuLoadLimits = AddAction(file, "MnuLoadLimits", "Load &Limits...");
    w.MnuClearLimits = AddAction(file, "MnuClearLimits", "Cl&ear Limits");
    w.MenuFileExit = AddAction(file, "MenuFileExit", "E&xit");
    // The object name MnuSettings differs from the caption "TLM File"; a lookup by name must use
    // MnuSettings.
    QMenu* settings = bar->addMenu("&TLM File");
    settings->setObjectName("MnuSettings");
    w.WriteCSVFile = AddAction(settings, "WriteCSVFile", "Write &CSV File");
    w.WriteTLMFile = AddAction(settings, "WriteTLMFile", "Write &TLM File");
    w.WriteAVRCSVFile = AddAction(settings, "WriteAVRCSVFile", "Write &AVR CSV File");
    settings->addSeparator();
    w.ExportFields = AddAction(settings, "ExportFields", "Export &Fields...");
    w.ExportInflux = AddAction(settings, "ExportInflux", "Export to &InfluxDB...");
    QMenu* record = bar->addMenu("&Record");
    record->setObjectName("MnuRecord");
    // PageUp and PageDown step one record; Ctrl+Home and Ctrl+End jump to the ends, all while the
    // window is active.
    w.MnuRecordPrevious = AddAction(record, "MnuRecordPrevious", "&Previous", QKeySequence(Qt::Key_PageUp));
    w.MnuRecordNext = AddAction(record, "MnuRecordNext", "&Next", QKeySequence(Qt::Key_PageDown));
    w.MnuRecordFirst = AddAction(record, "MnuRecordFirst", "&First", QKeySequence(Qt::CTRL | Qt::Key_Home));
    w.MnuRecordLast = AddAction(record, "MnuRecordLast", "&Last", QKeySequence(Qt::CTRL | Qt::Key_End));
    record->addSeparator();
    w.MnuRecordLimit = AddAction(record, "MnuRecordLimit", "&Record Limit (MAX_RECORDS)...");
    record->addSeparator();
    w.MnuPlotXy = AddAction(record, "MnuPlotXy", "Plot &X-Y...");
    // A command on the menu bar itself.
    w.MnuInfo = bar->addAction("&Info");
    w.MnuInfo->setObjectName("MnuInfo");
}

void BuildTabs(QWidget* parent, Form1Widgets& w) {
    w.SSTab1 = Place(new TabControl(parent), "SSTab1", TwipsRect(120, 120, 10335, 5175));
    w.telemetryPage = new QWidget;
    w.telemetryPage->setObjectName("telemetryPage");
    // Only a local pointer: Form1Widgets keeps no field for the camera page, which the tab control
    // holds after addTab.
    auto* cameraPage = new QWidget;
    cameraPage->setObjectName("cameraPage");
    w.hexdumpPage = new QWidget;
    w.hexdumpPage->setObjectName("hexdumpPage");
    w.SSTab1->addTab(w.telemetryPage, "HK Telemetry");
    w.SSTab1->addTab(cameraPage, "Camera");
    w.SSTab1->addTab(w.hexdumpPage, "Hexdump");
    w.limitsPage = new QWidget;
    w.limitsPage->setObjectName("limitsPage");
    w.SSTab1->addTab(w.limitsPage, "Limits");
    // The four pages keep this order, so index 0 is the HK Telemetry page.
    w.SSTab1->setCurrentIndex(0);
    // Read once here; a later change of the tab control does not update the stored origin.
    w.pageOrigin = w.SSTab1->PageOrigin();
}

void BuildRecordLine(QWidget* parent, Form1Widgets& w) {
    // Label1 and Label6 start without text; Label5 is the only label here with a fixed caption.
    w.Label1 = Place(new QLabel(parent), "Label1", TwipsRect(240, 5400, 1215, 255));
    w.Label1->setFont(SansFont(8.25, true));
    SetColor(w.Label1, QPalette::WindowText, kBeaconTextColor);
    w.Label5 = Place(new QLabel("RX Time:", parent), "Label5", TwipsRect(6840, 5400, 735, 255));
    w.Label6 = Place(new QLabel(parent), "Label6", TwipsRect(7680, 5400, 2775, 255));
    w.Label6->setFont(SansFont(8.25, true));
}

void BuildChartFrame(QWidget* parent, Form1Widgets& w) {
    w.Frame1 = Place(new QGroupBox(parent), "Frame1", TwipsRect(120, 5640, 10335, 4455));
    w.Frame1->setFont(SansFont(9.75, true));
    StyleFrame(w.Frame1, Qt::black);
    w.MSChart2 = Place(new FieldChart(w.Frame1), "MSChart2", TwipsRect(120, 240, 10095, 4095));
    w.MSChart2->setToolTip("graphical value");
    w.MSChart2->setFont(SansFont());
    // Starts checked.
    w.Check1 = Place(new QCheckBox("B", w.Frame1), "Check1", TwipsRect(9840, 4080, 375, 255));
    w.Check1->setFont(SansFont());
    w.Check1->setChecked(true);
    w.Check1->setStyleSheet("QCheckBox { spacing: 2px; }"); // the caption fits the narrow box
    w.Check1->raise(); // it stands on the chart's corner
    // Beside the style switch: the time axis, off (record numbers) by default.
    w.CheckTimeAxis = Place(new QCheckBox("T", w.Frame1), "CheckTimeAxis", TwipsRect(9420, 4080, 375, 255));
    w.CheckTimeAxis->setFont(SansFont());
    w.CheckTimeAxis->setStyleSheet("QCheckBox { spacing: 2px; }");
    w.CheckTimeAxis->setToolTip("time axis: reception times instead of record numbers");
    w.CheckTimeAxis->raise();
}

void BuildBottomLine(QWidget* central, Form1Widgets& w) {
    w.Command1 = Place(new QPushButton("S", central), "Command1", TwipsRect(120, 10200, 495, 315));
    w.Text4 = StatusBox(central, "Text4", TwipsRect(720, 10200, 7095, 285), kStatusTextColor);
    // The text colour is the client area's active ButtonText, read once when the box is built.
    w.Text2 = StatusBox(central, "Text2", TwipsRect(8040, 10200, 975, 285),
                        central->palette().color(QPalette::Active, QPalette::ButtonText));
    w.Text2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    w.HScroll1 = Place(new QScrollBar(Qt::Horizontal, central), "HScroll1", TwipsRect(9120, 10200, 1335, 375));
    // With range 1 to 1, value 1 and steps of 1 the bar has one position and nothing to scroll
    // until its range is widened.
    w.HScroll1->setRange(1, 1);
    w.HScroll1->setValue(1);
    w.HScroll1->setSingleStep(1);
    w.HScroll1->setPageStep(1);
    // Change comes on release of the thumb, not while it is dragged.
    w.HScroll1->setTracking(false);
    // Reached with Tab; its arrow keys step through the records.
    w.HScroll1->setFocusPolicy(Qt::StrongFocus);
}

// Controls beyond the right edge of the client area, never seen.
void BuildHiddenControls(QWidget* central, Form1Widgets& w) {
    w.Picture2 = Place(new QWidget(central), "Picture2", TwipsRect(11760, 2520, 1095, 615));
    // Hidden as well as placed out of sight, so they stay unseen even if the client area grows
    // past x = 11760.
    w.Picture2->hide();
    w.List3 = Place(new QListWidget(central), "List3", TwipsRect(11760, 360, 2655, 2010));
    w.List3->hide();
}

} // namespace

Form1Widgets BuildForm1Widgets(QMainWindow* window) {
    Form1Widgets w;
    window->setObjectName("Form1");
    window->setWindowTitle(kForm1Caption);
    window->setFont(SansFont());
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, kWindowColor);
    // Button gets the window colour too, so buttons match the background.
    palette.setColor(QPalette::Button, kWindowColor);
    window->setPalette(palette);

    BuildMenus(window, w);
    w.central = new QWidget(window);
    w.central->setObjectName("clientArea");
    // The design size applies only until the main window sizes its central widget.
    w.central->resize(kClientDesignSize);
    // Without auto fill the client area would not paint the palette's window colour behind its
    // controls.
    w.central->setAutoFillBackground(true);
    window->setCentralWidget(w.central);
    // Until the layout says how far the chart may shrink, the scroll area
    // keeps its part at the design size.
    w.scrolledPart = new QWidget;
    w.scrolledPart->setObjectName("scrolledPart");
    // The minimum size is what makes scroll bars appear: a viewport smaller than the design size
    // cannot shrink the part below it.
    w.scrolledPart->setMinimumSize(kScrolledDesignSize);
    w.scrolledPart->resize(kScrolledDesignSize);
    // Placed in pixels from kScrolledDesignSize rather than through TwipsRect.
    w.clientScroll = Place(new QScrollArea(w.central), "clientScroll", QRect(QPoint(0, 0), kScrolledDesignSize));
    w.clientScroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so the scrolled part follows the viewport whenever that is at least its minimum
    // size.
    w.clientScroll->setWidgetResizable(true);
    w.clientScroll->setWidget(w.scrolledPart);
    // Tab goes from control to control; the area itself takes no focus.
    w.clientScroll->setFocusPolicy(Qt::NoFocus);

    // Order of parents matters: these three scroll with the part, while the bottom line and the
    // hidden controls, built on central, stay fixed.
    BuildTabs(w.scrolledPart, w);
    BuildRecordLine(w.scrolledPart, w);
    BuildChartFrame(w.scrolledPart, w);
    BuildBottomLine(w.central, w);
    BuildHiddenControls(w.central, w);
    return w;
}

} // namespace zelvora
