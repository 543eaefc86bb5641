// Writes one setting back into conf.ini and leaves every other line as it is.
#pragma once

#include <string>
#include <string_view>

namespace zelvora {

// Sets `key` to `value` in the settings file at `confPath` (created when
// missing, with its folder) through the safe writer. False when the file
// could not be written, or exists but could not be read (it is then left as
// it is); the caller decides whether that is worth a message.
bool WriteConfSetting(const std::string& confPath, std::string_view key, std::string_view value);

} // namespace zelvora
