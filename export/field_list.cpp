/*
 * Lists the field table as text, one line per entry. Each of its five parts is followed by ';',
 * except the frame key, which is followed by CR LF.
 */
#include "export/field_list.h"

#include "core/field_table.h"

namespace zelvora {

std::string FieldListBytes() {
    std::string out;
    for (const FieldSpec& field : kFields) {
        out += std::to_string(field.index);
        out += ';';
        out += field.key;
        out += ';';
        out += field.caption;
        out += ';';
        out += field.unit;
        out += ';';
        out += FrameKeyOf(field.source);
        out += "\r\n";
    }
    return out;
}

} // namespace zelvora
