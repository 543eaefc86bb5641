// A CSV export collected whole, for tests that compare it.
#pragma once

#include <string>

#include "export/csv_export.h"

namespace zelvora::testing {

inline std::string CsvBytes(const TelemetryState& state, const CsvColumns& columns, char decimalSeparator) {
    std::string bytes;
    WriteCsv(state, columns, decimalSeparator, [&bytes](std::string_view piece) { bytes += piece; });
    return bytes;
}

} // namespace zelvora::testing
