#include "application.h"
#include "frminventlst.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qm::initApplication(app);
    qm::inventory::FrmInventlst list;
    list.show();
    return app.exec();
}
