// purge: the order purge, run from the folder that holds orders.mdb.
#include "application.h"
#include "purgedialog.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qm::initApplication(app);
    PurgeDialog w;
    w.show();
    return app.exec();
}
