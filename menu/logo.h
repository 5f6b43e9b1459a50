#pragma once
// The suite's artwork, painted at startup so it is sharp at any screen scale:
// the product logo of the main menu and the window icon of the menu and the
// help viewer.
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace qm::art {

// The quill and the "Quillmark" wordmark on a transparent ground, sized to
// fill `logicalSize` at the given device pixel ratio.
QPixmap productLogo(QSize logicalSize, qreal devicePixelRatio);

// The quill on a rounded tile, in the sizes a window system asks for.
QIcon suiteIcon();

} // namespace qm::art
