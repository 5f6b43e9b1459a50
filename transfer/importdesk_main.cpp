#include "application.h"
#include "importform.h"
#include "windowprogram.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("importdesk"),
                                QStringLiteral("Imports items, customers, vendors or categories from a comma-separated file.")};
    if (const auto done = qm::cli::answerEarly(argc, argv, info))
        return *done;
    QApplication app(argc, argv);
    qm::initApplication(app);
    if (const auto done = qm::cli::setUpWindowProgram(info))
        return *done;
    qm::transfer::ImportForm form;
    form.show();
    return app.exec();
}
