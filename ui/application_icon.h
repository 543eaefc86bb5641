// The application icon of the window and the Info window: the PNG sizes that
// are installed for the desktop, built into the program.
#pragma once

#include <QIcon>

namespace zelvora {

QIcon ApplicationIcon();

} // namespace zelvora
