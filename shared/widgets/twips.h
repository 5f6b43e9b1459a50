#pragma once
// Placement in twips: 1,440 to the inch at the screen's logical resolution.
#include <QRect>
#include <Qt>

class QLabel;
class QWidget;

namespace qm {
int twips(int t); // to device-independent pixels
QRect twipsRect(int left, int top, int width, int height);
// Places a child control; for a top-level window, left/top place the window
// and width/height give its outer size.
void placeTwips(QWidget *w, int left, int top, int width, int height);
// The designs' label boxes were measured for the original screen font; where
// this platform's font is wider, the label's text is made smaller until it
// fits its box, so the layout keeps its places and no text is cut off.
void shrinkToFit(QLabel *label);
// Where this platform's font makes a caption wider than its design box, the
// control is widened to show it whole: it keeps its left edge (AlignLeft),
// its right edge (AlignRight) or its middle (AlignHCenter), and stays within
// `left` and `right` (pixels in its parent), sliding back inside them when it
// would pass one. A label still too wide between them takes a smaller font.
void growToFit(QWidget *control, Qt::Alignment keep, int left, int right);
// Makes every caption of a window show whole and clear of the controls
// beside it: a label (or button) narrower than its text grows, away from the
// box it names; a label that reaches into its box moves left out of it; where
// the room left of the box is too small, the box moves right by what is
// missing. The designs' places stay wherever the text fits.
void clearCaptions(QWidget *window);
// The least room kept between a caption and a control beside it.
int captionGap();
} // namespace qm
