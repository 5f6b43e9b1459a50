// restock: the inventory update, run from the folder that holds orders.mdb.
#include "postingdialog.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    PostingDialog w;
    w.show();
    return app.exec();
}
