// The File menu's "Recent Files": one command a remembered file, newest
// first, each reopening its file with the command that opened it.
#pragma once

#include <QObject>
#include <functional>

#include "recent_files.h"

class QAction;
class QMenu;

namespace zelvora {

class RecentFilesMenu : public QObject {
    Q_OBJECT
public:
    // Puts the submenu into `fileMenu` before `before`; `reopen` runs for the
    // chosen file.
    RecentFilesMenu(QMenu* fileMenu, QAction* before, const RecentFiles& files,
                    std::function<void(const RecentFile&)> reopen, QObject* parent);

    // Builds the commands again from the list; disabled while it is empty.
    void Refresh();

private:
    QMenu* menu_ = nullptr;
    const RecentFiles& files_;
    std::function<void(const RecentFile&)> reopen_;
};

// A command's caption: "&3 pass.kss — /data/passes (KISS)", a long folder
// shortened in its middle; the number is its mnemonic.
QString RecentFileCaption(std::size_t index, const RecentFile& file);

} // namespace zelvora
