// The folder of the last file opened: the open dialogs start there, in this
// run and the next, as conf.ini keeps it under LAST_FOLDER.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

class LastFolder {
public:
    // `confPath`: the settings file written back; `remembered`: its
    // LAST_FOLDER value, if any.
    LastFolder(std::string confPath, std::optional<std::string> remembered);

    // Where the dialogs start; empty for the dialog's own default.
    QString Folder() const;
    // Takes the folder of `filePath` (file-system bytes); conf.ini is written
    // when it changes. A settings file that cannot be written is left as it
    // is: remembering a folder is a convenience, never worth a message.
    void Remember(const std::string& filePath);

private:
    std::string confPath_;
    std::string folder_;
};

// `confText` with LAST_FOLDER set to `folder`: its first line replaced, any
// later LAST_FOLDER line dropped, or a line appended; all other lines stay
// byte for byte. Lines end with CR LF.
std::string ConfTextWithLastFolder(std::string_view confText, std::string_view folder);

} // namespace zelvora
