#include "application.h"
#include "windowprogram.h"
#include "frmcatlst.h"
#include "messagebox.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("groupdesk"),
                                QStringLiteral("Keeps the item category list.")};
    if (const auto done = qm::cli::answerEarly(argc, argv, info))
        return *done;
    QApplication app(argc, argv);
    qm::initApplication(app);
    if (const auto done = qm::cli::setUpWindowProgram(info))
        return *done;
    // The category program's message boxes carry its own title.
    qm::setApplicationTitle(QStringLiteral("Orders"));
    qm::company::frmCatlst form;
    form.show();
    return app.exec();
}
