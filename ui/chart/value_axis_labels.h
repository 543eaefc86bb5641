// Labels of the chart's value axis in one style in every locale: plain
// digits while the axis stays below ten million, otherwise a mantissa and a
// power of ten ("1.5·10⁷"), never the locale's own exponent notation
// ("5E+06" in one locale, "5·10⁶" in another).
#pragma once

#include <QChar>
#include <QString>
#include <qcustomplot.h>

namespace zelvora {

// Axes whose largest value in magnitude reaches this use the power form.
inline constexpr double kPlainAxisLimit = 1e7;
// Axes whose largest value in magnitude stays below this use it too.
inline constexpr double kPlainAxisSmallest = 1e-3;

// The label of `tick` on an axis whose ticks lie `step` apart; `powerForm`
// when the whole axis uses the power form. Decimals as the step needs them.
QString ValueAxisLabel(double tick, double step, bool powerForm, QChar decimalPoint);

// Whether an axis over [lower, upper] is labelled in the power form.
bool NeedsPowerForm(double lower, double upper);

// The value axis' ticker: QCustomPlot's tick placement, these labels.
class ValueAxisTicker : public QCPAxisTicker {
public:
    void SetRange(double lower, double upper) { powerForm_ = NeedsPowerForm(lower, upper); }

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

private:
    bool powerForm_ = false;
    double step_ = 1.0;
};

} // namespace zelvora
