/*
 * Runs a print program from start to exit code: command-line answers first, then application
 * set-up, then the print window and its event loop.
 */
#include "runprintprogram.h"
#include "application.h"
#include "windowprogram.h"

#include "printdialog.h"

#include <QApplication>

namespace qm::print {

int runPrintProgram(int argc, char **argv, const PrintProgram &program)
{
    const cli::Program info{program.name, QStringLiteral("The print window \"%1\": prints through the report template %2 "
                                                         "to the screen, the printer or a file.")
                                              .arg(program.caption, program.templateName)};
    // Comes before QApplication is constructed, so a run answered here needs no display.
    if (const auto done = cli::answerEarly(argc, argv, info))
        return *done;
    QApplication app(argc, argv);
    qm::initApplication(app);
    if (const auto done = cli::setUpWindowProgram(info))
        return *done;
    PrintDialog window(program);
    window.show();
    return app.exec();
}

} // namespace qm::print
