// The program's version line, shown by the Info window and by
// zelvora-decode --version.
#pragma once

namespace zelvora {

inline constexpr const char* kVersionLine = "Version 0.2    (21 Jul 2020)";

} // namespace zelvora
