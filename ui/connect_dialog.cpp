/*
 * Turns the connect form's texts into a KissTcpTarget or a message saying what to mend, and builds
 * the dialog that collects them. The dialog's accept runs that check and stays open showing the
 * message on failure. On success it also records whether an existing log is appended to or
 * replaced. The log path's edit, the Browse button and the existing-file row follow the checkbox
 * and the path text as they change.
 */
#include "connect_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <sys/stat.h>

#include "live/log_names.h"
#include "qt_text.h"

namespace zelvora {

namespace {

// A regular file: the only kind a session's log could destroy.
bool IsExistingFile(const QString& path) {
    // An empty path is refused before stat is called, and directories or other non-regular entries
    // do not count as existing files.
    struct stat info {};
    return !path.isEmpty() && ::stat(PathBytes(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

ConnectForm CheckConnectForm(const QString& host, const QString& portText, bool writeLog, const QString& logPath) {
    const QString name = host.trimmed();
    if (name.isEmpty()) return {std::nullopt, "Enter the host name or address of the KISS TCP server."};
    const QString port = portText.trimmed();
    bool digits = !port.isEmpty();
    for (const QChar c : port) digits = digits && c >= '0' && c <= '9';
    // An empty port fails, as does any sign, space inside or other non-digit. For example, "+80"
    // and "8 0" are both refused here.
    if (!digits) return {std::nullopt, QString("The port \"%1\" is not a number: a TCP port is a number from 1 to 65535.").arg(port)};
    // Leading zeros and long digit strings alike: compare without overflow.
    bool small = false;
    // Up to nine digits cannot overflow a qlonglong, so "0000080" converts to 80 and passes. A
    // longer string skips conversion, leaves `small` false and is refused as out of range.
    const qlonglong value = port.size() <= 9 ? port.toLongLong(&small) : 0;
    if (!small || value < 1 || value > 65535)
        return {std::nullopt, QString("The port %1 is out of range: a TCP port is a number from 1 to 65535.").arg(port)};
    if (writeLog && logPath.trimmed().isEmpty())
        return {std::nullopt, "Choose the file that the KISS log of the session is written to."};
    // When logging is off the log path is left empty, which means no log. logExisting keeps its
    // default Refuse here and is set only by accept.
    return {KissTcpTarget{name, static_cast<int>(value), writeLog ? logPath.trimmed() : QString()}, {}};
}

std::optional<KissTcpTarget> QtConnectQuestion::Ask(QWidget* parent, const KissTcpTarget& last) {
    ConnectDialog dialog(last, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Target();
}

ConnectDialog::ConnectDialog(const KissTcpTarget& last, QWidget* parent) : QDialog(parent) {
    setObjectName("ConnectDialog");
    setWindowTitle("Connect KISS TCP");
    hostEdit = new QLineEdit(last.host, this);
    hostEdit->setObjectName("hostEdit");
    portEdit = new QLineEdit(QString::number(last.port), this);
    portEdit->setObjectName("portEdit");
    writeLogBox = new QCheckBox("&Write the session to a KISS log", this);
    writeLogBox->setObjectName("writeLogBox");
    // The box starts checked exactly when the last target had a log.
    writeLogBox->setChecked(!last.logPath.isEmpty());
    // The last session's log holds a pass: the next one gets a name of its own.
    const QString logPath = IsExistingFile(last.logPath) ? PathText(FreeLogName(PathBytes(last.logPath))) : last.logPath;
    logPathEdit = new QLineEdit(logPath, this);
    logPathEdit->setObjectName("logPathEdit");
    logPathEdit->setPlaceholderText("pass.kss");
    browseButton = new QPushButton("&Browse...", this);
    browseButton->setObjectName("browseButton");
    existingLogRow = new QWidget(this);
    existingLogRow->setObjectName("existingLogRow");
    appendLogButton = new QRadioButton("&Append the session to it", existingLogRow);
    appendLogButton->setObjectName("appendLogButton");
    // Append is the default when an existing file is named.
    appendLogButton->setChecked(true);
    replaceLogButton = new QRadioButton("&Replace it", existingLogRow);
    replaceLogButton->setObjectName("replaceLogButton");
    auto* existingLine = new QHBoxLayout(existingLogRow);
    existingLine->setContentsMargins(0, 0, 0, 0);
    existingLine->addWidget(new QLabel("This file exists:", existingLogRow));
    existingLine->addWidget(appendLogButton);
    existingLine->addWidget(replaceLogButton);
    existingLine->addStretch(1);
    errorLabel = new QLabel(this);
    errorLabel->setObjectName("errorLabel");
    errorLabel->setWordWrap(true);
    errorLabel->setStyleSheet("color: rgb(192, 0, 0);");
    errorLabel->hide();

    auto* form = new QFormLayout;
    form->addRow("&Host:", hostEdit);
    form->addRow("&Port:", portEdit);
    auto* logLine = new QHBoxLayout;
    logLine->addWidget(logPathEdit, 1);
    logLine->addWidget(browseButton);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("&Connect");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(writeLogBox);
    layout->addLayout(logLine);
    layout->addWidget(existingLogRow);
    layout->addWidget(errorLabel);
    layout->addWidget(buttons);
    setMinimumWidth(420);

    const auto enableLog = [this](bool on) {
        logPathEdit->setEnabled(on);
        browseButton->setEnabled(on);
        ShowExistingLogChoice();
    };
    // The initial state is applied before the signal is connected, so the edit, button and row
    // match the checkbox from the start.
    enableLog(writeLogBox->isChecked());
    connect(writeLogBox, &QCheckBox::toggled, this, enableLog);
    // The row's visibility is rechecked, with a stat of the trimmed path, on every change of the
    // text.
    connect(logPathEdit, &QLineEdit::textChanged, this, &ConnectDialog::ShowExistingLogChoice);
    connect(browseButton, &QPushButton::clicked, this, &ConnectDialog::ChooseLogFile);
    // This goes to the overridden accept, so OK always runs the form check first.
    connect(buttons, &QDialogButtonBox::accepted, this, &ConnectDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ConnectDialog::reject);
}

void ConnectDialog::accept() {
    const ConnectForm form =
        CheckConnectForm(hostEdit->text(), portEdit->text(), writeLogBox->isChecked(), logPathEdit->text());
    if (!form.target) {
        errorLabel->setText(form.error);
        errorLabel->show();
        return;
    }
    target_ = form.target;
    // target_->logPath is the trimmed path, empty when logging is off, so the choice is recorded
    // only for a log that exists now. Otherwise logExisting stays Refuse.
    if (IsExistingFile(target_->logPath))
        target_->logExisting = replaceLogButton->isChecked() ? ExistingFile::Replace : ExistingFile::Append;
    QDialog::accept();
}

void ConnectDialog::ShowExistingLogChoice() {
    // The row shows only when logging is on and the trimmed path names an existing regular file.
    existingLogRow->setVisible(writeLogBox->isChecked() && IsExistingFile(logPathEdit->text().trimmed()));
}

void ConnectDialog::ChooseLogFile() {
    const QString path = QFileDialog::getSaveFileName(this, "KISS log of the session", logPathEdit->text(),
                                                      "Log Files (*.kss);;All Files (*)", nullptr,
                                                      QFileDialog::DontConfirmOverwrite); // the form asks
    // A cancelled file dialog returns an empty path, and the edit keeps its text.
    if (!path.isEmpty()) logPathEdit->setText(path);
}

} // namespace zelvora
