#pragma once
// The suite's icon, drawn once as SVG (quillmark.svg in the resources) and
// used for every window, the desktop entry and the installed PNG sizes.
#include <QIcon>
#include <QImage>
#include <QString>

namespace qm::art {

// The icon's SVG file in the resources.
QString suiteIconFile();

// The icon drawn at size × size pixels on a transparent ground.
QImage suiteIconImage(int size);

// The icon in the sizes a window system asks for.
QIcon suiteIcon();

} // namespace qm::art
