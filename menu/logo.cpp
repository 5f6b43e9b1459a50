#include "logo.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QSvgRenderer>

namespace qm::art {

namespace {

const QColor Ink(0x1f, 0x3a, 0x5f);    // deep blue of the wordmark, as the icon's tile
const QColor Accent(0x1f, 0x5f, 0x8f); // the line under the name
const QColor Nib(0xc8, 0x8a, 0x2a);    // the rule, as the icon's nib

} // namespace

QPixmap productLogo(QSize logicalSize, qreal devicePixelRatio)
{
    const QSize px = (QSizeF(logicalSize) * devicePixelRatio).toSize();
    QPixmap pm(px);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const qreal w = logicalSize.width();
    const qreal h = logicalSize.height();

    // The suite's icon on the left, a square as high as the box.
    const qreal q = h * 0.92;
    QSvgRenderer(suiteIconFile()).render(&p, QRectF(w * 0.02, (h - q) / 2, q, q));

    // The wordmark fills the rest: the name in a serif italic, a rule and the
    // line that says what the product is.
    const QRectF textBox(w * 0.06 + q, 0, w - (w * 0.06 + q) - w * 0.02, h);
    QFont name(QStringLiteral("DejaVu Serif"));
    name.setStyleHint(QFont::Serif);
    name.setItalic(true);
    name.setBold(true);
    name.setPixelSize(qMax(8, int(h * 0.36)));
    // Shrink the name until it fits the space beside the icon.
    while (name.pixelSize() > 8 && QFontMetricsF(name).horizontalAdvance(QStringLiteral("Quillmark")) > textBox.width())
        name.setPixelSize(name.pixelSize() - 1);
    const QFontMetricsF nm(name);
    const qreal baseline = h * 0.56;
    p.setFont(name);
    p.setPen(Ink);
    p.drawText(QPointF(textBox.left(), baseline), QStringLiteral("Quillmark"));

    const qreal ruleY = baseline + nm.descent() + h * 0.03;
    p.setPen(QPen(Nib, qMax(1.0, h * 0.02)));
    p.drawLine(QPointF(textBox.left() + 2, ruleY),
               QPointF(textBox.left() + nm.horizontalAdvance(QStringLiteral("Quillmark")), ruleY));

    QFont tag(QStringLiteral("DejaVu Sans"));
    tag.setStyleHint(QFont::SansSerif);
    tag.setPixelSize(qMax(7, int(h * 0.13)));
    tag.setLetterSpacing(QFont::PercentageSpacing, 112);
    p.setFont(tag);
    p.setPen(Accent);
    p.drawText(QPointF(textBox.left() + 3, ruleY + QFontMetricsF(tag).ascent() + h * 0.04), QStringLiteral("ORDER TRACKING"));
    return pm;
}

} // namespace qm::art
