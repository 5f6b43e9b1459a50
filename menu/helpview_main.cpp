#include "application.h"
#include "frmhelp.h"
#include "keyboard.h"
#include "windowprogram.h"

#include <QApplication>

// helpview <help file> [section]: the help file's full name, and the section
// to show first (the anchor of a program's part of the help).
int main(int argc, char *argv[])
{
    const qm::cli::Program info{QStringLiteral("helpview"),
                                QStringLiteral("Shows the suite's help file, whose full name is its first argument, "
                                               "opened at the section given second."),
                                {},
                                QStringLiteral("help-file"),
                                false,
                                QStringLiteral("section")};
    if (const auto done = qm::cli::answerEarly(argc, argv, info))
        return *done;
    QApplication app(argc, argv);
    qm::initApplication(app);
    QApplication::setApplicationName(QStringLiteral("helpview"));
    qm::cli::Parsed parsed;
    if (const auto done = qm::cli::setUpWindowProgram(info, &parsed))
        return *done;
    qm::menu::FrmHelp frm(parsed.argument, parsed.second);
    // F1 in the viewer itself goes to the contents.
    qm::keys::setHelpAction([&frm] { frm.cmdContents_Click(); });
    frm.show();
    return app.exec();
}
