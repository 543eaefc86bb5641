#include "intake/satnogs_signatures.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "core/frame_kind.h"

namespace zelvora {
namespace {

// The payload is searched as text: hex digits without separators may match
// at an odd digit, and the text may hold other characters. Both signatures
// begin with the same run of 0x55 bytes, whose text is a run of '5' ended by
// a digit that is not '5', so a match ends a run of at least that many '5';
// one scan finds such runs and checks each signature's tail after it.
constexpr std::size_t LeadingFives(const auto& signature) {
    std::size_t n = 0;
    while (n < signature.size() && signature[n] == 0x55) ++n;
    return n;
}
constexpr std::size_t kFiveBytes = LeadingFives(kStmSignature);
static_assert(kFiveBytes == LeadingFives(kAvrSignature), "both signatures begin with the same run of 0x55");
static_assert(kFiveBytes >= 1);
constexpr std::size_t kFivesRun = 2 * kFiveBytes;

// The hex text of a signature's bytes after its run of 0x55, upper case.
template <std::size_t N>
constexpr std::array<char, 2 * (N - kFiveBytes)> TailText(const std::array<std::uint8_t, N>& signature) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<char, 2 * (N - kFiveBytes)> text{};
    for (std::size_t i = kFiveBytes; i < N; ++i) {
        text[2 * (i - kFiveBytes)] = digits[signature[i] >> 4];
        text[2 * (i - kFiveBytes) + 1] = digits[signature[i] & 15];
    }
    return text;
}
constexpr auto kStmTailText = TailText(kStmSignature);
constexpr auto kAvrTailText = TailText(kAvrSignature);
constexpr std::string_view kStmTail(kStmTailText.data(), kStmTailText.size());
constexpr std::string_view kAvrTail(kAvrTailText.data(), kAvrTailText.size());

// The tail is compared as it is written: that ignores the payload's letter
// case only while the tails hold no letter digits. A tail starting with '5'
// would lengthen the run that the scan looks for.
constexpr bool DigitsOnly(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}
static_assert(DigitsOnly(kStmTail) && DigitsOnly(kAvrTail), "tails are compared without folding letter case");
static_assert(kStmTail[0] != '5' && kAvrTail[0] != '5', "the run of '5' ends where the tail begins");

constexpr std::array<char, kFivesRun> kFives = [] {
    std::array<char, kFivesRun> fives{};
    fives.fill('5');
    return fives;
}();

} // namespace

SignatureHits FindSignatureTexts(std::string_view text) {
    SignatureHits hits;
    const char* const chars = text.data();
    const std::size_t size = text.size();
    // Every kFivesRun-th character is probed: a run that long covers one of them.
    std::size_t probe = kFivesRun - 1;
    while (probe < size) {
        if (chars[probe] != '5') {
            probe += kFivesRun;
            continue;
        }
        std::size_t runEnd = probe + 1;
        while (runEnd < size && chars[runEnd] == '5') ++runEnd;
        // The run is long enough exactly when the kFivesRun characters before
        // its end are all '5' (they cannot reach before the previous run).
        if (runEnd >= kFivesRun && std::memcmp(chars + runEnd - kFivesRun, kFives.data(), kFivesRun) == 0) {
            const std::string_view after = text.substr(runEnd);
            if (after.starts_with(kStmTail)) hits.stm = true;
            if (after.starts_with(kAvrTail)) hits.avr = true;
        }
        // The next run starts after runEnd; probing from runEnd + kFivesRun on covers it.
        probe = runEnd + kFivesRun;
    }
    return hits;
}

} // namespace zelvora
