#include "pair_gesture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace zelvora {

PairGesture::PairGesture(QObject* parent) : QObject(parent) {
    // Shift may be pressed while any widget has the focus.
    QCoreApplication::instance()->installEventFilter(this);
}

void PairGesture::WatchOptionButton(QAbstractButton* button, int index) {
    buttons_.insert(button, index);
    connect(button, &QObject::destroyed, this, [this, button] { buttons_.remove(button); });
}

bool PairGesture::TakePairRequest() {
    const Qt::KeyboardModifiers modifiers = clickModifiers_.value_or(QGuiApplication::keyboardModifiers());
    const bool shiftDown = modifiers.testFlag(Qt::ShiftModifier);
    const bool shiftCounts = shiftDown && (shiftPressSeen_ || !shiftHeldSinceQuery_);
    const bool counts = shiftCounts || rightPressSeen_;
    shiftPressSeen_ = false;
    rightPressSeen_ = false;
    shiftHeldSinceQuery_ = shiftDown;
    clickModifiers_.reset();
    return counts;
}

PairGesture::Click PairGesture::TakeClick() {
    const bool control = clickModifiers_ && clickModifiers_->testFlag(Qt::ControlModifier);
    const bool pair = TakePairRequest(); // consumes the Shift and right-button state either way
    return control ? Click::Toggle : pair ? Click::Pair : Click::Single;
}

bool PairGesture::eventFilter(QObject* watched, QEvent* event) {
    const auto found = buttons_.constFind(watched);
    const bool onOptionButton = found != buttons_.constEnd();
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Shift && !key->isAutoRepeat()) {
            if (event->type() == QEvent::KeyPress) shiftPressSeen_ = true;
            else shiftHeldSinceQuery_ = false;
        }
        // A button clicked with the keyboard is clicked on this event.
        if (onOptionButton) clickModifiers_ = key->modifiers();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        if (!onOptionButton) break;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A left click happens when the button is let go, so the keys of
        // the release are the ones of the click.
        clickModifiers_ = mouse->modifiers();
        if (mouse->button() == Qt::RightButton && event->type() != QEvent::MouseButtonRelease) {
            rightPressSeen_ = true;
            emit rightPressed(found.value());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zelvora
