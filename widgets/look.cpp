/*
 * Gives line edits that show computed values a button-coloured, read-only look, and gives windows
 * the matching panel background. showAsComputed() attaches an event filter that recolours the box
 * when the application palette or the box's parent changes.
 */
#include "look.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>

namespace qm::look {

namespace {

// The box's base and text take the button colours of the palette it would
// have of its own, again whenever the program's palette changes.
class ComputedColours : public QObject {
public:
    // Being a child of the box, the filter is deleted with it, so m_box needs no null check.
    explicit ComputedColours(QLineEdit *box) : QObject(box), m_box(box) { apply(); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_box && (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::ParentChange))
            apply();
        return QObject::eventFilter(o, e);
    }

private:
    void apply()
    {
        const QPalette from = m_box->parentWidget() ? m_box->parentWidget()->palette() : QApplication::palette(m_box);
        QPalette p = m_box->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            p.setBrush(group, QPalette::Base, from.brush(group, QPalette::Button));
            p.setBrush(group, QPalette::Text, from.brush(group, QPalette::ButtonText));
        }
        // Setting an equal palette is skipped, which avoids needless change events.
        if (p != m_box->palette())
            m_box->setPalette(p);
    }
    QLineEdit *m_box;
};

} // namespace

void showAsComputed(QLineEdit *box)
{
    box->setReadOnly(true);
    // The box can be clicked to select and copy its text, but Tab passes over it.
    box->setFocusPolicy(Qt::ClickFocus);
    box->installEventFilter(new ComputedColours(box));
}

void usePanelBackground(QWidget *window)
{
    window->setBackgroundRole(QPalette::Button);
    window->setAutoFillBackground(true);
}

} // namespace qm::look
