// The status line while a load runs: a progress bar ("LoadProgress") of the
// bytes read of all the command's files and a Stop button ("LoadStop"). They
// stand over the record counter and scroll bar, which wait for the end of
// each file anyway, so that the status text keeps its whole width.
#pragma once

#include <QObject>
#include <QRect>
#include <cstdint>

class QProgressBar;
class QPushButton;
class QWidget;

namespace zelvora {

inline constexpr const char* kStopButtonText = "&Stop";

class LoadProgress : public QObject {
    Q_OBJECT
public:
    // `area` (in `parent`) is where the bar and the button stand.
    LoadProgress(QWidget* parent, QRect area);
    // Moves the bar and the button to `area`, as the window's size changes.
    void Place(QRect area);

    // A load of `totalBytes` begins; 0 when the size is unknown (a pipe).
    void Begin(std::int64_t totalBytes);
    void Add(std::int64_t bytes);
    void End();


signals:
    void stopClicked();

private:
    QProgressBar* bar_;
    QPushButton* stop_;
    std::int64_t total_ = 0;
    std::int64_t read_ = 0;
};

} // namespace zelvora
