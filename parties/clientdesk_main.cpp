#include "application.h"
#include "frmcustlst.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qm::initApplication(app);
    qm::parties::PartyProgram program(qm::parties::customerSide());
    qm::parties::FrmCustlst list(program);
    list.show();
    return app.exec();
}
