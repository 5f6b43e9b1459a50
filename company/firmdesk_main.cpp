#include "application.h"
#include "companydialog.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qm::initApplication(app);
    qm::company::CompanyDialog form;
    form.show();
    return app.exec();
}
