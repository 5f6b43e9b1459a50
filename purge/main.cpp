// purge: the order purge, run from the folder that holds orders.mdb.
#include "application.h"
#include "windowprogram.h"
#include "purgedialog.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("purge"),
                                QStringLiteral("Deletes purchase orders and invoiced sales dated on or before a cut-off date.")};
    if (const auto done = qm::cli::answerEarly(argc, argv, info))
        return *done;
    QApplication app(argc, argv);
    qm::initApplication(app);
    if (const auto done = qm::cli::setUpWindowProgram(info))
        return *done;
    qm::batch::PurgeDialog w;
    w.show();
    return app.exec();
}
