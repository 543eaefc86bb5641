/*
 * Builds the TLM report text: ShownTextsOf copies captions and units from the field table and
 * value texts and the beacon label from a record view, and TlmReportBytes writes the banner, a
 * 52-character rule, the beacon label and one caption-value-unit line per field.
 */
#include "export/tlm_report.h"

#include "core/field_table.h"

namespace zelvora {

ShownTexts ShownTextsOf(const RecordView& view) {
    ShownTexts shown;
    for (const FieldSpec& field : kFields) {
        // Entries go by each field's own index, not by its place in kFields.
        const auto i = static_cast<std::size_t>(field.index);
        shown.captions[i] = std::string(field.caption);
        // The grid shows every unit of the table, field 34's "\xB5T" from the
        // window's design included.
        shown.units[i] = std::string(field.unit);
        shown.values[i] = view.valueTexts[i];
    }
    shown.beacon = view.beaconLabel;
    return shown;
}

std::string PadRight(const std::string& text, std::size_t width) {
    if (text.size() >= width) return text;
    std::string padded = text;
    padded.append(width - text.size(), ' ');
    return padded;
}

std::string TlmReportBytes(const ShownTexts& shown) {
    constexpr std::size_t kCaptionWidth = 20;
    constexpr std::size_t kRuleLength = 52;
    std::string out;
    out.reserve(4096);
    out += kReportBanner;
    out += "\r\n";
    out.append(kRuleLength, '=');
    out += "\r\n\r\n";
    out += shown.beacon;
    out += "\r\n\r\n";
    for (std::size_t i = 0; i < static_cast<std::size_t>(kFieldCount); ++i) {
        // Padding to 20 lines up the colons; a longer caption pushes its colon to the right.
        out += PadRight(shown.captions[i], kCaptionWidth);
        out += ": ";
        out += shown.values[i];
        out += ' ';
        out += shown.units[i];
        out += "\r\n";
    }
    return out;
}

} // namespace zelvora
