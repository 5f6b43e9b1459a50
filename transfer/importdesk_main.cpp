#include "application.h"
#include "importform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qm::initApplication(app);
    qm::transfer::ImportForm form;
    form.show();
    return app.exec();
}
