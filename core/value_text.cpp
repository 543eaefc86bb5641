/*
 * Turns doubles into the text of a field value. Each finite value is first rounded by ToDecimal15
 * to a 15-significant-digit decimal. GeneralText and TwoDecimalText then work only on those digits
 * and their exponent, so their rounding looks at no binary digits beyond them. Non-finite values
 * skip the decimal and share one spelling in both forms. The decimal separator is inserted as
 * given and never taken from a locale.
 */
#include "value_text.h"

#include <charconv>
#include <cmath>

namespace zelvora {

namespace {

constexpr int kSignificantDigits = 15;

// A finite, non-negative value as its 15-significant-digit decimal:
// value = 0.digits * 10^(exponent + 1), digits[0] non-zero unless the value is 0.
struct Decimal15 {
    char digits[kSignificantDigits];
    int exponent;
};

// Scientific form with 14 decimals always reads "d.dddddddddddddde±NN", with 'e' at index 16, so
// the digits sit at indices 0 and 2..15. For example, 1234.5 gives "1.23450000000000e+03": digits
// "123450000000000" and exponent 3. Callers pass only finite, non-negative values.
Decimal15 ToDecimal15(double magnitude) {
    // to_chars ignores the C library's locale, which Qt sets from the environment.
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                      kSignificantDigits - 1);
    Decimal15 decimal{};
    decimal.digits[0] = text[0];
    for (int i = 1; i < kSignificantDigits; ++i) decimal.digits[i] = text[i + 1]; // skip the point
    const char* e = text + kSignificantDigits + 1;                                 // at 'e'
    // from_chars accepts no leading '+', so that sign is skipped, while a '-' stays and makes the
    // exponent negative.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), result.ptr, decimal.exponent);
    return decimal;
}

const char* NonFiniteText(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

} // namespace

std::string GeneralText(double value, char decimalSeparator) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    if (value == 0) return "0"; // -0 included
    const Decimal15 decimal = ToDecimal15(std::fabs(value));
    int used = kSignificantDigits;
    while (used > 1 && decimal.digits[used - 1] == '0') --used;
    const std::string_view digits(decimal.digits, static_cast<std::size_t>(used));
    const int exponent = decimal.exponent;

    std::string text = value < 0 ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        text += digits[0];
        if (used > 1) {
            text += decimalSeparator;
            text += digits.substr(1);
        }
        text += exponent < 0 ? "E-" : "E+";
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) text += '0';
        text += std::to_string(magnitude);
    } else if (exponent >= 0) {
        // For example, 1500 has digits "15" and exponent 3, so it needs four integer digits: "15"
        // padded with two zeros.
        const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            text += digits;
            text.append(intDigits - digits.size(), '0');
        } else {
            text += digits.substr(0, intDigits);
            text += decimalSeparator;
            text += digits.substr(intDigits);
        }
    } else {
        // For example, 0.00012 has exponent -4: "0", the separator, three zeros, then "12".
        text += '0';
        text += decimalSeparator;
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    }
    return text;
}

std::string TwoDecimalText(double value, char decimalSeparator) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    const Decimal15 decimal = ToDecimal15(std::fabs(value));
    // Hundredths of the 15-digit decimal, rounded half away from zero on that
    // decimal (not on the binary value: 1.00499999999999989 reads 1.01).
    const int kept = decimal.exponent + 1 + 2;
    std::string hundredths;
    if (kept >= kSignificantDigits) {
        hundredths.assign(decimal.digits, kSignificantDigits);
        hundredths.append(static_cast<std::size_t>(kept - kSignificantDigits), '0');
    } else if (kept >= 0) {
        hundredths.assign(decimal.digits, static_cast<std::size_t>(kept));
        if (decimal.digits[kept] >= '5') {
            int i = kept - 1;
            while (i >= 0 && hundredths[static_cast<std::size_t>(i)] == '9') hundredths[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0) ++hundredths[static_cast<std::size_t>(i)];
            else hundredths.insert(hundredths.begin(), '1');
        }
    }
    // Padding to at least three digits leaves one integer digit: 0.05 keeps "5", padded to "005"
    // and read as "0.05".
    if (hundredths.size() < 3) hundredths.insert(0, 3 - hundredths.size(), '0');

    std::string text = value < 0 ? "-" : ""; // -0.001 reads -0.00; -0 reads 0.00
    text.append(hundredths, 0, hundredths.size() - 2);
    text += decimalSeparator;
    text.append(hundredths, hundredths.size() - 2, 2);
    return text;
}

// Any format other than TwoDecimals takes the general text.
std::string ValueText(DisplayFormat format, double value, char decimalSeparator) {
    return format == DisplayFormat::TwoDecimals ? TwoDecimalText(value, decimalSeparator)
                                                : GeneralText(value, decimalSeparator);
}

} // namespace zelvora
