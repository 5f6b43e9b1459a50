/*
 * Starts the sales order program; a command line that can be answered early ends it before
 * QApplication is built.
 */
#include "application.h"
#include "windowprogram.h"
#include "orderlistform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("salesdesk"),
                                QStringLiteral("Keeps customer quotes and invoiced sales.")};
    if (const auto done = qm::cli::answerEarly(argc, argv, info))
        return *done;
    QApplication app(argc, argv);
    qm::initApplication(app);
    if (const auto done = qm::cli::setUpWindowProgram(info))
        return *done;
    // Locals are destroyed in reverse order, so the list goes before these values.
    qm::orders::OrderProgram program(qm::orders::salesSide());
    qm::orders::OrderListForm list(program);
    list.show();
    return app.exec();
}
