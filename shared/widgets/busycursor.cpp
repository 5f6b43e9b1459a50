/*
 * A flag lets repeated busy() calls push one override cursor, while normal(), when busy, pops
 * every override on the application's stack, including those pushed elsewhere.
 */
#include "busycursor.h"

#include <QApplication>
#include <QCursor>

namespace qm::cursor {
namespace {
bool g_busy = false;
}

void busy()
{
    if (g_busy)
        return;
    g_busy = true;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void normal()
{
    if (!g_busy)
        return;
    g_busy = false;
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool isBusy() { return g_busy; }

} // namespace qm::cursor
