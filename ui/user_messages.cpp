#include "user_messages.h"

#include <QInputDialog>
#include <QMessageBox>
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
    const int value = QInputDialog::getInt(parent, title, label, current, 0, INT_MAX, 1, &ok);
    if (!ok) return std::nullopt;
    return value;
}

} // namespace zelvora
