/*
 * Converts twips, 1440 to the inch, into pixels, places widgets by them, and fits text into the
 * space by shrinking a label's font or widening a control.
 */
#include "twips.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace qm {

int twips(int t)
{
    double dpi = 96.0;
    if (auto *s = QGuiApplication::primaryScreen())
        dpi = s->logicalDotsPerInchX();
    // At 96 dpi, 15 twips make one pixel, and 100 twips give 6.67, rounded to 7.
    return int(std::lround(t * dpi / 1440.0));
}

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    if (w->isWindow()) {
        // The designs place their lowest controls close to the stated height,
        // so the client area takes nearly all of it; the window manager adds
        // its own title bar.
        w->move(twips(left), twips(top));
        w->resize(twips(width - 60), twips(height - 60));
    } else {
        w->setGeometry(twipsRect(left, top, width, height));
    }
}

void shrinkToFit(QLabel *label)
{
    QFont font = label->font();
    const QRect box = label->contentsRect();
    const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    auto fits = [&](const QFont &f) {
        // The very tall rectangle leaves the height free, so wrapped text is measured in full
        // before it is compared with the box.
        const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, box.width(), 1 << 20), flags, label->text());
        return need.width() <= box.width() && need.height() <= box.height();
    };
    // Stops near 6 points even if the text still does not fit.
    while (!fits(font) && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
}

void growToFit(QWidget *control, Qt::Alignment keep, int left, int right)
{
    const int need = control->sizeHint().width();
    QRect g = control->geometry();
    if (need <= g.width())
        return;
    const int width = std::min(need, right - left);
    // Keeps the right edge: with right() at 59 and a width of 80, left becomes -20, which the
    // checks below correct.
    if (keep & Qt::AlignRight)
        g.setLeft(g.right() + 1 - width);
    else if (keep & Qt::AlignHCenter)
        g = QRect(g.center().x() - width / 2, g.top(), width, g.height());
    else
        g.setWidth(width);
    // The right limit is exclusive, so a limit of 200 allows pixel 199 at most.
    if (g.right() >= right)
        g.moveRight(right - 1);
    if (g.left() < left)
        g.moveLeft(left);
    control->setGeometry(g);
    if (auto *label = qobject_cast<QLabel *>(control); label && need > width)
        shrinkToFit(label);
}

} // namespace qm
