#include "application.h"
#include "runprintprogram.h"

#include "PrintDialog.h"

#include <QApplication>

namespace qm::print {

int runPrintProgram(int argc, char **argv, const PrintProgram &program)
{
    QApplication app(argc, argv);
    qm::initApplication(app);
    PrintDialog window(program);
    window.show();
    return app.exec();
}

} // namespace qm::print
