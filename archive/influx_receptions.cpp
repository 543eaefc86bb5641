/*
 * Fills `out` with the receptions behind one exported record. For a file load it hands over to the
 * sources. With an archive it maps record n to its frame id, asks for that frame's receptions and
 * turns an unreadable time into no time.
 */
#include "archive/influx_receptions.h"

namespace zelvora::archive {

void InfluxReceptions::operator()(RecordRef record, std::vector<InfluxReception>& out) {
    if (archive_ == nullptr) return sources_.ReceptionsOf(state_, record, out);
    out.clear();
    const std::vector<std::int64_t>& frames = record.kind == FrameKind::Stm ? frames_.stm : frames_.avr;
    // A record number outside the frame list leaves `out` empty.
    if (record.n < 1 || static_cast<std::size_t>(record.n) > frames.size()) return;
    auto receptions = archive_->ReceptionsOfFrame(frames[static_cast<std::size_t>(record.n - 1)]);
    if (!receptions) {
        if (fault_.empty()) fault_ = archive_->Error();
        return;
    }
    // Kept in the member because the entries of `out` refer to its station text; they stay valid
    // until the next call replaces it.
    receptions_ = std::move(*receptions);
    for (const auto& reception : receptions_)
        out.push_back({reception.millis == kUnreadableMillis ? std::nullopt : std::optional(reception.millis),
                       reception.sourceKind, reception.station});
}

} // namespace zelvora::archive
