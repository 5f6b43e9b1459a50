/*
 * Starts the suite's main menu. Command-line questions are answered first, then the application is
 * set up, the working folder is chosen, and the main form runs until it ends the event loop. An
 * early answer or an unusable folder ends the program with an exit code before the form is built.
 */
#include "application.h"
#include "frmmain.h"
#include "locations.h"
#include "messagebox.h"
#include "windowprogram.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char *argv[])
{
    const qm::cli::Program info{
        QStringLiteral("quillmark"),
        QStringLiteral("The main menu of the Quillmark order-tracking suite: starts its programs, "
                       "compacts the database and opens the help."),
        {{QStringLiteral("user-data"), QStringLiteral("work in the per-user data folder instead (as from the desktop menu)")}}};
    // Comes before QApplication is constructed, so a run answered here never creates one.
    if (const auto done = qm::cli::answerEarly(argc, argv, info))
        return *done;
    QApplication app(argc, argv);
    qm::initApplication(app);
    QApplication::setApplicationName(QStringLiteral("quillmark"));
    qm::cli::Parsed parsed;
    if (const auto done = qm::cli::setUpWindowProgram(info, &parsed))
        return *done;

    // Started from the desktop there is no useful working folder: the suite
    // works in the user's own data folder, made on the first start.
    if (parsed.switches.contains(QStringLiteral("user-data"))) {
        const QString folder = qm::install::userDataFolder();
        // mkpath also succeeds when the folder already exists, so later starts go straight on to
        // setCurrent.
        if (!QDir().mkpath(folder) || !QDir::setCurrent(folder)) {
            qm::msgBox(nullptr,
                       QStringLiteral("The data folder %1 cannot be made or opened.").arg(QDir::toNativeSeparators(folder)),
                       QMessageBox::Ok, QMessageBox::Warning);
            return 1;
        }
    }

    qm::menu::FrmMain frm;
    frm.show();
    // The zero timeout holds the call back until app.exec() runs the event loop, after show().
    QTimer::singleShot(0, &frm, &qm::menu::FrmMain::offerDatabase);
    return app.exec();
}
