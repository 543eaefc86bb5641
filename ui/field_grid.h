// The grid of the 45 fields in the frames "STM32" and "AVR": an option
// button (caption), a value box and a unit label per field. The controls are
// arrays indexed by field; each carries the objectName of its array
// ("Option1", "Text1", "Label2") and its field in the property "index".
#pragma once

#include <QObject>
#include <array>
#include <string>

#include "core/limits.h"
#include "core/telemetry_state.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace zelvora {

// What the limits say of a value on show: its state, the word its code
// stands for and the tool tip's line on the state (ISO-8859-1 bytes).
struct ValueMark {
    LimitState state = LimitState::Green;
    std::string word; // shown after the number: "1 Beacon"
    std::string note; // "red: above red_high 4.3"; empty for a field without bounds
};

class FieldGrid : public QObject {
    Q_OBJECT
public:
    // Builds Frame2 and Frame4 on the tab page; the unit label of field 34
    // belongs to the window area (outside its visible part).
    FieldGrid(QWidget* tabPage, QPoint pageOrigin, QWidget* windowArea);

    // Captions, the units set by the reset and the reset's tool tips. These
    // and the value texts also give each field's accessible texts: the
    // option button is named by its caption and described by the value with
    // its unit; the value box is named by caption and unit.
    void ResetTexts();
    void ClearValues();
    // Each value whole in its box (drawn smaller when it is wide), its tool
    // tip the value with its unit. The box's text stays the full value text,
    // followed by its word when the limits name its code. A yellow or red
    // state colours the box (red with white text) and draws a heavy frame
    // around it, which tells an out-of-limits value without its colour; the
    // tip adds the state's note and the field's own tip.
    void SetValueTexts(const std::array<std::string, kFieldCount>& texts,
                       const std::array<ValueMark, kFieldCount>& marks = {});
    // The selected field's box light yellow and its button chosen; every
    // other box white and button cleared. A box's limit state outranks the
    // selection's colour. The buttons sit in two frames, so exclusivity
    // across them is kept here.
    void Highlight(int index);

    // Lays the columns out for a grid `extraWidth` pixels wider than
    // designed: the value boxes widen first, up to the width a ten-digit
    // value needs at the window's font, and the rest parts the columns; the
    // values are fitted again. Field 34's unit label stays beyond
    // the window area's right edge.
    void Spread(int extraWidth);

    // The field next to `index` on screen in the direction of an arrow key
    // (Left and Right in reading order across rows and frames, Up and Down in
    // the same column); -1 at the edge. The arrow keys on an option button
    // move the focus there; Space then selects it as a click does.
    int FieldTowards(int index, int arrowKey) const;

    std::array<QRadioButton*, kFieldCount> Option1{};
    std::array<QLineEdit*, kFieldCount> Text1{};
    std::array<QLabel*, kFieldCount> Label2{};
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame4 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A left click (or the keyboard) on the option button of a field.
    void optionClicked(int index);

private:
    void UpdateAccessibleTexts(std::size_t index);
    // The box's colours from its limit state and the selection.
    void ApplyBoxLook(std::size_t index);

    int tenDigitBoxWidth_ = 0; // a value box that shows a ten-digit value at the window's font
    int selected_ = -1;
    std::array<LimitState, kFieldCount> states_{};
};

} // namespace zelvora
