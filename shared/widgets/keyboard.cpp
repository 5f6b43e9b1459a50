#include "keyboard.h"
#include "locations.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QWidget>

namespace qm::keys {

namespace {

QString &sectionOverride()
{
    static QString s;
    return s;
}

std::function<void()> &helpAction()
{
    static std::function<void()> a;
    return a;
}

bool isDialogWindow(const QWidget *w) { return w->isWindow() && (w->windowType() == Qt::Dialog || w->windowType() == Qt::Sheet); }

// Sees a key once every control of the window has let it pass, that is when
// the key arrives at the window itself: a box or grid that uses Escape (a
// grid's new row, a combo's open list) keeps it.
class WindowKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress || !o->isWidgetType())
            return QObject::eventFilter(o, e);
        auto *w = static_cast<QWidget *>(o);
        auto *k = static_cast<QKeyEvent *>(e);
        // In a grid or list Tab moves between the cells; Ctrl+Tab (with Shift:
        // backwards) leaves it for the window's next control, so that no view
        // keeps the focus. The window moves it on from the view as for Tab.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (k->modifiers() & Qt::ControlModifier)
            && qobject_cast<QAbstractItemView *>(w) && w->parentWidget()) {
            const bool back = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
            QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
            QCoreApplication::sendEvent(w->parentWidget(), &tab);
            return true;
        }
        if (!w->isWindow() || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return QObject::eventFilter(o, e);
        if (k->key() == Qt::Key_F1) {
            if (k->isAutoRepeat())
                return true; // a key held down starts one viewer, not a row of them
            if (helpAction())
                helpAction()();
            else
                openHelp();
            return true;
        }
        // Every dialog, a QDialog or a plain window shown as one, goes the way
        // of its close box: through its close event, as the user's click would.
        if (k->key() == Qt::Key_Escape && isDialogWindow(w)) {
            w->close();
            return true;
        }
        return QObject::eventFilter(o, e);
    }
};

} // namespace

void setHelpSection(const QString &section) { sectionOverride() = section; }

QString helpSection()
{
    if (!sectionOverride().isEmpty())
        return sectionOverride();
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void setHelpAction(std::function<void()> action) { helpAction() = std::move(action); }

void openHelp()
{
    // The viewer and the help file are found as the main menu finds them: in
    // the working directory first, then where the suite is installed. The
    // viewer tells the user itself when the help file is missing; a viewer
    // that cannot be started is passed over, as the main menu does.
    QProcess process;
    process.setProgram(qm::install::findProgram(QStringLiteral("helpview")));
    process.setArguments({qm::install::findDataFile(QStringLiteral("orders.hlp")), helpSection()});
    process.setWorkingDirectory(QDir::currentPath());
    process.startDetached();
}

void install()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new WindowKeys(qApp));
}

} // namespace qm::keys
