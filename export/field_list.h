// The listing of the fields by key, for people and scripts that name fields
// (limits files, database columns, field lists on the command line).
#pragma once

#include <string>

namespace zelvora {

// One line per field in index order, "INDEX;KEY;CAPTION;UNIT;FRAME", FRAME
// being "stm" or "avr"; captions and units as the CSV export writes them
// (ISO-8859-1 bytes); lines end CR LF as in the CSV export.
std::string FieldListBytes();

} // namespace zelvora
