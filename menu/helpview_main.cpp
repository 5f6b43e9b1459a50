#include "application.h"
#include "frmhelp.h"
#include "windowprogram.h"

#include <QApplication>

// helpview <help file>: the help file's full name is the one argument.
int main(int argc, char *argv[])
{
    const qm::cli::Program info{QStringLiteral("helpview"),
                                QStringLiteral("Shows the suite's help file, whose full name is its one argument."),
                                {},
                                QStringLiteral("help-file"),
                                false};
    if (const auto done = qm::cli::answerEarly(argc, argv, info))
        return *done;
    QApplication app(argc, argv);
    qm::initApplication(app);
    QApplication::setApplicationName(QStringLiteral("helpview"));
    qm::cli::Parsed parsed;
    if (const auto done = qm::cli::setUpWindowProgram(info, &parsed))
        return *done;
    FrmHelp frm(parsed.argument);
    frm.show();
    return app.exec();
}
