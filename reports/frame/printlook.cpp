#include "printlook.h"

#include "look.h"
#include "twips.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>

namespace qm::print {

namespace {
// The design's sizes, grown in step with a larger font the user chose for
// the program; never smaller than the design's.
double scaled(double designPoints)
{
    const double chosen = QApplication::font().pointSizeF();
    return chosen > 8.25 ? designPoints * chosen / 8.25 : designPoints;
}
} // namespace

QFont dialogFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(scaled(8.25));
    f.setBold(true);
    return f;
}

QFont headingFont()
{
    QFont f = dialogFont();
    f.setPointSizeF(scaled(13.5));
    return f;
}

void fitToContents(QWidget *window)
{
    // A caption grows only into free space (or its text gets smaller), so
    // that it never runs under the box beside it.
    look::fitCaptions(window);
    const QRect used = window->childrenRect();
    const int margin = twips(120);
    const int w = std::max(window->width(), used.right() + 1 + margin);
    const int h = std::max(window->height(), used.bottom() + 1 + margin);
    if (w != window->width() || h != window->height())
        window->resize(w, h);
}

} // namespace qm::print
