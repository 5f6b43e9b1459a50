#include "application.h"
#include "frmcatlst.h"
#include "messagebox.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qm::initApplication(app);
    // The category program's message boxes carry its own title.
    qm::setApplicationTitle(QStringLiteral("Orders"));
    qm::company::frmCatlst form;
    form.show();
    return app.exec();
}
