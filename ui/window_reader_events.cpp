#include "window_reader_events.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>

#include "core/telemetry_state.h"
#include "log_tab.h"

namespace zelvora {

WindowReaderEvents::WindowReaderEvents(LogTab& log, QLineEdit* Text2, std::function<void()> fileDone)
    : log_(log), Text2_(Text2), fileDone_(std::move(fileDone)) {}

WindowReaderEvents::~WindowReaderEvents() {
    if (busy_) QGuiApplication::restoreOverrideCursor();
}

void WindowReaderEvents::BusyBegins() {
    if (busy_) return;
    busy_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void WindowReaderEvents::BusyEnds() {
    log_.Flush();
    if (!busy_) return;
    busy_ = false;
    QGuiApplication::restoreOverrideCursor();
}

void WindowReaderEvents::HexDumpLine(std::string_view line) { log_.AppendHexDumpLine(line); }

void WindowReaderEvents::SummaryLine(std::string_view line) { log_.AppendSummaryLine(line); }

void WindowReaderEvents::Progress(std::int64_t value) { Text2_->setText(QString::number(value)); }

void WindowReaderEvents::FileDone() {
    log_.Flush();
    if (fileDone_) fileDone_();
}

void WindowReaderEvents::RunPendingEvents() {
    log_.Flush();
    QCoreApplication::processEvents();
}

void WindowReaderEvents::InputUnreadable(std::string_view path, std::string_view reason) {
    const QString name = QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
    const QString why = QString::fromLocal8Bit(reason.data(), static_cast<qsizetype>(reason.size()));
    unreadable_ << (why.isEmpty() ? name : name + " (" + why + ")");
}

void WindowReaderEvents::FramesDropped(std::int64_t stmDropped, std::int64_t avrDropped) {
    stmDropped_ += stmDropped;
    avrDropped_ += avrDropped;
}

void WindowReaderEvents::BeginLoad() {
    unreadable_.clear();
    stmDropped_ = 0;
    avrDropped_ = 0;
}

QString WindowReaderEvents::LoadReport() const {
    QStringList parts;
    if (!unreadable_.isEmpty()) parts << "could not read " + unreadable_.join(", ");
    if (stmDropped_ > 0 || avrDropped_ > 0) {
        parts << QString("a table was full (%1 records): %2 STM32 and %3 AVR frames were dropped")
                     .arg(kTableCapacity)
                     .arg(stmDropped_)
                     .arg(avrDropped_);
    }
    return parts.join("; ");
}

} // namespace zelvora
