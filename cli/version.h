// The version line, as the Info window shows it.
#pragma once

namespace zelvora::cli {

inline constexpr const char* kVersionLine = "Version 0.2    (21 Jul 2020)";

} // namespace zelvora::cli
