#pragma once
// The product logo of the main menu, painted at startup so it is sharp at any
// screen scale: the suite's icon beside the wordmark.
#include "suiteicon.h"

#include <QPixmap>
#include <QSize>

namespace qm::art {

// The icon and the "Quillmark" wordmark on a transparent ground, sized to
// fill `logicalSize` at the given device pixel ratio.
QPixmap productLogo(QSize logicalSize, qreal devicePixelRatio);

} // namespace qm::art
