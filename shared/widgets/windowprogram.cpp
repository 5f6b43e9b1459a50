/*
 * Stops with an exit code on a refused option, otherwise sets the application-wide icon and
 * desktop entry before any window opens.
 */
#include "windowprogram.h"
#include "suiteicon.h"

#include <QGuiApplication>

namespace qm::cli {

std::optional<int> setUpWindowProgram(const Program &program, Parsed *parsed)
{
    if (const auto done = refuseUnknown(program, parsed))
        return done;
    QGuiApplication::setWindowIcon(qm::art::suiteIcon());
    // QM_DESKTOP_ID must expand to a string literal, since QStringLiteral builds its data at
    // compile time.
    QGuiApplication::setDesktopFileName(QStringLiteral(QM_DESKTOP_ID));
    return std::nullopt;
}

} // namespace qm::cli
