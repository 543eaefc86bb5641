#include "connect_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelvora {

ConnectForm CheckConnectForm(const QString& host, const QString& portText, bool writeLog, const QString& logPath) {
    const QString name = host.trimmed();
    if (name.isEmpty()) return {std::nullopt, "Enter the host name or address of the KISS TCP server."};
    const QString port = portText.trimmed();
    bool digits = !port.isEmpty();
    for (const QChar c : port) digits = digits && c >= '0' && c <= '9';
    if (!digits) return {std::nullopt, QString("The port \"%1\" is not a number: a TCP port is a number from 1 to 65535.").arg(port)};
    // Leading zeros and long digit strings alike: compare without overflow.
    bool small = false;
    const qlonglong value = port.size() <= 9 ? port.toLongLong(&small) : 0;
    if (!small || value < 1 || value > 65535)
        return {std::nullopt, QString("The port %1 is out of range: a TCP port is a number from 1 to 65535.").arg(port)};
    if (writeLog && logPath.trimmed().isEmpty())
        return {std::nullopt, "Choose the file that the KISS log of the session is written to."};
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
    writeLogBox->setChecked(!last.logPath.isEmpty());
    logPathEdit = new QLineEdit(last.logPath, this);
    logPathEdit->setObjectName("logPathEdit");
    logPathEdit->setPlaceholderText("pass.kss");
    browseButton = new QPushButton("&Browse...", this);
    browseButton->setObjectName("browseButton");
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
    layout->addWidget(errorLabel);
    layout->addWidget(buttons);
    setMinimumWidth(420);

    const auto enableLog = [this](bool on) {
        logPathEdit->setEnabled(on);
        browseButton->setEnabled(on);
    };
    enableLog(writeLogBox->isChecked());
    connect(writeLogBox, &QCheckBox::toggled, this, enableLog);
    connect(browseButton, &QPushButton::clicked, this, &ConnectDialog::ChooseLogFile);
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
    QDialog::accept();
}

void ConnectDialog::ChooseLogFile() {
    const QString path = QFileDialog::getSaveFileName(this, "KISS log of the session", logPathEdit->text(),
                                                      "Log Files (*.kss);;All Files (*)");
    if (!path.isEmpty()) logPathEdit->setText(path);
}

} // namespace zelvora
