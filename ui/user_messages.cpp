/*
 * Implements UserMessages with modal Qt dialogs. Each method builds its dialog on the stack, runs
 * it with exec and turns the outcome into a plain value, so no dialog outlives the call.
 * Cancelling gives nullopt or an empty path, as each method declares.
 */
#include "user_messages.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <climits>

namespace zelvora {

void QtUserMessages::ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, parent);
    box.exec();
}

void QtUserMessages::ShowError(QWidget* parent, const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.exec();
}

std::optional<int> QtUserMessages::AskNumber(QWidget* parent, const QString& title, const QString& label,
                                             int current) {
    bool ok = false;
    // Allows 0 to INT_MAX in steps of 1, and the value counts only when ok reports that the dialog
    // was accepted.
    const int value = QInputDialog::getInt(parent, title, label, current, 0, INT_MAX, 1, &ok);
    if (!ok) return std::nullopt;
    return value;
}

int QtUserMessages::AskChoice(QWidget* parent, const QString& title, const QString& text, const QStringList& answers) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> buttons;
    for (const QString& answer : answers) {
        // The last answer closes the question as Esc does.
        const bool last = &answer == &answers.back();
        buttons << box.addButton(answer, last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    }
    // Buttons added with a text are QPushButtons, which setDefaultButton needs; Enter then picks
    // the first answer.
    if (!buttons.isEmpty()) box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    box.exec();
    // indexOf gives -1 when no added button was clicked, for example when the answer list is
    // empty.
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

QString QtUserMessages::AskSavePath(QWidget* parent, const QString& title, const QString& suggested,
                                    const QStringList& nameFilters) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters);
    // "Text Files (*.txt)" gives "txt".
    const QString first = nameFilters.value(0);
    const qsizetype dot = first.indexOf("(*.");
    // With several patterns, "Images (*.png *.bmp)" gives "png"; "All Files (*)" has no "(*." and
    // sets no suffix.
    if (dot >= 0) dialog.setDefaultSuffix(first.mid(dot + 3).section(QRegularExpression("[ )]"), 0, 0));
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

QString QtUserMessages::AskOpenPath(QWidget* parent, const QString& title, const QString& startFolder,
                                    const QStringList& nameFilters) {
    QFileDialog dialog(parent, title, startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

// A save dialog that does not ask before "replacing": choosing an existing
// archive opens it, a new name creates one.
QString QtUserMessages::AskArchivePath(QWidget* parent, const QString& title, const QString& startFolder) {
    QFileDialog dialog(parent, title, startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The accept button reads Open, with O as its keyboard shortcut.
    dialog.setLabelText(QFileDialog::Accept, "&Open");
    dialog.setNameFilters({"Mission Archives (*.db *.sqlite)", "All Files (*)"});
    // A name typed without a suffix gets ".db".
    dialog.setDefaultSuffix("db");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

} // namespace zelvora
