#include "application.h"
#include "frmpolst.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qm::initApplication(app);
    qm::orders::OrderProgram program(qm::orders::purchaseSide());
    qm::orders::FrmPOlst list(program);
    list.show();
    return app.exec();
}
