// restock: the inventory update, run from the folder that holds orders.mdb.
#include "application.h"
#include "windowprogram.h"
#include "postingdialog.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("restock"),
                                QStringLiteral("Rebuilds every item's quantity on hand, stock value and average cost from the orders.")};
    if (const auto done = qm::cli::answerEarly(argc, argv, info))
        return *done;
    QApplication app(argc, argv);
    qm::initApplication(app);
    if (const auto done = qm::cli::setUpWindowProgram(info))
        return *done;
    qm::batch::PostingDialog w;
    w.show();
    return app.exec();
}
