#include "application.h"
#include "windowprogram.h"
#include "partylistform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("clientdesk"),
                                QStringLiteral("Keeps the customer list.")};
    if (const auto done = qm::cli::answerEarly(argc, argv, info))
        return *done;
    QApplication app(argc, argv);
    qm::initApplication(app);
    if (const auto done = qm::cli::setUpWindowProgram(info))
        return *done;
    qm::parties::PartyProgram program(qm::parties::customerSide());
    qm::parties::PartyListForm list(program);
    list.show();
    return app.exec();
}
