#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace qm {

int twips(int t)
{
    double dpi = 96.0;
    if (auto *s = QGuiApplication::primaryScreen())
        dpi = s->logicalDotsPerInchX();
    return int(std::lround(t * dpi / 1440.0));
}

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    if (w->isWindow()) {
        // The outer size of the design includes a title bar of about 400 twips
        // and borders of about 120 twips; the client area gets the rest.
        w->move(twips(left), twips(top));
        w->resize(twips(width - 120), twips(height - 400));
    } else {
        w->setGeometry(twipsRect(left, top, width, height));
    }
}

} // namespace qm
