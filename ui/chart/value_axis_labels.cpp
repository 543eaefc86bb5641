/*
 * Turns value-axis ticks into text. The ticker records the tick step as ticks are created, then
 * builds each label from tick, step and axis form. Plain labels take as many decimals as the step
 * needs. Power labels split each tick into its own mantissa and power of ten.
 */
#include "value_axis_labels.h"

#include <QLocale>
#include <cmath>

namespace zelvora {
namespace {

constexpr int kMostDecimals = 12;

// Decimals that show `value` (a tick step, or a mantissa step) without a
// rounding: 0.25 needs 2, 5 needs 0.
int DecimalsOf(double value) {
    // The relative tolerance absorbs binary rounding: 0.25 fails at 0 and 1 decimals (0.25, 2.5)
    // and passes at 2 (25).
    value = std::abs(value);
    for (int decimals = 0; decimals < kMostDecimals; ++decimals) {
        const double scaled = value * std::pow(10.0, decimals);
        if (std::abs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, scaled)) return decimals;
    }
    // A step no decimal count up to twelve can show gets twelve.
    return kMostDecimals;
}

QString Fixed(double value, int decimals, QChar decimalPoint) {
    // QString::number always writes '.', so the locale's decimal point is put in afterwards.
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith('-') && text.mid(1).toDouble() == 0.0) text.remove(0, 1); // no "-0"
    text.replace('.', decimalPoint);
    return text;
}

// Each decimal digit of the magnitude becomes its Unicode superscript; a negative exponent gets
// the superscript minus, so -3 gives "⁻³".
QString Superscript(int exponent) {
    static const QChar kDigits[] = {u'\u2070', u'\u00B9', u'\u00B2', u'\u00B3', u'\u2074',
                                    u'\u2075', u'\u2076', u'\u2077', u'\u2078', u'\u2079'};
    QString text;
    for (const QChar c : QString::number(std::abs(exponent))) text += kDigits[c.digitValue()];
    return exponent < 0 ? QChar(u'\u207B') + text : text;
}

} // namespace

bool NeedsPowerForm(double lower, double upper) {
    // An axis holding only zero stays plain, since 0 is not above 0.
    const double largest = std::max(std::abs(lower), std::abs(upper));
    return largest >= kPlainAxisLimit || (largest > 0.0 && largest < kPlainAxisSmallest);
}

QString ValueAxisLabel(double tick, double step, bool powerForm, QChar decimalPoint) {
    // A tick that is zero but for the steps' rounding is zero.
    if (std::abs(tick) < std::abs(step) * 1e-9) return QStringLiteral("0");
    if (!powerForm) return Fixed(tick, DecimalsOf(step), decimalPoint);
    // The exponent is taken per tick. For tick 15000000 with step 5000000, exponent 7 and mantissa
    // step 0.5 give one decimal: "1.5·10⁷".
    const int exponent = static_cast<int>(std::floor(std::log10(std::abs(tick))));
    const double scale = std::pow(10.0, exponent);
    QString mantissa = Fixed(tick / scale, DecimalsOf(step / scale), decimalPoint);
    // Trailing zeros say nothing in a mantissa: 1.50 is 1.5.
    if (mantissa.contains(decimalPoint)) {
        while (mantissa.endsWith('0')) mantissa.chop(1);
        if (mantissa.endsWith(decimalPoint)) mantissa.chop(1);
    }
    return mantissa + QChar(u'\u00B7') + QStringLiteral("10") + Superscript(exponent);
}

QVector<double> ValueAxisTicker::createTickVector(double tickStep, const QCPRange& range) {
    // QCPAxisTicker::generate creates the ticks before their labels, so getTickLabel reads this
    // tick's step.
    step_ = tickStep;
    return QCPAxisTicker::createTickVector(tickStep, range);
}

// QCustomPlot's format character and precision are ignored; an empty locale decimal point falls
// back to '.'.
QString ValueAxisTicker::getTickLabel(double tick, const QLocale& locale, QChar, int) {
    const QString point = locale.decimalPoint();
    return ValueAxisLabel(tick, step_, powerForm_, point.isEmpty() ? QChar('.') : point.front());
}

} // namespace zelvora
