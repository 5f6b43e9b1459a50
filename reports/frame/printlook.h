#pragma once
// How the print windows look: the standard sans-serif dialog font, 8.25 point
// bold, the 13.5 point bold heading, and the fit of texts to their places.
#include <QFont>

class QWidget;

namespace qm::print {
// At the user's larger font both grow in step with it.
QFont dialogFont();
QFont headingFont();

// The twips of the layout were measured with the original platform's fonts;
// where this platform's fonts are wider a caption grows into free space or
// gets smaller to show its whole text, and a window grows to show every
// control it holds.
void fitToContents(QWidget *window);
} // namespace qm::print
