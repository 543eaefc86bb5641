// The file-open dialog of the two open commands, behind an interface so that
// tests can answer it without a person.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "intake/open_command.h"

class QWidget;

namespace zelvora {

// The dialogs' filter lists in the notation "description|pattern|...".
inline constexpr const char* kKissDialogFilter =
    "Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
inline constexpr const char* kSatnogsDialogFilter = "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*";

// Longest selection text the dialog hands back, in characters.
inline constexpr int kMaxSelectionLength = 2048;

struct DialogOutcome {
    enum class Kind { Selected, Cancelled, TooLarge };
    Kind kind = Kind::Cancelled;
    // One full path, or the folder, NUL, name, NUL, name ... (no final NUL);
    // bytes as the file system names them.
    std::string selectionText;
};

class OpenFileDialog {
public:
    virtual ~OpenFileDialog() = default;
    // `startFolder`: where the dialog opens; empty for its own default.
    virtual DialogOutcome Show(QWidget* parent, OpenKind kind, const QString& startFolder) = 0;
};

// Qt's file dialog: multiple selection, the filters translated to Qt's
// notation. Qt offers multiple selection only for existing files, so a name
// typed for a file that does not exist is refused by the dialog itself.
class QtOpenFileDialog : public OpenFileDialog {
public:
    DialogOutcome Show(QWidget* parent, OpenKind kind, const QString& startFolder) override;
};

// "Log Files (*.kss)|*.kss|All Files (*.*)|*.*" becomes
// {"Log Files (*.kss)", "All Files (*)"}: Qt reads the pattern from the
// parentheses, and "*.*" becomes "*" so that names without a dot show too.
QStringList QtNameFilters(const QString& filterText);

// The selection text of chosen full paths: one path as it stands, several as
// the folder of the first followed by each name, NUL-separated. Names from
// another folder keep their folder as a path relative to the first one.
// TooLarge when the text exceeds kMaxSelectionLength characters.
DialogOutcome SelectionOutcome(const QStringList& chosenPaths);

} // namespace zelvora
