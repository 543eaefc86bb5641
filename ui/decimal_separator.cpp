/*
 * Reads the default locale's decimal point and narrows it to a single Latin-1 char.
 */
#include "decimal_separator.h"

#include <QLocale>

namespace zelvora {

char LocaleDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() != 1 || point.front().unicode() > 0xFF) return '.';
    return point.front().toLatin1();
}

} // namespace zelvora
