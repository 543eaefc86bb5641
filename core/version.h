// The program's version line, shown by the Info window and by
// zelvora-decode --version. The version and its date come from the build
// (project() and ZELVORA_RELEASE_DATE in CMakeLists.txt).
#pragma once

#include "version_config.h"

namespace zelvora {

inline constexpr const char* kVersionLine = "Version " ZELVORA_VERSION "    (" ZELVORA_RELEASE_DAY ")";

} // namespace zelvora
