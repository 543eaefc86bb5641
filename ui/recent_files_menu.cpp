#include "recent_files_menu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "qt_text.h"

namespace zelvora {

QString RecentFileCaption(std::size_t index, const RecentFile& file) {
    // 1 to 9 take their digit as the mnemonic, the tenth its 0.
    const QString number = index < 9 ? QString("&%1").arg(index + 1) : QString("1&0");
    QString name = QFileInfo(PathText(file.path)).fileName();
    name.replace("&", "&&"); // a "&" of the name is shown, not taken as a mnemonic
    return QString("%1 %2 (%3)").arg(number, name, file.kind == OpenKind::Kiss ? "KISS" : "SatNOGS");
}

RecentFilesMenu::RecentFilesMenu(QMenu* fileMenu, QAction* before, const RecentFiles& files,
                                 std::function<void(const RecentFile&)> reopen, QObject* parent)
    : QObject(parent), files_(files), reopen_(std::move(reopen)) {
    menu_ = new QMenu("&Recent Files", fileMenu);
    menu_->setObjectName("MnuRecentFiles");
    fileMenu->insertMenu(before, menu_);
    Refresh();
}

void RecentFilesMenu::Refresh() {
    menu_->clear();
    const std::vector<RecentFile>& files = files_.Files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        QAction* action = menu_->addAction(RecentFileCaption(i, files[i]));
        action->setToolTip(PathText(files[i].path));
        action->setStatusTip(PathText(files[i].path));
        // A copy: the list changes when the file is opened again.
        const RecentFile file = files[i];
        connect(action, &QAction::triggered, this, [this, file] { reopen_(file); });
    }
    menu_->setEnabled(!files.empty());
}

} // namespace zelvora
