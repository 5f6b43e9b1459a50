#include "application.h"
#include "frmmain.h"
#include "logo.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    qm::initApplication(app);
    QApplication::setApplicationName(QStringLiteral("quillmark"));
    QApplication::setWindowIcon(qm::art::suiteIcon());
    FrmMain frm;
    frm.show();
    return app.exec();
}
