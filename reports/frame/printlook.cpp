#include "printlook.h"

#include "twips.h"

#include <QFontDatabase>
#include <QLabel>

namespace qm::print {

QFont dialogFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8.25);
    f.setBold(true);
    return f;
}

QFont headingFont()
{
    QFont f = dialogFont();
    f.setPointSizeF(13.5);
    return f;
}

void fitToContents(QWidget *window)
{
    for (QLabel *l : window->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        const int need = l->sizeHint().width();
        if (need > l->width())
            l->resize(need, l->height());
    }
    const QRect used = window->childrenRect();
    const int margin = twips(120);
    const int w = std::max(window->width(), used.right() + 1 + margin);
    const int h = std::max(window->height(), used.bottom() + 1 + margin);
    if (w != window->width() || h != window->height())
        window->resize(w, h);
}

} // namespace qm::print
