// "Fetch from SatNOGS DB...": the satellite's NORAD id (the caller keeps it
// in conf.ini as NORAD_ID), an optional From/To, and the API key. A key
// typed here is saved to the key file with owner-only permissions (0600, its
// folder 0700) and never shown again: the field stays empty while a key is
// stored, and an empty field keeps that key. The form is checked before the
// dialog closes.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;

namespace zelvora {

struct SatnogsDbRequest {
    std::int64_t norad = 0;
    std::optional<std::int64_t> from; // ms since 1970 UTC
    std::optional<std::int64_t> to;
};

// The request the form's texts give, or the message that says what to mend.
struct SatnogsDbForm {
    std::optional<SatnogsDbRequest> request;
    QString error;
};
SatnogsDbForm CheckSatnogsDbForm(const QString& norad, const QString& from, const QString& to);

class SatnogsDbDialog : public QDialog {
    Q_OBJECT
public:
    // lastNorad: conf.ini's NORAD_ID, when it has one. keyPath: where the key file is kept
    // (net::SatnogsDbKeyPath(net::UserConfigHome()) for the user's).
    SatnogsDbDialog(std::optional<std::int64_t> lastNorad, const QString& keyPath, QWidget* parent = nullptr);

    // The checked form after the dialog was accepted.
    std::optional<SatnogsDbRequest> Request() const { return request_; }
    // Saves a key typed, then closes the dialog only when the form is right; otherwise says why.
    void accept() override;

    QLineEdit* noradEdit = nullptr;
    QLineEdit* fromEdit = nullptr;
    QLineEdit* toEdit = nullptr;
    QLineEdit* keyEdit = nullptr;
    QLabel* keyStateLabel = nullptr;
    QLabel* errorLabel = nullptr;

private:
    void ShowKeyState();
    QString keyPath_;
    std::optional<SatnogsDbRequest> request_;
};

} // namespace zelvora
