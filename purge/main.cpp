// purge: the order purge, run from the folder that holds orders.mdb.
#include "purgedialog.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PurgeDialog w;
    w.show();
    return app.exec();
}
