// restock: the inventory update, run from the folder that holds orders.mdb.
#include "application.h"
#include "postingdialog.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qm::initApplication(app);
    PostingDialog w;
    w.show();
    return app.exec();
}
