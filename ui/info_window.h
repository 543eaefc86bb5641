// The Info window: title, authors, version, contact lines, a picture of the
// satellite and the disclaimer. Modeless and without an owner; it is deleted
// when closed.
#pragma once

#include <QWidget>

namespace zelvora {

inline constexpr const char* kInfoTitle = "Zelvora Telemetry Decoder";
inline constexpr const char* kDisclaimer =
    "THIS SOFTWARE IS PROVIDED AS IS, WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, "
    "INCLUDING ITS FITNESS FOR ANY PARTICULAR PURPOSE AND THE CORRECTNESS OF THE VALUES IT SHOWS. "
    "THE AUTHOR ACCEPTS NO LIABILITY FOR ANY DAMAGE OR LOSS, DIRECT OR INDIRECT, THAT THE USE OF "
    "THIS SOFTWARE OR THE INABILITY TO USE IT MAY CAUSE. YOU USE IT ENTIRELY AT YOUR OWN RISK.";

class InfoWindow : public QWidget {
    Q_OBJECT
public:
    InfoWindow();
};

} // namespace zelvora
