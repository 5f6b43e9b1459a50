#include "twips.h"

#include <QAbstractButton>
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
    return int(std::lround(t * dpi / 1440.0));
}

QRect twipsRect(int left, int top, int width, int height) { return QRect(twips(left), twips(top), twips(width), twips(height)); }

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
        const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, box.width(), 1 << 20), flags, label->text());
        return need.width() <= box.width() && need.height() <= box.height();
    };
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
    if (keep & Qt::AlignRight)
        g.setLeft(g.right() + 1 - width);
    else if (keep & Qt::AlignHCenter)
        g = QRect(g.center().x() - width / 2, g.top(), width, g.height());
    else
        g.setWidth(width);
    if (g.right() >= right)
        g.moveRight(right - 1);
    if (g.left() < left)
        g.moveLeft(left);
    control->setGeometry(g);
    if (auto *label = qobject_cast<QLabel *>(control); label && need > width)
        shrinkToFit(label);
}

int captionGap() { return twips(60); }

namespace {

// Two rectangles side by side on one line: they share more than half the
// lower one's height.
bool sameRow(const QRect &a, const QRect &b)
{
    const int shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    return shared * 2 > std::min(a.height(), b.height());
}

QList<QWidget *> controlsBeside(QWidget *window, QWidget *self)
{
    QList<QWidget *> out;
    for (QWidget *w : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != self && w->isVisibleTo(window))
            out << w;
    return out;
}

} // namespace

void clearCaptions(QWidget *window)
{
    const int gap = captionGap();
    QList<QLabel *> labels = window->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->x() < b->x(); });
    for (QLabel *l : labels) {
        if (!l->isVisibleTo(window) || l->wordWrap())
            continue;
        QRect g = l->geometry();
        g.setWidth(std::max(g.width(), l->sizeHint().width()));
        // The nearest control on the label's right, on its line: its buddy as a rule.
        QWidget *right = nullptr;
        for (QWidget *w : controlsBeside(window, l))
            if (sameRow(w->geometry(), g) && w->x() > l->x() && (!right || w->x() < right->x()))
                right = w;
        if (right && g.right() + gap >= right->x()) {
            g.moveRight(right->x() - gap - 1);
            // What stands on the label's left, on its line, keeps its room too.
            int leftLimit = gap; // the window's edge too
            for (QWidget *w : controlsBeside(window, l))
                if (w != right && sameRow(w->geometry(), g) && w->x() < right->x() && w->geometry().right() < l->geometry().right())
                    leftLimit = std::max(leftLimit, w->geometry().right() + 1 + gap);
            if (g.left() < leftLimit) {
                const int missing = leftLimit - g.left();
                g.moveLeft(leftLimit);
                right->move(right->x() + missing, right->y());
            }
        }
        // A label box wider than its text may still reach into a control on
        // another line (a caption standing above and left of its box): it
        // keeps just the width of its text, on the side its text is aligned to.
        const int need = l->sizeHint().width();
        if (g.width() > need)
            for (QWidget *w : controlsBeside(window, l))
                if (!qobject_cast<QLabel *>(w) && g.adjusted(-gap, 0, gap, 0).intersects(w->geometry())) {
                    if (l->alignment() & Qt::AlignRight)
                        g.setLeft(g.right() + 1 - need);
                    else
                        g.setWidth(need);
                    break;
                }
        l->setGeometry(g);
    }
    // Buttons grow to their caption, to the left: their neighbours on the
    // right (the next button) keep their places.
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        QString text = b->text();
        text.remove(QLatin1Char('&'));
        const int need = b->fontMetrics().horizontalAdvance(text) + twips(180);
        if (need > b->width()) {
            QRect g = b->geometry();
            g.setLeft(std::max(0, g.right() + 1 - need));
            b->setGeometry(g);
        }
    }
}

} // namespace qm
