// Value texts of the grid, the CSV export and the report. Numbers are
// formatted without the C library's locale; the caller passes the decimal
// separator of the user's locale.
#pragma once

#include <string>

#include "field_table.h"

namespace zelvora {

// At most 15 significant digits, trailing zeros and separator dropped, no
// grouping; exponent form ("1.5E+20", "1E-07") outside 1e-5 <= |v| < 1e15,
// judged after the rounding to 15 digits (999999999999999.9 reads "1E+15").
// NaN reads "NaN", infinities "Infinity" and "-Infinity"; -0 reads "0".
std::string GeneralText(double value, char decimalSeparator);

// Format "0.00": the value's 15-significant-digit decimal rounded half away
// from zero to two decimals; "-" for any negative value ("-0.00" for -0.001).
std::string TwoDecimalText(double value, char decimalSeparator);

// The text by the field's display format.
std::string ValueText(DisplayFormat format, double value, char decimalSeparator);

} // namespace zelvora
