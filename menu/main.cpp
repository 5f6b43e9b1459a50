#include "frmmain.h"
#include "logo.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmark"));
    QApplication::setWindowIcon(qm::art::suiteIcon());
    FrmMain frm;
    frm.show();
    return app.exec();
}
