// The user's SatNOGS DB API key: a secret. It comes from the environment
// (SATNOGS_DB_TOKEN) or from the key file <config>/zelvora/satnogs-db-token,
// which only its owner may read; never from the command line, where other
// users see it in the process list. Nothing here prints or logs it.
#pragma once

#include <optional>
#include <string>

namespace zelvora::net {

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config (the home folder of the password database when
// HOME is unset), as the window's settings find it.
std::string UserConfigHome();

// <configHome>/zelvora/satnogs-db-token.
std::string SatnogsDbKeyPath(const std::string& configHome);

struct KeyLookup {
    std::optional<std::string> key; // set when found and readable
    std::string error;              // otherwise why not, naming the file (never the key)
};

// SATNOGS_DB_TOKEN when set and not empty, else the key file at keyPath.
KeyLookup FindSatnogsDbKey(const std::string& keyPath);

// The key file: refused unless it is a regular file whose mode gives the
// group and others nothing; trailing white space (the newline an editor
// adds) is trimmed, and a key holding other control characters or spaces is refused.
KeyLookup ReadKeyFile(const std::string& path);

// Writes key (trimmed) to path with mode 0600 from its creation, through a
// temporary file renamed over it; the folder is made with 0700 when missing.
// False with error set (naming the path) on a failure.
bool SaveKeyFile(const std::string& path, const std::string& key, std::string& error);

} // namespace zelvora::net
