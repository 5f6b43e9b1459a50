#include "accessibility.h"
#include "boundgrid.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

namespace qm::a11y {

namespace {

// The property that remembers a name this module derived, so that a later
// pass may renew it while a name set by hand stays.
const char DerivedName[] = "qmDerivedAccessibleName";

void setDerived(QWidget *w, const QString &name)
{
    if (!w || name.isEmpty())
        return;
    const QString current = w->accessibleName();
    if (!current.isEmpty() && current != w->property(DerivedName).toString())
        return; // named by hand
    w->setProperty(DerivedName, name);
    if (current != name)
        w->setAccessibleName(name);
}

QLabel *buddyLabelOf(const QWidget *w)
{
    if (QWidget *parent = w->parentWidget())
        for (QLabel *l : parent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (l->buddy() == w)
                return l;
    return nullptr;
}

QString comboName(const QComboBox *combo)
{
    if (!combo->accessibleName().isEmpty())
        return combo->accessibleName();
    if (const QLabel *l = buddyLabelOf(combo))
        return nameFromCaption(l->text());
    return {};
}

// Qt names a combo on this platform by its current text, which tells the
// listener the value twice and the field never: this one is named by its
// label, and its value is the text shown.
class LabelledCombo : public QAccessibleWidget {
public:
    explicit LabelledCombo(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
        addControllingSignal(QStringLiteral("activated(int)"));
    }
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return comboName(combo());
        case QAccessible::Value:
            return combo()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view() && combo()->view()->isVisible();
        s.editable = combo()->isEditable();
        return s;
    }
    // The list first, then the typing part, as Qt's own combos give them.
    int childCount() const override { return combo()->isEditable() && combo()->lineEdit() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }
};

QAccessibleInterface *comboFactory(const QString &, QObject *object)
{
    if (object && object->isWidgetType())
        if (auto *combo = qobject_cast<QComboBox *>(object))
            return new LabelledCombo(combo);
    return nullptr;
}

// Names the controls of each window as it is first shown and whenever it is
// shown again (labels may have changed in between).
class WindowWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            if (w->isWindow())
                nameControls(w);
        }
        return QObject::eventFilter(o, e);
    }
};

} // namespace

QString nameFromCaption(const QString &caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (c == u'&') {
            if (i + 1 < caption.size() && caption.at(i + 1) == u'&') {
                out += c; // "&&" shows one ampersand
                ++i;
            }
            continue;
        }
        out += c;
    }
    out = out.trimmed();
    while (out.endsWith(u':'))
        out = out.chopped(1).trimmed();
    return out;
}

void setName(QWidget *control, const QString &name)
{
    control->setProperty(DerivedName, QVariant());
    control->setAccessibleName(name);
}

void nameControls(QWidget *window)
{
    if (!window)
        return;
    for (QLabel *l : window->findChildren<QLabel *>()) {
        if (QWidget *buddy = l->buddy())
            setDerived(buddy, nameFromCaption(l->text()));
    }
    for (QAbstractItemView *v : window->findChildren<QAbstractItemView *>()) {
        if (v->parent() && qobject_cast<QComboBox *>(v->parent()->parent()))
            continue; // a combo's list
        if (!v->accessibleName().isEmpty() && v->accessibleName() != v->property(DerivedName).toString())
            continue;
        QString name;
        if (auto *grid = qobject_cast<BoundGrid *>(v->parentWidget()))
            name = grid->caption();
        if (name.isEmpty())
            name = nameFromCaption(v->window()->windowTitle());
        if (!name.isEmpty())
            setDerived(v, name);
    }
    // Qt's own button that opens a toolbar's hidden tools has no caption.
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        for (QToolButton *b : bar->findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
            setDerived(b, QStringLiteral("More"));
    // A combo's typing part and its list are named as the combo is (after the
    // grids: the list is an item view too).
    for (QComboBox *c : window->findChildren<QComboBox *>()) {
        const QString name = comboName(c);
        if (c->lineEdit())
            setDerived(c->lineEdit(), name);
        setDerived(c->view(), name);
    }
}

void hideFromAssistiveTools(QWidget *box)
{
    box->hide();
    // Assistive tools are offered a window's child widgets, shown or hidden;
    // a box of its own window (never shown) is none of them. Its parent still
    // owns it, and the form's routines reach it as before.
    box->setWindowFlags(Qt::Window);
    box->setAttribute(Qt::WA_DontShowOnScreen);
    box->setFocusPolicy(Qt::NoFocus);
}

void install()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    QAccessible::installFactory(comboFactory);
    qApp->installEventFilter(new WindowWatcher(qApp));
}

} // namespace qm::a11y
