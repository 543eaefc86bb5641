// Where the window keeps its settings and pictures, so that it works both
// from its build or unpacked folder (conf.ini beside the program) and when
// installed, where the program's folder is not the user's to write.
#pragma once

#include <QString>
#include <functional>

namespace zelvora {

struct SettingsPlaces {
    QString confPath;    // the conf.ini read at start-up and written back
    QString imageFolder; // IMAGE_PATH when conf.ini does not set it
};

struct SettingsFolders {
    QString programFolder;  // where the program lies
    QString configHome;     // the user's configuration folder (XDG_CONFIG_HOME, ~/.config)
    QString picturesFolder; // the user's pictures folder
    // Whether new files may be made in a folder; FolderIsWritable when empty.
    std::function<bool(const QString&)> isWritable;
};

// conf.ini beside the program when it exists there, else
// <configHome>/zelvora/conf.ini (new keys are written there too; the folder
// is made on the first write). The screenshot folder is the program's folder
// when it is writable, else the pictures folder, so a screenshot works out of
// the box.
SettingsPlaces FindSettingsPlaces(const SettingsFolders& folders);

// An existing folder this process may make files in.
bool FolderIsWritable(const QString& folder);

// The user's folders as Qt finds them (XDG_CONFIG_HOME is honoured).
QString UserConfigHome();
QString UserPicturesFolder();

} // namespace zelvora
