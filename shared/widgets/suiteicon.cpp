#include "suiteicon.h"

#include <QPainter>
#include <QSvgRenderer>

namespace qm::art {

QString suiteIconFile() { return QStringLiteral(":/quillmark/quillmark.svg"); }

QImage suiteIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer svg(suiteIconFile());
    if (svg.isValid()) {
        QPainter p(&image);
        svg.render(&p);
    }
    return image;
}

QIcon suiteIcon()
{
    // Drawn here rather than by an icon plugin, so no window goes without its
    // icon for want of one.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(suiteIconImage(size)));
    return icon;
}

} // namespace qm::art
