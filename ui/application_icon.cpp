#include "application_icon.h"

// The resources of a static library are registered by hand, once, from the
// global namespace.
static void RegisterIconResources() { Q_INIT_RESOURCE(application_icon); }

namespace zelvora {

QIcon ApplicationIcon() {
    static const bool registered = (RegisterIconResources(), true);
    (void)registered;
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addFile(QString(":/icons/zelvora-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace zelvora
