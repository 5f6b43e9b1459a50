// Test-only driver: the inventory update window of restock, pressing its own
// "Update Inventory" button once it is up. Every progress line is printed as
// it is shown, then "done" when the run has returned; message boxes are
// printed and answered OK. Run in a folder holding orders.mdb.
#include "messagebox.h"
#include "postingdialog.h"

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
    qm::batch::PostingDialog w;
    w.show();
    auto *progress = w.findChild<QLineEdit *>(QStringLiteral("frmText1"));
    auto *post = w.findChild<QPushButton *>(QStringLiteral("CmdPost"));
    if (!progress || !post)
        return 2;
    QObject::connect(progress, &QLineEdit::textChanged, &app, print);
    QTimer::singleShot(0, &app, [&] {
        post->click();
        print(QStringLiteral("done"));
        app.quit();
    });
    return app.exec();
}
