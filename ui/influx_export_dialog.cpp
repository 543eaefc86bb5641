/*
 * Builds the export dialog. It has a text on how the points are formed, a choice between a file
 * and a server with its URL field, a line saying whether INFLUX_TOKEN is set, and an error label.
 * accept() checks a server URL with the same parser the command later uses, keeping the dialog
 * open with the reason when the URL is refused. InfluxUrlErrorText rewords that parser's reasons,
 * which name the command-line option, into the dialog's terms.
 */
#include "influx_export_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialog_parts.h"
#include "net/influx_writer.h"

namespace zelvora {

// A reason "--influx-url: bad port" loses its 14-character prefix, then is capitalised and ended:
// "Bad port.". A reason "--influx-url needs ?db=X" has its first 12 characters replaced, keeping
// the space: "The URL needs ?db=X.". An empty reason gives ".".
QString InfluxUrlErrorText(const std::string& error) {
    QString text = QString::fromStdString(error);
    if (text.startsWith("--influx-url: ")) text.remove(0, 14);
    else if (text.startsWith("--influx-url ")) text.replace(0, 12, "The URL");
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text + ".";
}

InfluxExportDialog::InfluxExportDialog(const QString& lastUrl, InfluxPoints points, QWidget* parent) : QDialog(parent) {
    setObjectName("InfluxExportDialog");
    setWindowTitle("Export to InfluxDB");
    // The wording follows the points the caller will make: per reception with a station tag when
    // an archive is on show, per record otherwise.
    const QString what = points == InfluxPoints::PerReception
                             ? "One point per reception of each record on show (each station's copy apart), "
                               "tagged with frame, source and station."
                             : "One point per record on show, tagged with frame and source.";
    auto* whatLabel = new QLabel(what + " Records without a reception time are left out.", this);
    whatLabel->setWordWrap(true);

    fileButton = new QRadioButton("To a line-protocol &file (chosen next)", this);
    fileButton->setObjectName("influxToFile");
    serverButton = new QRadioButton("To a &server:", this);
    serverButton->setObjectName("influxToServer");
    urlEdit = new QLineEdit(lastUrl, this);
    urlEdit->setObjectName("influxUrl");
    urlEdit->setPlaceholderText("http://HOST:8086/?db=DATABASE");
    urlEdit->setToolTip("InfluxDB 1.x: http://HOST:8086/?db=DATABASE (&rp=POLICY may follow)\n"
                        "InfluxDB 2.x: http://HOST:8086/?org=ORG&bucket=BUCKET");
    // Wide enough for a typical 2.x URL, plus 20 pixels of margin.
    urlEdit->setMinimumWidth(urlEdit->fontMetrics().horizontalAdvance("http://localhost:8086/?org=ORG&bucket=BUCKET") + 20);
    (lastUrl.isEmpty() ? fileButton : serverButton)->setChecked(true);
    // Typing a URL means the server.
    connect(urlEdit, &QLineEdit::textEdited, this, [this] { serverButton->setChecked(true); });

    tokenLabel = new QLabel(this);
    tokenLabel->setObjectName("tokenLabel");
    tokenLabel->setWordWrap(true);
    // Only whether the variable is set is asked; the token's text is never read into the dialog.
    tokenLabel->setText(net::InfluxTokenSet() ? "The token of INFLUX_TOKEN in the environment is sent with the points."
                                   : "INFLUX_TOKEN is not set: enough for InfluxDB 1.x without authentication. "
                                     "InfluxDB 2.x needs its token there, set before zelvora starts; "
                                     "it is never typed here.");

    errorLabel = FormErrorLabel(this);
    QDialogButtonBox* buttons = FormButtons(this, "&Export");

    auto* targets = new QGridLayout;
    targets->addWidget(fileButton, 0, 0, 1, 2);
    targets->addWidget(serverButton, 1, 0);
    targets->addWidget(urlEdit, 1, 1);
    targets->addWidget(tokenLabel, 2, 1);
    targets->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(whatLabel);
    layout->addLayout(targets);
    layout->addWidget(errorLabel);
    layout->addStretch(1);
    layout->addWidget(buttons);
}

// A file target needs no check: its path is chosen afterwards by the command.
void InfluxExportDialog::accept() {
    InfluxExportRequest request;
    if (serverButton->isChecked()) {
        request.target = InfluxExportRequest::Target::Server;
        // The trimmed URL is what the command parses again, so the two parses see the same text.
        request.url = urlEdit->text().trimmed();
        const net::InfluxTargetParse parse = net::InfluxTargetFromEnvironment(request.url.toStdString());
        if (!parse.target) {
            errorLabel->setText(InfluxUrlErrorText(parse.error));
            errorLabel->show();
            return;
        }
    }
    // request_ is set only here, so Request() stays nullopt after a reject or a refused URL.
    request_ = request;
    QDialog::accept();
}

} // namespace zelvora
