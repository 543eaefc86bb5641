#include "recent_files_menu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "qt_text.h"

namespace zelvora {

namespace {

// Folders longer than this lose their middle: the start says where the tree
// is, the end which pass folder.
constexpr qsizetype kShownFolderChars = 50;
constexpr qsizetype kFolderHeadChars = 20;

QString ShownFolder(const QString& folder) {
    if (folder.size() <= kShownFolderChars) return folder;
    const qsizetype tail = kShownFolderChars - kFolderHeadChars - 1;
    return folder.left(kFolderHeadChars) + QChar(0x2026) + folder.right(tail);
}

} // namespace

QString RecentFileCaption(std::size_t index, const RecentFile& file) {
    // 1 to 9 take their digit as the mnemonic, the tenth its 0.
    const QString number = index < 9 ? QString("&%1").arg(index + 1) : QString("1&0");
    const QFileInfo info(PathText(file.path));
    // Passes of several stations often share a file name: the folder tells them apart.
    QString name = info.fileName() + QStringLiteral(" \u2014 ") + ShownFolder(info.path());
    name.replace("&", "&&"); // an "&" of the path is shown, not taken as a mnemonic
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
