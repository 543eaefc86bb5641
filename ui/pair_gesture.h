// The gestures of a field click: Shift or the right mouse button pressed
// for this click asks for the pair chart. A key held down since an earlier
// click does not count, as a key state that reports "pressed since the last
// query" would have it. Ctrl held for the click itself (mouse or Space on
// the button) adds the field to the chart or takes it out.
#pragma once

#include <QHash>
#include <QObject>
#include <optional>

class QAbstractButton;

namespace zelvora {

class PairGesture : public QObject {
    Q_OBJECT
public:
    explicit PairGesture(QObject* parent = nullptr);

    // Watches an option button: remembers the keys held for its clicks, and a
    // right-button press selects it (rightPressed).
    void WatchOptionButton(QAbstractButton* button, int index);

    // The query made by every user click; it consumes the presses seen so far.
    // True when Shift is down for this click and was pressed (or not held) since
    // the previous query, or the right button was pressed for this click.
    bool TakePairRequest();

    enum class Click { Single, Pair, Toggle };
    // The same query, Ctrl first: Toggle when the click came with Ctrl held
    // (a click the option button saw, not a selection made elsewhere).
    Click TakeClick();

signals:
    void rightPressed(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<QObject*, int> buttons_;
    bool shiftPressSeen_ = false;
    bool shiftHeldSinceQuery_ = false;
    bool rightPressSeen_ = false;
    std::optional<Qt::KeyboardModifiers> clickModifiers_;
};

} // namespace zelvora
