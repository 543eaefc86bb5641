// The parts the window's small forms share: the line that says what to mend
// before the dialog may close, and the OK and Cancel buttons.
#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;
class QLabel;

namespace zelvora {

// Hidden until a reason is shown in it (dark red, wrapped); named "errorLabel".
QLabel* FormErrorLabel(QDialog* dialog);

// OK captioned `okText`, and Cancel; OK calls the dialog's accept(), which
// checks the form, Cancel its reject().
QDialogButtonBox* FormButtons(QDialog* dialog, const QString& okText);

} // namespace zelvora
