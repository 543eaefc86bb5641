#include "load_progress.h"

#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "window_fonts.h"

namespace zelvora {
namespace {
constexpr int kButtonWidth = 46;
constexpr int kGap = 4;
constexpr int kBarSteps = 1000; // bytes of large loads pass int's range
} // namespace

LoadProgress::LoadProgress(QWidget* parent, QRect area)
    : QObject(parent), bar_(new QProgressBar(parent)), stop_(new QPushButton(kStopButtonText, parent)) {
    bar_->setObjectName("LoadProgress");
    stop_->setObjectName("LoadStop");
    bar_->setFont(SansFont());
    stop_->setFont(SansFont());
    bar_->setTextVisible(true);
    stop_->setToolTip("Stop the load after the current frame and keep what was read (Esc)");
    // The focus stays where the user left it.
    stop_->setFocusPolicy(Qt::NoFocus);
    Place(area);
    bar_->hide();
    stop_->hide();
    connect(stop_, &QPushButton::clicked, this, &LoadProgress::stopClicked);
}

void LoadProgress::Place(QRect area) {
    bar_->setGeometry(area.left(), area.top(), area.width() - kButtonWidth - kGap, area.height());
    stop_->setGeometry(area.right() + 1 - kButtonWidth, area.top(), kButtonWidth, area.height());
}

void LoadProgress::Begin(std::int64_t totalBytes) {
    total_ = totalBytes;
    read_ = 0;
    // Without a size the bar shows that something happens, not how much.
    bar_->setRange(0, total_ > 0 ? kBarSteps : 0);
    bar_->setValue(0);
    bar_->show();
    stop_->show();
    bar_->raise();
    stop_->raise();
}

void LoadProgress::Add(std::int64_t bytes) {
    read_ += bytes;
    if (total_ <= 0) return;
    // Files may grow while they are read: the bar stops at its end.
    bar_->setValue(static_cast<int>(std::min<std::int64_t>(kBarSteps, read_ * kBarSteps / total_)));
}

void LoadProgress::End() {
    bar_->hide();
    stop_->hide();
}

} // namespace zelvora
