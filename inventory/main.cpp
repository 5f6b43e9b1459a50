#include "application.h"
#include "windowprogram.h"
#include "frminventlst.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("stockdesk"),
                                QStringLiteral("Keeps the inventory items with their pricing and stock figures.")};
    if (const auto done = qm::cli::answerEarly(argc, argv, info))
        return *done;
    QApplication app(argc, argv);
    qm::initApplication(app);
    if (const auto done = qm::cli::setUpWindowProgram(info))
        return *done;
    qm::inventory::FrmInventlst list;
    list.show();
    return app.exec();
}
