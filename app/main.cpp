// zelvora: the window program. Files named on the command line are loaded
// as the open commands load them, chosen by their extension.
#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "ui/application_icon.h"
#include "ui/form1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("zelvora");
    QApplication::setWindowIcon(zelvora::ApplicationIcon());

    zelvora::Form1 window;
    window.show();

    const QStringList files = QApplication::arguments().mid(1);
    if (!files.isEmpty()) QTimer::singleShot(0, &window, [&window, files] { window.OpenFiles(files); });
    return QApplication::exec();
}
