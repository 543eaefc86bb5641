// Message boxes of the window, behind an interface so that tests can answer
// them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace zelvora {

inline const QStringList kTextFileFilters{"Text Files (*.txt)", "All Files (*)"};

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
    // A question with its answers as buttons, the first the default; the
    // index of the answer, or -1 when the user closes it without one (also
    // where no one can answer).
    virtual int AskChoice(QWidget* parent, const QString& title, const QString& text, const QStringList& answers) {
        (void)parent, (void)title, (void)text, (void)answers;
        return -1;
    }
    // A file to write, chosen in a save dialog that starts at `suggested`
    // (a folder and a name) offering `nameFilters`, the first one's suffix
    // added to a name typed without one; empty when cancelled (also where no
    // one can answer).
    virtual QString AskSavePath(QWidget* parent, const QString& title, const QString& suggested,
                                const QStringList& nameFilters) {
        (void)parent, (void)title, (void)suggested, (void)nameFilters;
        return {};
    }
    // An existing file to read, chosen in an open dialog at `startFolder`
    // offering `nameFilters` ("Limits Files (*.toml)", ...); empty when
    // cancelled (also where no one can answer).
    virtual QString AskOpenPath(QWidget* parent, const QString& title, const QString& startFolder,
                                const QStringList& nameFilters) {
        (void)parent, (void)title, (void)startFolder, (void)nameFilters;
        return {};
    }
    // A mission archive to open, or the name of a new one, chosen at
    // `startFolder`; empty when cancelled (also where no one can answer).
    virtual QString AskArchivePath(QWidget* parent, const QString& title, const QString& startFolder) {
        (void)parent, (void)title, (void)startFolder;
        return {};
    }
};

class QtUserMessages : public UserMessages {
public:
    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowError(QWidget* parent, const QString& text, const QString& title) override;
    std::optional<int> AskNumber(QWidget* parent, const QString& title, const QString& label, int current) override;
    int AskChoice(QWidget* parent, const QString& title, const QString& text, const QStringList& answers) override;
    QString AskSavePath(QWidget* parent, const QString& title, const QString& suggested,
                        const QStringList& nameFilters) override;
    QString AskOpenPath(QWidget* parent, const QString& title, const QString& startFolder,
                        const QStringList& nameFilters) override;
    QString AskArchivePath(QWidget* parent, const QString& title, const QString& startFolder) override;
};

} // namespace zelvora
