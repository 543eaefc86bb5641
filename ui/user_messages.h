// Message boxes of the window, behind an interface so that tests can answer
// them.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace zelvora {

class UserMessages {
public:
    virtual ~UserMessages() = default;
    // A plain message with an OK button only, no icon, no caption of its own.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // An error with an information icon, a title and an OK button.
    virtual void ShowError(QWidget* parent, const QString& text, const QString& title) = 0;
    // Asks for a whole number of at least 0, starting at `current`; nullopt
    // when the user cancels.
    virtual std::optional<int> AskNumber(QWidget* parent, const QString& title, const QString& label, int current) = 0;
};

class QtUserMessages : public UserMessages {
public:
    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowError(QWidget* parent, const QString& text, const QString& title) override;
    std::optional<int> AskNumber(QWidget* parent, const QString& title, const QString& label, int current) override;
};

} // namespace zelvora
