/*
 * Connects Qt's file dialog to the selection text the open commands expect. QtNameFilters converts
 * the "description|pattern" filter lists to Qt's notation, and Show runs a modal dialog that
 * accepts several existing files. SelectionOutcome packs the chosen paths into either one path or
 * a folder followed by NUL-separated names, within a length cap.
 */
#include "file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "qt_text.h"

namespace zelvora {

QStringList QtNameFilters(const QString& filterText) {
    const QStringList parts = filterText.split('|');
    QStringList filters;
    // Parts are read in description/pattern pairs; a trailing odd part is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const qsizetype open = description.lastIndexOf('(');
        // The description's own parenthesised pattern is cut and rebuilt from the pattern part:
        // "Log Files (*.kss)" becomes "Log Files", then "Log Files (*.kss)" again.
        if (open >= 0) description = description.left(open);
        description = description.trimmed();
        // "*.a;*.b" becomes "*.a *.b", the space-separated form Qt reads inside the parentheses.
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == "*.*") pattern = "*";
        }
        filters << description + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

DialogOutcome SelectionOutcome(const QStringList& chosenPaths) {
    DialogOutcome outcome;
    if (chosenPaths.isEmpty()) return outcome; // nothing chosen counts as a cancel
    QString text;
    if (chosenPaths.size() == 1) {
        text = chosenPaths.front();
    } else {
        const QDir folder = QFileInfo(chosenPaths.front()).absoluteDir();
        text = folder.path();
        // Paths /d/a.kss and /d/b.kss give "/d", NUL, "a.kss", NUL, "b.kss"; a file from a sibling
        // folder becomes "../other/x.kss".
        for (const QString& path : chosenPaths) text += QChar(u'\0') + folder.relativeFilePath(path);
    }
    // The length is counted in UTF-16 units before the conversion to bytes; an oversized selection
    // hands back no text.
    if (text.size() > kMaxSelectionLength) {
        outcome.kind = DialogOutcome::Kind::TooLarge;
        return outcome;
    }
    outcome.kind = DialogOutcome::Kind::Selected;
    outcome.selectionText = PathBytes(text);
    return outcome;
}

DialogOutcome QtOpenFileDialog::Show(QWidget* parent, OpenKind kind, const QString& startFolder) {
    QFileDialog dialog(parent);
    // A start folder that is empty or no longer a directory leaves the dialog at its own default.
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir()) dialog.setDirectory(startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(QtNameFilters(kind == OpenKind::Kiss ? kKissDialogFilter : kSatnogsDialogFilter));
    // A rejected dialog returns the default outcome, Cancelled.
    if (dialog.exec() != QDialog::Accepted) return {};
    return SelectionOutcome(dialog.selectedFiles());
}

} // namespace zelvora
