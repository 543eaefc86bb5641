// "Plot X-Y...": which field goes across and which up. The X list holds all
// fields, the Y list the fields of the X field's frame kind but itself, so
// that every choice pairs records of one table record by record.
#pragma once

#include <QDialog>

class QComboBox;

namespace zelvora {

// The first choice offered: the two RSSI fields, whose tool tips speak of an X-Y graph.
inline constexpr int kFirstXyXField = 25; // RSSI FM TC
inline constexpr int kFirstXyYField = 26; // RSSI FM HAM

class XyFieldsDialog : public QDialog {
    Q_OBJECT
public:
    // Opens with xField and yField chosen (when they fit together).
    XyFieldsDialog(int xField, int yField, QWidget* parent = nullptr);

    int XField() const;
    int YField() const;
    // The combo boxes, for the keyboard and for tests: "XyXField", "XyYField".
    QComboBox* XList() const { return xList_; }
    QComboBox* YList() const { return yList_; }

private:
    // The Y list anew for the X field chosen, keeping its field when it still fits.
    void FillYList(int keep);

    QComboBox* xList_;
    QComboBox* yList_;
};

} // namespace zelvora
