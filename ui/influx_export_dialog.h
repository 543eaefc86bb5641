// "Export to InfluxDB...": the points go to a line-protocol file (chosen in a
// save dialog next) or to a server's write endpoint named by one URL, as
// zelvora-decode --influx and --influx-url take them. The token is never
// asked for nor shown: it comes from INFLUX_TOKEN in the environment, and the
// dialog says whether it is set. A URL that is not one the command line
// would take (a password in it included) is refused before the dialog closes.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace zelvora {

struct InfluxExportRequest {
    enum class Target { File, Server };
    Target target = Target::File;
    QString url; // Server: as typed, checked
};

// What the dialog says of the points: one per record, or one per reception
// of each record of an archive.
enum class InfluxPoints { PerRecord, PerReception };

// "The URL needs ?db=DATABASE ...": a reason from net::InfluxTargetOf, which
// speaks of the command line's option, as the dialog says it.
QString InfluxUrlErrorText(const std::string& error);

class InfluxExportDialog : public QDialog {
    Q_OBJECT
public:
    // lastUrl: the server of the last export in this run, offered again.
    InfluxExportDialog(const QString& lastUrl, InfluxPoints points, QWidget* parent = nullptr);

    std::optional<InfluxExportRequest> Request() const { return request_; }
    // Checks the URL (when a server is chosen) and closes the dialog only when it is right.
    void accept() override;

    QRadioButton* fileButton = nullptr;
    QRadioButton* serverButton = nullptr;
    QLineEdit* urlEdit = nullptr;
    QLabel* tokenLabel = nullptr;
    QLabel* errorLabel = nullptr;

private:
    std::optional<InfluxExportRequest> request_;
};

} // namespace zelvora
