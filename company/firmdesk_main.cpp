#include "application.h"
#include "windowprogram.h"
#include "companydialog.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("firmdesk"),
                                QStringLiteral("Keeps the company record with its sales tax rate.")};
    if (const auto done = qm::cli::answerEarly(argc, argv, info))
        return *done;
    QApplication app(argc, argv);
    qm::initApplication(app);
    if (const auto done = qm::cli::setUpWindowProgram(info))
        return *done;
    qm::company::CompanyDialog form;
    form.show();
    return app.exec();
}
