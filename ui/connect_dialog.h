// "Connect KISS TCP...": the server's host and port, and whether the session
// is written to a KISS log. The form is checked before the dialog closes, so
// a port out of range never reaches the socket. The last session's log is
// never offered again as it is: the dialog proposes a free name beside it,
// and a log file that exists is appended to or replaced only as the user
// chooses there.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "export/appending_file.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class QWidget;
class QLineEdit;
class QPushButton;

namespace zelvora {

inline constexpr const char* kDefaultKissTcpHost = "127.0.0.1";
inline constexpr int kDefaultKissTcpPort = 8100; // where gr-satellites serves KISS

struct KissTcpTarget {
    QString host = kDefaultKissTcpHost;
    int port = kDefaultKissTcpPort;
    QString logPath; // the KISS log of the session; empty for none
    // What the user chose for a log file that exists. Refuse when nobody
    // chose: the session then writes to a free name beside it.
    ExistingFile logExisting = ExistingFile::Refuse;
};

// The target the form's texts give, or the message that says what to mend.
struct ConnectForm {
    std::optional<KissTcpTarget> target;
    QString error;
};
ConnectForm CheckConnectForm(const QString& host, const QString& portText, bool writeLog, const QString& logPath);

// Asks for the target, starting from the last one; nullopt when cancelled.
// Behind an interface so that tests can answer it.
class ConnectQuestion {
public:
    virtual ~ConnectQuestion() = default;
    virtual std::optional<KissTcpTarget> Ask(QWidget* parent, const KissTcpTarget& last) = 0;
};

class QtConnectQuestion : public ConnectQuestion {
public:
    std::optional<KissTcpTarget> Ask(QWidget* parent, const KissTcpTarget& last) override;
};

class ConnectDialog : public QDialog {
    Q_OBJECT
public:
    ConnectDialog(const KissTcpTarget& last, QWidget* parent = nullptr);

    // The checked form after the dialog was accepted.
    std::optional<KissTcpTarget> Target() const { return target_; }
    // Closes the dialog only when the form is right; otherwise says why.
    void accept() override;

    QLineEdit* hostEdit = nullptr;
    QLineEdit* portEdit = nullptr;
    QCheckBox* writeLogBox = nullptr;
    QLineEdit* logPathEdit = nullptr;
    QPushButton* browseButton = nullptr;
    // Shown while the log path names an existing file.
    QWidget* existingLogRow = nullptr;
    QRadioButton* appendLogButton = nullptr;
    QRadioButton* replaceLogButton = nullptr;
    QLabel* errorLabel = nullptr;

private:
    void ChooseLogFile();
    void ShowExistingLogChoice();
    std::optional<KissTcpTarget> target_;
};

} // namespace zelvora
