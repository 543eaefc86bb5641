/*
 * Checks the text of a value for display and export. GeneralText writes at most 15 significant
 * digits with trailing zeros dropped, and switches to an "E+NN" exponent form for large and very
 * small values. TwoDecimalText writes the whole integer part and two decimals. Both take the
 * decimal separator from the caller rather than from the C locale, and write NaN and the
 * infinities as words. ValueText picks one of the two by DisplayFormat.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "core/value_text.h"

namespace zelvora {
namespace {

struct TextCase {
    double value;
    const char* point;  // with '.' as the separator
    const char* comma;  // with ','
};

// As a double, 0.1 + 0.2 is not 0.3, but its 15-digit decimal is, so the text is "0.3"; negative
// zero is written without a sign.
TEST(GeneralText, FifteenSignificantDigitsTrailingZerosDropped) {
    const TextCase cases[] = {
        {0, "0", "0"},
        {-0.0, "0", "0"},
        {1234, "1234", "1234"},
        {-17, "-17", "-17"},
        {0.5, "0.5", "0,5"},
        {-2.5, "-2.5", "-2,5"},
        {3.3, "3.3", "3,3"},
        {0.1 + 0.2, "0.3", "0,3"},
        {4294967295.0, "4294967295", "4294967295"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1.23456789012345678, "1.23456789012346", "1,23456789012346"},
        {100, "100", "100"},
        {0.00001, "0.00001", "0,00001"},
        {0.000123, "0.000123", "0,000123"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(GeneralText(c.value, '.'), c.point) << c.point;
        EXPECT_EQ(GeneralText(c.value, ','), c.comma) << c.point;
    }
}

TEST(GeneralText, ExponentFormOutsideTheFixedRange) {
    const TextCase cases[] = {
        {1e15, "1E+15", "1E+15"},
        {999999999999999.9, "1E+15", "1E+15"}, // rounding to 15 digits reaches 1e15
        {999999999999999.0, "999999999999999", "999999999999999"},
        {1.5e20, "1.5E+20", "1,5E+20"},
        {-1.5e20, "-1.5E+20", "-1,5E+20"},
        {3.4028234663852886e38, "3.40282346638529E+38", "3,40282346638529E+38"},
        {1e300, "1E+300", "1E+300"},
        {1e-7, "1E-07", "1E-07"},
        {9.99e-6, "9.99E-06", "9,99E-06"},
        {-2.5e-10, "-2.5E-10", "-2,5E-10"},
        {std::ldexp(1.0, -149), "1.40129846432482E-45", "1,40129846432482E-45"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(GeneralText(c.value, '.'), c.point) << c.point;
        EXPECT_EQ(GeneralText(c.value, ','), c.comma) << c.point;
    }
}

TEST(ValueTexts, NonFiniteValues) {
    // Both functions share one signature, so the same checks run on each.
    for (auto text : {GeneralText, TwoDecimalText}) {
        EXPECT_EQ(text(NAN, '.'), "NaN");
        // The sign of NaN is dropped, while the sign of an infinity is kept.
        EXPECT_EQ(text(-NAN, ','), "NaN");
        EXPECT_EQ(text(INFINITY, '.'), "Infinity");
        EXPECT_EQ(text(-INFINITY, ','), "-Infinity");
    }
}

// -0.001 rounds to "-0.00" and keeps its sign, while -0.0 gives "0.00"; 9.995 carries over to
// "10.00"; even 3.4e38 is written out in full, never in exponent form.
TEST(TwoDecimalText, RoundsTheFifteenDigitDecimalHalfAwayFromZero) {
    const TextCase cases[] = {
        {21, "21.00", "21,00"},
        {-279, "-279.00", "-279,00"},
        {3.3, "3.30", "3,30"},
        {-20, "-20.00", "-20,00"},
        {0, "0.00", "0,00"},
        {-0.0, "0.00", "0,00"},
        {1.00499999999999989, "1.01", "1,01"}, // its 15-digit decimal is 1.005
        {2.675, "2.68", "2,68"},
        {0.125, "0.13", "0,13"},
        {-0.125, "-0.13", "-0,13"},
        {0.005, "0.01", "0,01"},
        {0.0049, "0.00", "0,00"},
        {-0.001, "-0.00", "-0,00"},
        {9.995, "10.00", "10,00"},
        {99.999, "100.00", "100,00"},
        {-279.29296875, "-279.29", "-279,29"},
        {1e-300, "0.00", "0,00"},
        {-1e-300, "-0.00", "-0,00"},
        {123456789012.345, "123456789012.35", "123456789012,35"},
        {3.4e38, "340000000000000000000000000000000000000.00", "340000000000000000000000000000000000000,00"},
        {3.4028234663852886e38, "340282346638529000000000000000000000000.00",
         "340282346638529000000000000000000000000,00"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(TwoDecimalText(c.value, '.'), c.point) << c.point;
        EXPECT_EQ(TwoDecimalText(c.value, ','), c.comma) << c.point;
    }
}

TEST(ValueText, FollowsTheDisplayFormat) {
    EXPECT_EQ(ValueText(DisplayFormat::General, 21, '.'), "21");
    EXPECT_EQ(ValueText(DisplayFormat::TwoDecimals, 21, '.'), "21.00");
}

TEST(ValueTexts, IgnoreTheCLibraryLocale) {
    // The name is copied into a string because the pointer that setlocale returns may change with
    // the next call. de_DE uses a comma, so a conversion that followed the locale would give
    // "1,5".
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    const std::string general = GeneralText(1.5, '.');
    const std::string twoDecimals = TwoDecimalText(1234.5, '.');
    const std::string exponent = GeneralText(1.5e20, '.');
    // The locale is put back before the checks, so later tests run under the old locale whatever
    // these checks find.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(general, "1.5");
    EXPECT_EQ(twoDecimals, "1234.50");
    EXPECT_EQ(exponent, "1.5E+20");
}

} // namespace
} // namespace zelvora
