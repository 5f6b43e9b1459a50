// Test-only driver: the purge window of the purge program, with the cut-off of
// its first argument typed in, pressing its own "Purge Files" button once it is
// up. Every progress line is printed as it is shown, then "done" when the run
// has returned; message boxes are printed and answered OK. Run in a folder
// holding orders.mdb.
#include "messagebox.h"
#include "purgedialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto print = [](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    qm::setMessageAnswerer([&](const qm::MessageRequest &r) {
        print(QStringLiteral("message: ") + r.text);
        return QMessageBox::Ok;
    });
    qm::batch::PurgeDialog w;
    w.show();
    auto *cutOff = w.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *progress = w.findChild<QLineEdit *>(QStringLiteral("frmText1"));
    auto *purge = w.findChild<QPushButton *>(QStringLiteral("CmdPost"));
    if (!cutOff || !progress || !purge)
        return 2;
    cutOff->setText(QCoreApplication::arguments().value(1));
    QObject::connect(progress, &QLineEdit::textChanged, &app, print);
    QTimer::singleShot(0, &app, [&] {
        purge->click();
        print(QStringLiteral("done"));
        app.quit();
    });
    return app.exec();
}
