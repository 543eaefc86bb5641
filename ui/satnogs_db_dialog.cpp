/*
 * Checks and gathers the SatNOGS DB fetch form: CheckSatnogsDbForm turns the NORAD id and the
 * optional From/To texts into a request or an error message. The dialog builds its fields and
 * tells where the API key will come from. In accept it saves a typed key, then refuses to close
 * unless the form is valid and a key is found in SATNOGS_DB_TOKEN or the key file.
 */
#include "satnogs_db_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <sys/stat.h>

#include <cstdlib>
#include <tuple>

#include "archive/time_forms.h"
#include "dialog_parts.h"
#include "net/satnogs_db_key.h"
#include "qt_text.h"

namespace zelvora {

namespace {

bool KeyFileExists(const QString& path) {
    struct stat info {};
    // Only a regular file counts; a directory at keyPath reads as no key.
    return ::stat(PathBytes(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool KeyInEnvironment() {
    const char* key = std::getenv("SATNOGS_DB_TOKEN");
    return key != nullptr && key[0] != '\0';
}

} // namespace

SatnogsDbForm CheckSatnogsDbForm(const QString& norad, const QString& from, const QString& to) {
    const QString id = norad.trimmed();
    // At most 9 digits keeps toLongLong within range, and the loop admits ASCII digits only, so
    // signs, spaces and a decimal point are rejected.
    bool digits = !id.isEmpty() && id.size() <= 9;
    for (const QChar c : id) digits = digits && c >= '0' && c <= '9';
    // "0" and "000" pass the digit check but are refused here as below 1.
    if (!digits || id.toLongLong() < 1)
        return {std::nullopt, QString("The NORAD id \"%1\" is not a catalogue number (1 or more).").arg(id)};
    SatnogsDbRequest request;
    request.norad = id.toLongLong();
    // Both bounds go through one loop; each tuple holds the trimmed text, the field it fills and
    // its name for the message.
    for (const auto& [text, bound, name] : {std::tuple{from.trimmed(), &request.from, "From"},
                                            std::tuple{to.trimmed(), &request.to, "To"}}) {
        // An empty bound stays nullopt, leaving that end of the range open.
        if (text.isEmpty()) continue;
        *bound = archive::ParseRangeBound(text.toStdString());
        if (!*bound)
            return {std::nullopt,
                    QString("%1 \"%2\" is not a UTC time YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS.").arg(name, text)};
    }
    // Equal bounds are refused too, so an empty range never reaches the fetch.
    if (request.from && request.to && *request.from >= *request.to)
        return {std::nullopt, QString("From must come before To.")};
    return {request, {}};
}

SatnogsDbDialog::SatnogsDbDialog(std::optional<std::int64_t> lastNorad, const QString& keyPath, QWidget* parent)
    : QDialog(parent), keyPath_(keyPath) {
    setObjectName("SatnogsDbDialog");
    setWindowTitle("Fetch from SatNOGS DB");
    // The last NORAD id is prefilled; without one the field stays empty and shows the example.
    noradEdit = new QLineEdit(lastNorad ? QString::number(*lastNorad) : QString(), this);
    noradEdit->setObjectName("noradEdit");
    noradEdit->setPlaceholderText("e.g. 43880");
    fromEdit = new QLineEdit(this);
    fromEdit->setObjectName("fromEdit");
    fromEdit->setPlaceholderText("from the last fetch");
    toEdit = new QLineEdit(this);
    toEdit->setObjectName("toEdit");
    toEdit->setPlaceholderText("now");
    keyEdit = new QLineEdit(this);
    keyEdit->setObjectName("keyEdit");
    keyEdit->setEchoMode(QLineEdit::Password);
    keyStateLabel = new QLabel(this);
    keyStateLabel->setObjectName("keyStateLabel");
    keyStateLabel->setWordWrap(true);
    errorLabel = FormErrorLabel(this);

    auto* form = new QFormLayout;
    form->addRow("&NORAD id:", noradEdit);
    form->addRow("&From (UTC):", fromEdit);
    form->addRow("&To (UTC):", toEdit);
    form->addRow("API &key:", keyEdit);
    form->addRow(QString(), keyStateLabel);
    QDialogButtonBox* buttons = FormButtons(this, "&Fetch");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Times as YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS; both may stay empty.", this));
    layout->addLayout(form);
    layout->addWidget(errorLabel);
    layout->addWidget(buttons);
    ShowKeyState();
}

void SatnogsDbDialog::ShowKeyState() {
    if (KeyInEnvironment()) {
        keyEdit->setPlaceholderText("SATNOGS_DB_TOKEN is set");
        keyStateLabel->setText("The key of SATNOGS_DB_TOKEN is used; a key typed here is saved for when it is not set.");
    } else if (KeyFileExists(keyPath_)) {
        keyEdit->setPlaceholderText("a key is stored: leave empty to keep it");
        keyStateLabel->setText("Stored in " + keyPath_ + ", readable by you alone.");
    } else {
        keyEdit->setPlaceholderText("your API key (db.satnogs.org, your profile)");
        keyStateLabel->setText("It will be saved in " + keyPath_ + ", readable by you alone.");
    }
}

void SatnogsDbDialog::accept() {
    const SatnogsDbForm checked = CheckSatnogsDbForm(noradEdit->text(), fromEdit->text(), toEdit->text());
    QString error = checked.error;
    // The key is saved only once the form checks out, so a form with a bad id or time stores no
    // key.
    if (error.isEmpty() && !keyEdit->text().isEmpty()) {
        std::string saveError;
        if (!net::SaveKeyFile(PathBytes(keyPath_), keyEdit->text().toStdString(), saveError))
            error = "The key was not saved: " + QString::fromStdString(saveError);
        else keyEdit->clear();
        ShowKeyState();
    }
    // A key saved just above makes the file exist, so this check then passes.
    if (error.isEmpty() && !KeyInEnvironment() && !KeyFileExists(keyPath_))
        error = "Enter your SatNOGS DB API key: reading the frames needs it.";
    if (!error.isEmpty()) {
        errorLabel->setText(error);
        errorLabel->show();
        return;
    }
    request_ = checked.request;
    QDialog::accept();
}

} // namespace zelvora
