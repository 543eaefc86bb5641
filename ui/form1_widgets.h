// The controls of the main window with their places, fonts, colours and
// start settings; the behaviour is wired up by Form1.
#pragma once

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QWidget;

#include <QPoint>
#include <QSize>

#include "twips.h"

namespace zelvora {

class FieldChart;
class TabControl;

// The client area as the window's design has it, at 100 %, and its part
// above the bottom line (the grid, the record line and the chart).
inline constexpr QSize kClientDesignSize{Twips(10530), Twips(10680)};
inline constexpr QSize kScrolledDesignSize{Twips(10530), Twips(10200)};

inline constexpr const char* kForm1Caption = "Zelvora Telemetry Beacon Decoder (Harnox)   ";

struct Form1Widgets {
    // The client area below the menu bar. Its part above the bottom line
    // (status text, counter, record scroll bar) is in a scroll area, which
    // scrolls it when the window is smaller than its least size; the bottom
    // line stays in view.
    QWidget* central = nullptr;
    QScrollArea* clientScroll = nullptr;
    QWidget* scrolledPart = nullptr;
    QAction* MenuFileOpen = nullptr;
    QAction* MnuOpenServerlog = nullptr;
    QAction* MenuFileExit = nullptr;
    QAction* MnuConnectKissTcp = nullptr; // "Connect KISS TCP...", "Disconnect" while a live session runs
    QAction* MnuOpenArchive = nullptr;    // a mission archive (a new name creates one)
    QAction* MnuCloseArchive = nullptr;   // back to plain file sessions
    QAction* MnuFetchSatnogsDb = nullptr; // the SatNOGS DB's frames into the open archive
    QAction* MnuLoadLimits = nullptr;     // a limits file (*.toml), kept in conf.ini as LIMITS_FILE
    QAction* MnuClearLimits = nullptr;    // no limits, LIMITS_FILE forgotten
    QAction* WriteCSVFile = nullptr;
    QAction* WriteTLMFile = nullptr;
    QAction* WriteAVRCSVFile = nullptr; // every AVR record, beside the input with "-avr"
    QAction* ExportFields = nullptr;    // "Export Fields...": chosen fields over a time range
    QAction* ExportInflux = nullptr;    // "Export to InfluxDB...": line protocol to a file or a server
    // "Record" menu: the record steps of the scroll bar, by keyboard anywhere.
    QAction* MnuRecordPrevious = nullptr; // Page Up
    QAction* MnuRecordNext = nullptr;     // Page Down
    QAction* MnuRecordFirst = nullptr;    // Ctrl+Home
    QAction* MnuRecordLast = nullptr;     // Ctrl+End
    QAction* MnuRecordLimit = nullptr;    // asks for MAX_RECORDS and keeps it in conf.ini
    QAction* MnuPlotXy = nullptr;         // "Plot X-Y...": one field against another, in a window of its own
    QAction* MnuInfo = nullptr;
    TabControl* SSTab1 = nullptr;
    QWidget* telemetryPage = nullptr; // "HK Telemetry"
    QWidget* hexdumpPage = nullptr;   // "Hexdump"
    QWidget* limitsPage = nullptr;    // "Limits"
    QPoint pageOrigin;                // where the pages start within SSTab1
    QLabel* Label1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QGroupBox* Frame1 = nullptr;
    FieldChart* MSChart2 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* CheckTimeAxis = nullptr; // "T": reception times on the chart's horizontal axis
    QPushButton* Command1 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text2 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QWidget* Picture2 = nullptr;
    QListWidget* List3 = nullptr;
};

// Builds the menus and controls on the window; the field grid and the log
// tab are built on the returned pages.
Form1Widgets BuildForm1Widgets(QMainWindow* window);

} // namespace zelvora
