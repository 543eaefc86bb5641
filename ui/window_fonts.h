// The faces of the window: a proportional sans serif, a narrow one and a
// monospaced one, from the fonts every installation of ours carries.
#pragma once

#include <QFont>

namespace zelvora {

QFont SansFont(double pointSize = 8.25, bool bold = false);
QFont NarrowFont(double pointSize = 8.25);
QFont MonoFont(double pointSize = 8.25);

} // namespace zelvora
