#include "logo.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qm::art {

namespace {

const QColor Ink(0x1f, 0x3a, 0x5f);      // deep blue of the wordmark and the tile
const QColor VaneLight(0x4f, 0x9d, 0xc9); // feather, light edge
const QColor VaneDark(0x1f, 0x5f, 0x8f);  // feather, shaded edge
const QColor Nib(0xc8, 0x8a, 0x2a);       // the cut and inked tip

// The quill's shaft, a gentle curve from the nib (t = 0) at the lower left to
// the plume's end (t = 1) at the upper right of the unit box.
QPointF shaftAt(qreal t)
{
    const QPointF p0(0.05, 0.97), p1(0.34, 0.58), p2(0.95, 0.04);
    const qreal u = 1 - t;
    return u * u * p0 + 2 * u * t * p1 + t * t * p2;
}

// The unit normal of the shaft, pointing to its upper left side.
QPointF shaftNormalAt(qreal t)
{
    const QPointF p0(0.05, 0.97), p1(0.34, 0.58), p2(0.95, 0.04);
    const QPointF d = 2 * (1 - t) * (p1 - p0) + 2 * t * (p2 - p1);
    const qreal len = std::hypot(d.x(), d.y());
    return QPointF(d.y() / len, -d.x() / len);
}

// Half-width of the vane along the shaft: none on the bare quill near the
// nib, fullest above the middle, closing to a point at the top. A split cut
// into each side makes it read as a feather rather than a leaf.
qreal vaneWidth(qreal t, bool upperSide)
{
    const qreal from = 0.30;
    if (t <= from)
        return 0;
    const qreal x = (t - from) / (1 - from);
    qreal w = std::pow(std::sin(M_PI * std::pow(x, 0.8)), 0.7) * (upperSide ? 0.17 : 0.11);
    const qreal split = upperSide ? 0.42 : 0.62;
    const qreal d = std::abs(x - split);
    if (d < 0.05)
        w *= 0.55 + 0.45 * d / 0.05;
    return w;
}

// Draws a quill into the unit box (0,0)-(1,1); the painter's transform scales it.
void paintQuill(QPainter &p, const QColor &vaneLight, const QColor &vaneDark, const QColor &shaft)
{
    constexpr int Steps = 80;
    for (bool upper : {true, false}) {
        const qreal sign = upper ? 1 : -1;
        QPainterPath vane;
        vane.moveTo(shaftAt(0.30));
        for (int i = 0; i <= Steps; ++i) {
            const qreal t = 0.30 + 0.70 * i / Steps;
            // The barbs sweep towards the tip, so the edge trails a little.
            vane.lineTo(shaftAt(qMax(0.30, t - vaneWidth(t, upper) * 0.9)) + sign * shaftNormalAt(t) * vaneWidth(t, upper));
        }
        vane.lineTo(shaftAt(1));
        for (int i = Steps; i >= 0; --i)
            vane.lineTo(shaftAt(0.30 + 0.70 * i / Steps));
        vane.closeSubpath();
        QLinearGradient g(QPointF(0.3, 0.1), QPointF(0.75, 0.75));
        g.setColorAt(0.0, upper ? vaneLight : vaneLight.darker(108));
        g.setColorAt(1.0, upper ? vaneDark : vaneDark.darker(112));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(vane);

        // The grain of the barbs.
        p.setPen(QPen(QColor(255, 255, 255, 90), 0.008, Qt::SolidLine, Qt::RoundCap));
        for (int i = 1; i < 9; ++i) {
            const qreal t = 0.36 + 0.07 * i;
            const qreal w = vaneWidth(t, upper) * 0.85;
            if (w > 0.01)
                p.drawLine(shaftAt(t), shaftAt(t - w * 0.9) + sign * shaftNormalAt(t) * w);
        }
    }

    QPainterPath rachis;
    rachis.moveTo(shaftAt(0));
    for (int i = 1; i <= Steps; ++i)
        rachis.lineTo(shaftAt(qreal(i) / Steps));
    p.setPen(QPen(shaft, 0.02, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rachis);

    // The cut nib at the lower end.
    const QPointF tip(0.02, 1.0);
    const QPointF n = shaftNormalAt(0.06);
    QPainterPath nib;
    nib.moveTo(tip);
    nib.lineTo(shaftAt(0.09) + n * 0.025);
    nib.lineTo(shaftAt(0.09) - n * 0.025);
    nib.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Nib);
    p.drawPath(nib);
}

QPixmap tile(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = size * 0.18;
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawRoundedRect(QRectF(0, 0, size, size), r, r);
    p.translate(size * 0.14, size * 0.10);
    p.scale(size * 0.74, size * 0.78);
    paintQuill(p, QColor(0xe8, 0xf3, 0xfa), QColor(0x9c, 0xc8, 0xe4), QColor(0xf4, 0xf4, 0xf4));
    return pm;
}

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

    // The quill on the left, a square as high as the box.
    const qreal q = h * 0.92;
    p.save();
    p.translate(w * 0.02, (h - q) / 2);
    p.scale(q, q);
    paintQuill(p, VaneLight, VaneDark, Ink);
    p.restore();

    // The wordmark fills the rest: the name in a serif italic, a rule and the
    // line that says what the product is.
    const QRectF textBox(w * 0.02 + q * 0.92, 0, w - (w * 0.02 + q * 0.92) - w * 0.02, h);
    QFont name(QStringLiteral("DejaVu Serif"));
    name.setStyleHint(QFont::Serif);
    name.setItalic(true);
    name.setBold(true);
    name.setPixelSize(qMax(8, int(h * 0.36)));
    // Shrink the name until it fits the space beside the quill.
    while (name.pixelSize() > 8 && QFontMetricsF(name).horizontalAdvance(QStringLiteral("Quillmark")) > textBox.width())
        name.setPixelSize(name.pixelSize() - 1);
    const QFontMetricsF nm(name);
    const qreal baseline = h * 0.56;
    p.setFont(name);
    p.setPen(Ink);
    p.drawText(QPointF(textBox.left(), baseline), QStringLiteral("Quillmark"));

    const qreal ruleY = baseline + nm.descent() + h * 0.03;
    p.setPen(QPen(Nib, qMax(1.0, h * 0.02)));
    p.drawLine(QPointF(textBox.left() + 2, ruleY), QPointF(textBox.left() + nm.horizontalAdvance(QStringLiteral("Quillmark")), ruleY));

    QFont tag(QStringLiteral("DejaVu Sans"));
    tag.setStyleHint(QFont::SansSerif);
    tag.setPixelSize(qMax(7, int(h * 0.13)));
    tag.setLetterSpacing(QFont::PercentageSpacing, 112);
    p.setFont(tag);
    p.setPen(VaneDark);
    p.drawText(QPointF(textBox.left() + 3, ruleY + QFontMetricsF(tag).ascent() + h * 0.04),
               QStringLiteral("ORDER TRACKING"));
    return pm;
}

QIcon suiteIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(tile(size));
    return icon;
}

} // namespace qm::art
