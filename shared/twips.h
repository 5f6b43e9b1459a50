#pragma once
// Placement in twips: 1,440 to the inch at the screen's logical resolution.
#include <QRect>

class QWidget;

namespace qm {
int twips(int t); // to device-independent pixels
QRect twipsRect(int left, int top, int width, int height);
// Places a child control; for a top-level window, left/top place the window
// and width/height give its outer size.
void placeTwips(QWidget *w, int left, int top, int width, int height);
} // namespace qm
