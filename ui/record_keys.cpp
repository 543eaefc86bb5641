/*
 * Ties the four record menu actions to scroll-bar steps on the presenter, and filters shortcut
 * overrides on the window's text boxes so a record shortcut reaches its action unless an editable
 * box has the focus. The constructor fills actions_, which IsRecordKey compares pressed keys
 * against. SortOutTextBoxes covers only the text boxes that exist when it is called.
 */
#include "record_keys.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "form1_widgets.h"
#include "record_presenter.h"

namespace zelvora {
namespace {

bool IsTextBox(const QObject* object) {
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QPlainTextEdit*>(object) ||
           qobject_cast<const QTextEdit*>(object);
}

bool IsEditable(const QObject* object) {
    if (const auto* line = qobject_cast<const QLineEdit*>(object)) return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(object)) return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(object)) return !rich->isReadOnly();
    return false;
}

} // namespace

RecordKeys::RecordKeys(const Form1Widgets& w, RecordPresenter& presenter, QObject* parent) : QObject(parent) {
    const std::pair<QAction*, QAbstractSlider::SliderAction> steps[] = {
        {w.MnuRecordPrevious, QAbstractSlider::SliderSingleStepSub},
        {w.MnuRecordNext, QAbstractSlider::SliderSingleStepAdd},
        {w.MnuRecordFirst, QAbstractSlider::SliderToMinimum},
        {w.MnuRecordLast, QAbstractSlider::SliderToMaximum},
    };
    for (const auto& [action, step] : steps) {
        actions_ << action;
        // The presenter is captured by reference, so it must outlive these connections; the step
        // is copied into the lambda.
        connect(action, &QAction::triggered, this, [&presenter, step = step] { presenter.Step(step); });
    }
}

void RecordKeys::SortOutTextBoxes(QWidget* window) {
    for (QWidget* child : window->findChildren<QWidget*>())
        if (IsTextBox(child)) child->installEventFilter(this);
}

bool RecordKeys::IsRecordKey(int keyWithModifiers) const {
    // Only each action's primary shortcut is compared, so other shortcuts an action has are not
    // recognised here.
    const QKeySequence pressed(keyWithModifiers);
    for (const QAction* action : actions_)
        if (action->shortcut() == pressed) return true;
    return false;
}

bool RecordKeys::eventFilter(QObject* watched, QEvent* event) {
    // A shortcut override accepted by the focus widget sends the key to it
    // instead of the window's shortcut. Text boxes accept Ctrl+Home and
    // Ctrl+End even when read-only; only an editable one keeps them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsRecordKey(key->keyCombination().toCombined())) {
            // Accepted keeps the key in an editable box; unaccepted lets the shortcut fire.
            // Returning true stops the box from accepting the override itself.
            event->setAccepted(IsEditable(watched));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zelvora
