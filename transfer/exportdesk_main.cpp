#include "application.h"
#include "exportform.h"
#include "windowprogram.h"

#include <QApplication>

int main(int argc, char **argv)
{
    const qm::cli::Program info{QStringLiteral("exportdesk"),
                                QStringLiteral("Exports items, customers, vendors or categories to a comma-separated file.")};
    if (const auto done = qm::cli::answerEarly(argc, argv, info))
        return *done;
    QApplication app(argc, argv);
    qm::initApplication(app);
    if (const auto done = qm::cli::setUpWindowProgram(info))
        return *done;
    qm::transfer::ExportForm form;
    form.show();
    return app.exec();
}
