/*
 * Builds the Info window by hand as a fixed-size, ownerless top-level widget on a white
 * background. It holds labels at fixed rectangles, a sunken frame holding the version line, a
 * picture and a grey, word-wrapped disclaimer. Every label is made by AddLabel; AddContactText
 * only adds an underline and blue text on top. When a primary screen exists, the window centres
 * itself on that screen's available area.
 */
#include "info_window.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "core/version.h"
#include "application_icon.h"
#include "drawn_pictures.h"
#include "twips.h"
#include "window_fonts.h"

namespace zelvora {
namespace {

// The label belongs to parent through Qt's object tree, so no caller deletes it. The geometry is
// in the parent's coordinates.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

// Looks like a link and does nothing, as the window reacts to no click.
QLabel* AddContactText(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    QLabel* label = AddLabel(parent, name, text, geometry);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    return label;
}

} // namespace

InfoWindow::InfoWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("Info");
    // With no parent and WA_DeleteOnClose, closing the window frees it, so any pointer kept to it
    // dangles after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Info");
    setWindowIcon(ApplicationIcon());
    setFixedSize(Twips(8280), Twips(5295));
    setFont(SansFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);

    AddLabel(this, "Label1", kInfoTitle, TwipsRect(120, 120, 3855, 375))->setFont(SansFont(13.5));
    AddLabel(this, "Label3", "Zelvora ground-station team", TwipsRect(120, 600, 3255, 255));
    AddLabel(this, "Label4", "decoder, charts and exports", TwipsRect(120, 840, 3255, 255));
    AddLabel(this, "Label8", "Harnox", TwipsRect(120, 1080, 735, 255))->setFont(SansFont(8.25, true));

    auto* frame = new QFrame(this);
    frame->setObjectName("Frame1");
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(TwipsRect(120, 1440, 3375, 615));
    // This label is a child of the frame, so its rectangle is measured from the frame's corner,
    // not the window's.
    QLabel* version = AddLabel(frame, "Label2", kVersionLine, TwipsRect(120, 240, 3135, 255));
    version->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    AddLabel(this, "Label5", "E-Mail:", TwipsRect(120, 2280, 855, 255));
    AddContactText(this, "Label6", "team@zelvora.example", TwipsRect(1080, 2280, 1815, 255));
    AddLabel(this, "Label7", "Web:", TwipsRect(120, 2520, 615, 255));
    AddContactText(this, "Label9", "zelvora.example/beacon", TwipsRect(1080, 2520, 1815, 255));

    QLabel* image = AddLabel(this, "Image1", QString(), TwipsRect(5040, 120, 3120, 3315));
    image->setPixmap(SatellitePicture());

    QLabel* disclaimer = AddLabel(this, "Label11", kDisclaimer, TwipsRect(120, 3600, 8055, 1455));
    disclaimer->setWordWrap(true);
    disclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    disclaimer->setFont(SansFont(8.25));
    // Only the disclaimer's own palette copy is changed, so its text alone turns grey while the
    // other labels keep black.
    QPalette grey = disclaimer->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    disclaimer->setPalette(grey);

    // The fixed size is already set, so rect() is final here. For a 552×353 window on a 1920×1040
    // area at the origin, the two centres are (959,519) and (275,176), which moves the window to
    // (684,343). With no screen, the window stays where Qt puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace zelvora
