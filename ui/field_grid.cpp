#include "field_grid.h"

#include <QGroupBox>
#include <QLabel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QKeyEvent>
#include <QRadioButton>
#include <algorithm>

#include "core/field_table.h"
#include "fitted_text.h"
#include "frame_style.h"
#include "qt_text.h"
#include "twips.h"
#include "window_colors.h"
#include "window_fonts.h"

namespace zelvora {
namespace {

enum class GridFrame { Stm32, Avr };

struct GridPlace {
    GridFrame frame;
    int row;    // from 1
    int column; // 1..3
};

// Where each field stands, by field index.
constexpr std::array<GridPlace, kFieldCount> kGridPlaces = {{
    {GridFrame::Stm32, 1, 1},  {GridFrame::Stm32, 1, 2},  {GridFrame::Stm32, 1, 3},  // 0..2
    {GridFrame::Stm32, 2, 1},  {GridFrame::Stm32, 2, 2},  {GridFrame::Stm32, 2, 3},  // 3..5
    {GridFrame::Stm32, 3, 1},  {GridFrame::Stm32, 3, 2},  {GridFrame::Stm32, 3, 3},  // 6..8
    {GridFrame::Stm32, 4, 1},  {GridFrame::Stm32, 4, 2},  {GridFrame::Stm32, 4, 3},  // 9..11
    {GridFrame::Stm32, 5, 1},  {GridFrame::Stm32, 5, 2},                              // 12, 13
    {GridFrame::Stm32, 6, 1},  {GridFrame::Stm32, 6, 2},  {GridFrame::Stm32, 6, 3},  // 14..16
    {GridFrame::Stm32, 7, 3},                                                         // 17
    {GridFrame::Stm32, 7, 1},  {GridFrame::Stm32, 7, 2},                              // 18, 19
    {GridFrame::Stm32, 8, 1},  {GridFrame::Stm32, 8, 2},  {GridFrame::Stm32, 8, 3},  // 20..22
    {GridFrame::Stm32, 9, 1},  {GridFrame::Stm32, 9, 2},  {GridFrame::Stm32, 9, 3},  // 23..25
    {GridFrame::Stm32, 10, 1}, {GridFrame::Stm32, 10, 2}, {GridFrame::Stm32, 10, 3}, // 26..28
    {GridFrame::Stm32, 5, 3},                                                         // 29
    {GridFrame::Stm32, 11, 1}, {GridFrame::Stm32, 11, 2}, {GridFrame::Stm32, 11, 3}, // 30..32
    {GridFrame::Stm32, 12, 1}, {GridFrame::Stm32, 12, 2},                             // 33, 34
    {GridFrame::Avr, 1, 1},    {GridFrame::Avr, 1, 2},    {GridFrame::Avr, 1, 3},    // 35..37
    {GridFrame::Avr, 2, 1},    {GridFrame::Avr, 2, 2},    {GridFrame::Avr, 2, 3},    // 38..40
    {GridFrame::Avr, 3, 1},    {GridFrame::Avr, 3, 2},    {GridFrame::Avr, 3, 3},    // 41..43
    {GridFrame::Avr, 4, 1},                                                           // 44
}};

constexpr int kOptionX[] = {120, 3480, 6840};
constexpr int kValueX[] = {2040, 5400, 8760};
constexpr int kUnitX[] = {2880, 6240, 9600};
constexpr int kRowStep = 240;
constexpr int kOptionWidth = 1815;
constexpr int kValueWidth = 735;
constexpr int kValueHeight = 285;
constexpr int kUnitWidth = 375;
constexpr int kLabelHeight = 255;
constexpr int kColumnCount = 3;

constexpr int kWideValueField = 34;          // its value box is twice as wide
constexpr int kWideValueWidth = 1455;
constexpr QPoint kWideUnitPlace{14520, 360}; // in the window area, beyond its right edge
// The widest count a frame carries (32 bits): ten digits.
constexpr const char* kTenDigitText = "4294967295";
constexpr int kNarrowUnitFields[] = {31, 32, 33};

void SetBoxColor(QLineEdit* box, const QColor& color) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, color);
    box->setPalette(palette);
}

QGroupBox* MakeFrame(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    frame->setGeometry(geometry);
    frame->setFont(SansFont(8.25, true));
    StyleFrame(frame, kFrameCaptionColor);
    return frame;
}

// Children of a frame take the window's text colour, not the caption's.
void UseBlackText(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    widget->setPalette(palette);
    widget->setFont(SansFont());
}

// The whole control answers a click, not only its circle and caption text.
class OptionButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A value box that draws a heavy frame inside its border while its value is
// out of limits, the cue that does not rely on colour.
class ValueBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    void SetFramed(bool framed) {
        if (framed == framed_) return;
        framed_ = framed;
        update();
    }
    // The grid's rows overlap: the box below covers this one's lowest
    // pixels, and the frame is drawn above them so that it shows whole.
    void SetCoveredBelow(int pixels) { coveredBelow_ = pixels; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QLineEdit::paintEvent(event);
        if (!framed_) return;
        QPainter painter(this);
        painter.setPen(QPen(kLimitFrameColor, kLimitFrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        const int half = kLimitFrameWidth / 2;
        painter.drawRect(rect().adjusted(half, half, -half, -half - coveredBelow_));
    }

private:
    bool framed_ = false;
    int coveredBelow_ = 0;
};

// True when another value box stands right below the field's, over its foot.
bool HasBoxBelow(int field) {
    const GridPlace& place = kGridPlaces[static_cast<std::size_t>(field)];
    for (const GridPlace& other : kGridPlaces)
        if (other.frame == place.frame && other.column == place.column && other.row == place.row + 1) return true;
    return false;
}

} // namespace

FieldGrid::FieldGrid(QWidget* tabPage, QPoint pageOrigin, QWidget* windowArea) : QObject(tabPage) {
    const QPoint origin = -pageOrigin;
    Frame2 = MakeFrame(tabPage, "Frame2", "STM32", TwipsRect(120, 360, 10095, 3255).translated(origin));
    Frame4 = MakeFrame(tabPage, "Frame4", "AVR", TwipsRect(120, 3720, 10095, 1335).translated(origin));

    for (int i = 0; i < kFieldCount; ++i) {
        const GridPlace& place = kGridPlaces[static_cast<std::size_t>(i)];
        QGroupBox* frame = place.frame == GridFrame::Stm32 ? Frame2 : Frame4;
        const int column = place.column - 1;
        const int y = kRowStep * place.row;

        auto* option = new OptionButton(frame);
        option->setObjectName("Option1");
        option->setProperty("index", i);
        option->setAutoExclusive(false);
        option->setGeometry(TwipsRect(kOptionX[column], y, kOptionWidth, kLabelHeight));
        UseBlackText(option);
        connect(option, &QRadioButton::clicked, this, [this, i] { emit optionClicked(i); });
        option->installEventFilter(this);
        Option1[static_cast<std::size_t>(i)] = option;

        auto* value = new ValueBox(frame);
        value->setObjectName("Text1");
        value->setProperty("index", i);
        value->setReadOnly(true);
        value->setGeometry(TwipsRect(kValueX[column], y, i == kWideValueField ? kWideValueWidth : kValueWidth, kValueHeight));
        UseBlackText(value);
        SetBoxColor(value, kWindowColor);
        if (HasBoxBelow(i)) value->SetCoveredBelow(std::max(0, Twips(kValueHeight) - Twips(kRowStep)));
        Text1[static_cast<std::size_t>(i)] = value;

        auto* unit = new QLabel(i == kWideValueField ? windowArea : frame);
        unit->setObjectName("Label2");
        unit->setProperty("index", i);
        unit->setGeometry(i == kWideValueField ? TwipsRect(kWideUnitPlace.x(), kWideUnitPlace.y(), kUnitWidth, kLabelHeight)
                                               : TwipsRect(kUnitX[column], y, kUnitWidth, kLabelHeight));
        UseBlackText(unit);
        Label2[static_cast<std::size_t>(i)] = unit;
    }
    for (int i : kNarrowUnitFields) Label2[static_cast<std::size_t>(i)]->setFont(NarrowFont());
    // Every box has the same frame and margins: the room a text may take
    // is the box's width less a fixed part.
    const QLineEdit* box = Text1[0];
    tenDigitBoxWidth_ = QFontMetrics(SansFont()).horizontalAdvance(kTenDigitText) + box->width() - TextRoom(box, SansFont());

    // Part of the window's design; the grid reset does not write these.
    for (const FieldSpec& field : kFields) {
        if (!field.unitSetByReset && !field.unit.empty()) Label2[static_cast<std::size_t>(field.index)]->setText(Latin1(field.unit));
        if (!field.toolTipSetByReset && !field.toolTip.empty()) Option1[static_cast<std::size_t>(field.index)]->setToolTip(Latin1(field.toolTip));
    }
}

void FieldGrid::ResetTexts() {
    for (const FieldSpec& field : kFields) {
        const auto i = static_cast<std::size_t>(field.index);
        Option1[i]->setText(Latin1(field.caption));
        if (field.unitSetByReset) Label2[i]->setText(Latin1(field.unit));
        if (field.toolTipSetByReset) Option1[i]->setToolTip(Latin1(field.toolTip));
        UpdateAccessibleTexts(i);
    }
}

void FieldGrid::ClearValues() {
    for (std::size_t i = 0; i < Text1.size(); ++i) {
        SetFittedText(Text1[i], SansFont(), QString());
        Text1[i]->setToolTip(QString());
        Text1[i]->setAccessibleDescription(QString());
        states_[i] = LimitState::Green;
        ApplyBoxLook(i);
        UpdateAccessibleTexts(i);
    }
}

void FieldGrid::UpdateAccessibleTexts(std::size_t i) {
    // Field 34's unit label lies outside the visible area: a screen reader
    // gets the unit from the names, as a sighted user gets it from the tool tip.
    const QString caption = Option1[i]->text();
    const QString unit = Label2[i]->text();
    const QString value = Text1[i]->text();
    Option1[i]->setAccessibleName(caption);
    Option1[i]->setAccessibleDescription(value.isEmpty() ? QString("no value")
                                         : unit.isEmpty() ? value : value + ' ' + unit);
    Text1[i]->setAccessibleName(unit.isEmpty() ? caption : caption + " (" + unit + ")");
}

int FieldGrid::FieldTowards(int index, int arrowKey) const {
    // A field's place as one number that sorts in reading order.
    const auto order = [](int field) {
        const GridPlace& place = kGridPlaces[static_cast<std::size_t>(field)];
        return (place.frame == GridFrame::Stm32 ? 0 : 1000) + place.row * 10 + place.column;
    };
    const bool forward = arrowKey == Qt::Key_Right || arrowKey == Qt::Key_Down;
    const bool sameColumn = arrowKey == Qt::Key_Up || arrowKey == Qt::Key_Down;
    if (!forward && !sameColumn && arrowKey != Qt::Key_Left) return -1;
    const int from = order(index);
    int best = -1;
    for (int field = 0; field < kFieldCount; ++field) {
        if (sameColumn && kGridPlaces[static_cast<std::size_t>(field)].column != kGridPlaces[static_cast<std::size_t>(index)].column)
            continue;
        const int at = order(field);
        if (forward ? at <= from : at >= from) continue;
        if (best < 0 || (forward ? at < order(best) : at > order(best))) best = field;
    }
    return best;
}

bool FieldGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int index = watched->property("index").toInt();
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down: {
                const int target = FieldTowards(index, key->key());
                if (target >= 0) Option1[static_cast<std::size_t>(target)]->setFocus(Qt::TabFocusReason);
                return true; // at the edge the focus stays
            }
            default:
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void FieldGrid::SetValueTexts(const std::array<std::string, kFieldCount>& texts,
                              const std::array<ValueMark, kFieldCount>& marks) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const ValueMark& mark = marks[i];
        QString text = Latin1(texts[i]);
        if (!text.isEmpty() && !mark.word.empty()) text += ' ' + Latin1(mark.word);
        SetFittedText(Text1[i], SansFont(), text);
        // The tip reads the value whole, with its unit (field 34's unit is not on screen).
        const QString unit = Label2[i]->text();
        QString tip = text.isEmpty() || unit.isEmpty() ? text : text + ' ' + unit;
        const QString note = text.isEmpty() ? QString() : Latin1(mark.note);
        if (!note.isEmpty()) tip += '\n' + note;
        // What the field is, beside what the limits say of it.
        const QString fieldTip = Option1[i]->toolTip();
        if ((!note.isEmpty() || !mark.word.empty()) && !fieldTip.isEmpty()) tip += '\n' + fieldTip;
        Text1[i]->setToolTip(tip);
        Text1[i]->setAccessibleDescription(note);
        states_[i] = text.isEmpty() ? LimitState::Green : mark.state;
        ApplyBoxLook(i);
        UpdateAccessibleTexts(i);
    }
}

void FieldGrid::Spread(int extraWidth) {
    const int perColumn = std::max(0, extraWidth) / kColumnCount;
    const int widen = std::clamp(tenDigitBoxWidth_ - Twips(kValueWidth), 0, perColumn);
    // The rest parts the columns: a caption stays beside its value.
    for (int i = 0; i < kFieldCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const GridPlace& place = kGridPlaces[k];
        const int column = place.column - 1;
        const int shift = column * perColumn; // what the columns on the left took
        const int y = Twips(kRowStep * place.row);
        Option1[k]->move(Twips(kOptionX[column]) + shift, y);
        const int valueWidth = i == kWideValueField ? Twips(kWideValueWidth) + 2 * widen : Twips(kValueWidth) + widen;
        Text1[k]->setGeometry(Twips(kValueX[column]) + shift, y, valueWidth, Twips(kValueHeight));
        const QPoint unit = i == kWideValueField ? QPoint(Twips(kWideUnitPlace.x()) + std::max(0, extraWidth), Twips(kWideUnitPlace.y()))
                                                 : QPoint(Twips(kUnitX[column]) + shift + widen, y);
        Label2[k]->move(unit);
        // The box keeps the value's whole text; its font follows the new width.
        SetFittedText(Text1[k], SansFont(), Text1[k]->text());
    }
}

void FieldGrid::Highlight(int index) {
    selected_ = index;
    for (int i = 0; i < kFieldCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        ApplyBoxLook(k);
        Option1[k]->setChecked(i == index);
    }
}

void FieldGrid::ApplyBoxLook(std::size_t i) {
    QLineEdit* box = Text1[i];
    // Before any selection the boxes keep the window's colour, as designed.
    QColor base = selected_ < 0 ? kWindowColor : i == static_cast<std::size_t>(selected_) ? kSelectedValueColor : kOtherValueColor;
    QColor text = Qt::black;
    if (states_[i] == LimitState::Yellow) {
        base = kLimitYellowColor;
        text = kLimitYellowTextColor;
    } else if (states_[i] == LimitState::Red) {
        base = kLimitRedColor;
        text = kLimitRedTextColor;
    }
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    box->setPalette(palette);
    static_cast<ValueBox*>(box)->SetFramed(states_[i] != LimitState::Green);
}

} // namespace zelvora
