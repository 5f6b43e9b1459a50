#include "application.h"
#include "frmcustlst.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qm::initApplication(app);
    qm::parties::PartyProgram program(qm::parties::vendorSide());
    qm::parties::FrmVendlst list(program);
    list.show();
    return app.exec();
}
