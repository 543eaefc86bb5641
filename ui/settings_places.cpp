/*
 * Chooses the settings file and the default screenshot folder from the folders the caller passes,
 * and wraps the Qt lookups of the user's own folders.
 */
#include "settings_places.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace zelvora {

SettingsPlaces FindSettingsPlaces(const SettingsFolders& folders) {
    SettingsPlaces places;
    const QString besideProgram = folders.programFolder + "/conf.ini";
    // A conf.ini beside the program counts only if it is a regular file; otherwise the per-user
    // path is used, even before it exists.
    places.confPath = QFileInfo(besideProgram).isFile() ? besideProgram : folders.configHome + "/zelvora/conf.ini";
    const auto& isWritable = folders.isWritable ? folders.isWritable : FolderIsWritable;
    places.imageFolder = isWritable(folders.programFolder) ? folders.programFolder : folders.picturesFolder;
    return places;
}

bool FolderIsWritable(const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QString UserConfigHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

QString UserPicturesFolder() { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

} // namespace zelvora
