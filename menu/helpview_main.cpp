#include "application.h"
#include "frmhelp.h"
#include "logo.h"

#include <QApplication>

// helpview <help file>: the help file's full name is the one argument.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    qm::initApplication(app);
    QApplication::setApplicationName(QStringLiteral("helpview"));
    QApplication::setWindowIcon(qm::art::suiteIcon());
    const QStringList args = QApplication::arguments();
    FrmHelp frm(args.size() > 1 ? args.at(1) : QString());
    frm.show();
    return app.exec();
}
