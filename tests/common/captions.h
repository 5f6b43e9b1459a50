#pragma once
// Captions of a window that do not show whole: a label or button whose text
// is wider than its box, or a label lying over a box or list beside it.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QWidget>

namespace qmtest {

inline QStringList cutCaptions(QWidget *window)
{
    QStringList cut;
    auto shown = [](QString text) { return text.remove(QLatin1Char('&')); };
    const QList<QWidget *> fields = [&] {
        QList<QWidget *> out;
        for (QWidget *w : window->findChildren<QWidget *>())
            if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
                if (!qobject_cast<QComboBox *>(w->parentWidget())) // a combo's own line edit
                    out << w;
        return out;
    }();
    for (QLabel *l : window->findChildren<QLabel *>()) {
        if (l->text().isEmpty() || !l->isVisibleTo(window) || l->wordWrap())
            continue;
        if (l->fontMetrics().horizontalAdvance(shown(l->text())) > l->contentsRect().width())
            cut << l->text();
        for (QWidget *f : fields)
            if (f->parentWidget() == l->parentWidget() && f->geometry().intersects(l->geometry()))
                cut << l->text() + QStringLiteral(" over ") + f->objectName();
    }
    for (QPushButton *b : window->findChildren<QPushButton *>()) {
        if (b->text().isEmpty() || !b->isVisibleTo(window))
            continue;
        const int margin = 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        if (b->fontMetrics().horizontalAdvance(shown(b->text())) + margin > b->width())
            cut << b->text();
    }
    return cut;
}

} // namespace qmtest
