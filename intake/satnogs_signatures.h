// The telemetry signatures searched in a SatNOGS payload's hex text.
#pragma once

#include <string_view>

namespace zelvora {

struct SignatureHits {
    bool stm = false;
    bool avr = false;
};

// Looks for the hex text of each signature anywhere in the payload text: at
// any digit, odd ones included, and between other characters.
SignatureHits FindSignatureTexts(std::string_view payload);

} // namespace zelvora
