/*
 * Builds the shared pieces of the small forms. Both are parented to the dialog, which owns them
 * and deletes them with itself.
 */
#include "dialog_parts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

namespace zelvora {

QLabel* FormErrorLabel(QDialog* dialog) {
    auto* label = new QLabel(dialog);
    label->setObjectName("errorLabel");
    label->setWordWrap(true);
    label->setStyleSheet("color: #b00000");
    label->hide();
    return label;
}

QDialogButtonBox* FormButtons(QDialog* dialog, const QString& okText) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(okText);
    // accept() is virtual, so a dialog that overrides it gets its form check run before it closes.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace zelvora
