#include "application.h"
#include "frmhelp.h"
#include "keyboard.h"
#include "logo.h"

#include <QApplication>

// helpview <help file> [section]: the help file's full name, and the section
// to show first (the anchor of a program's part of the help).
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    qm::initApplication(app);
    QApplication::setApplicationName(QStringLiteral("helpview"));
    QApplication::setWindowIcon(qm::art::suiteIcon());
    const QStringList args = QApplication::arguments();
    FrmHelp frm(args.size() > 1 ? args.at(1) : QString(), args.size() > 2 ? args.at(2) : QString());
    // F1 in the viewer itself goes to the contents.
    qm::keys::setHelpAction([&frm] { frm.cmdContents_Click(); });
    frm.show();
    return app.exec();
}
