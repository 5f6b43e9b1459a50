#include "look.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

namespace qm::look {

namespace {

// A computed box's base and text take the button colours of the program's
// palette.
void applyComputedColours(QLineEdit *box)
{
    const QPalette from = QApplication::palette(box);
    QPalette p = box->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setBrush(group, QPalette::Base, from.brush(group, QPalette::Button));
        p.setBrush(group, QPalette::Text, from.brush(group, QPalette::ButtonText));
    }
    if (p != box->palette())
        box->setPalette(p);
}

// Gives the computed boxes their colours again whenever the program's palette
// changes (the desktop's theme turning dark): a widget with colours of its
// own hears of that only through the program.
class ComputedBoxes : public QObject {
public:
    static ComputedBoxes &instance()
    {
        static QPointer<ComputedBoxes> boxes; // lives as long as the program's application object
        if (!boxes)
            boxes = new ComputedBoxes(qApp);
        return *boxes;
    }
    void add(QLineEdit *box)
    {
        m_boxes.removeAll(nullptr);
        m_boxes.append(box);
        applyComputedColours(box);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == qApp && e->type() == QEvent::ApplicationPaletteChange) {
            m_boxes.removeAll(nullptr);
            for (QLineEdit *box : std::as_const(m_boxes))
                applyComputedColours(box);
        }
        return QObject::eventFilter(o, e);
    }

private:
    explicit ComputedBoxes(QObject *app) : QObject(app) { app->installEventFilter(this); }
    QList<QPointer<QLineEdit>> m_boxes;
};

QString shownText(QString caption)
{
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    return caption.replace(u'\x01', u'&');
}

// The room a caption needs in the given font, for a box of the given width.
QSize roomNeeded(QWidget *w, const QFont &font, int width)
{
    const QFontMetrics fm(font);
    if (auto *l = qobject_cast<QLabel *>(w)) {
        const int frame = l->width() - l->contentsRect().width();
        const int flags = int(l->alignment()) | (l->wordWrap() ? int(Qt::TextWordWrap) : 0) | int(Qt::TextShowMnemonic);
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width - frame), 1 << 20), flags, l->text());
        return {r.width() + frame, r.height() + frame};
    }
    // A button's text with the few pixels of its bevel on each side.
    return {fm.horizontalAdvance(shownText(static_cast<QPushButton *>(w)->text())) + 10, w->height()};
}

bool fitsIn(QWidget *w, const QFont &font, const QSize &size)
{
    const QSize need = roomNeeded(w, font, size.width());
    return need.width() <= size.width() && need.height() <= size.height() + 1;
}

// Whether the grown box would cover another control it did not cover before.
bool coversOthers(QWidget *w, const QRect &grown)
{
    const QRect now = w->geometry();
    for (QWidget *sibling : w->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (sibling == w || sibling->isWindow() || sibling->isHidden())
            continue;
        const QRect other = sibling->geometry();
        if (grown.intersects(other) && !now.intersects(other))
            return true;
    }
    return false;
}

void fitCaption(QWidget *w)
{
    QWidget *parent = w->parentWidget();
    if (!parent || (parent->layout() && parent->layout()->indexOf(w) >= 0))
        return;
    // A label box that a control beside it covers in part keeps only what is
    // free: the text must not run under the control.
    if (qobject_cast<QLabel *>(w)) {
        QRect free = w->geometry();
        for (QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (sibling == w || sibling->isWindow() || sibling->isHidden() || qobject_cast<QLabel *>(sibling))
                continue;
            const QRect other = sibling->geometry();
            if (!other.intersects(free))
                continue;
            const bool beside = other.center().y() >= free.top() && other.center().y() <= free.bottom();
            if (beside && other.center().x() < free.center().x())
                free.setLeft(std::min(free.right(), other.right() + 3));
            else if (beside)
                free.setRight(std::max(free.left(), other.left() - 3));
            else if (other.center().y() < free.center().y())
                free.setTop(std::min(free.bottom(), other.bottom() + 1));
            else
                free.setBottom(std::max(free.top(), other.top() - 1));
        }
        if (free.width() > 0 && free != w->geometry())
            w->setGeometry(free);
    }
    const QRect g = w->geometry();
    if (fitsIn(w, w->font(), g.size()))
        return;
    const QSize need = roomNeeded(w, w->font(), g.width());
    const int dw = std::max(0, need.width() - g.width());
    const QSize tall = roomNeeded(w, w->font(), g.width() + dw);
    const int dh = std::max(0, tall.height() - g.height());
    const QRect right = g.adjusted(0, 0, dw, dh);
    const QRect left = g.adjusted(-dw, 0, 0, dh);
    const QRect both = g.adjusted(-(dw - dw / 2), 0, dw / 2, dh);
    // A label grows away from its box; a button both ways.
    QList<QRect> tries{both, right, left};
    if (auto *l = qobject_cast<QLabel *>(w)) {
        const bool boxOnRight = l->buddy() && l->buddy()->geometry().left() >= g.center().x();
        tries = boxOnRight ? QList<QRect>{left, both, right} : QList<QRect>{right, both, left};
    }
    for (const QRect &r : tries) {
        if (parent->rect().contains(r) && !coversOthers(w, r) && fitsIn(w, w->font(), r.size())) {
            w->setGeometry(r);
            return;
        }
    }
    QFont f = w->font();
    while (!fitsIn(w, f, g.size()) && f.pointSizeF() > 6)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    w->setFont(f);
}

// The suite's grids wrap a heading wider than its column; a single word
// wider than the column cannot wrap, so that column widens to the word. A
// heading that does not wrap widens its column to the whole heading.
void fitColumnHeadings(QHeaderView *header)
{
    if (header->orientation() != Qt::Horizontal || !header->model())
        return;
    const QFontMetrics fm(header->font());
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i) || header->sectionSize(i) <= 0)
            continue;
        const QString text = header->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        const int align = header->model()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        int widest = 0;
        if (align & Qt::TextWordWrap) {
            for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
                widest = std::max(widest, fm.horizontalAdvance(word));
        } else {
            widest = fm.horizontalAdvance(text); // a heading that does not wrap needs its whole line
        }
        if (widest + margin > header->sectionSize(i))
            header->resizeSection(i, widest + margin);
    }
}

class CaptionFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
            fitCaptions(static_cast<QWidget *>(o));
        return QObject::eventFilter(o, e);
    }
};

} // namespace

void fitCaptions(QWidget *window)
{
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->window() == window && !l->isHidden() && !l->text().isEmpty() && l->pixmap().isNull())
            fitCaption(l);
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->window() == window && !b->isHidden() && !b->text().isEmpty())
            fitCaption(b);
    for (QHeaderView *h : window->findChildren<QHeaderView *>())
        if (h->window() == window)
            fitColumnHeadings(h);
}

void install()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new CaptionFitter(qApp));
}

void showAsComputed(QLineEdit *box)
{
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    ComputedBoxes::instance().add(box);
}

void usePanelBackground(QWidget *window)
{
    window->setBackgroundRole(QPalette::Button);
    window->setAutoFillBackground(true);
}

} // namespace qm::look
