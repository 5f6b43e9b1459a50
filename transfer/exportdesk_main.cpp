#include "application.h"
#include "exportform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qm::initApplication(app);
    qm::transfer::ExportForm form;
    form.show();
    return app.exec();
}
