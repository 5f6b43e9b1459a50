/*
 * Asks the user what to do about a missing database and only records the answer; making the
 * database or changing folder is left to the caller. Each button passes its own value to choose(),
 * which stores it and then closes the dialog, so choice() is to be read after exec() returns.
 * Closing with Escape or the title bar skips choose() and leaves the initial NotNow.
 */
#include "frmfirststart.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm::menu {

FrmFirstStart::FrmFirstStart(const QString &folder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmFirstStart"));
    setWindowTitle(QStringLiteral("Quillmark"));
    setModal(true);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setText(QStringLiteral("There is no order database (orders.mdb) in the folder\n%1\n\n"
                                       "Make a new one here, empty or with a demo company to try the suite on, "
                                       "or pick the folder that holds your database.")
                            .arg(QDir::toNativeSeparators(folder)));

    auto button = [this](const char *name, const char *text, Choice c) {
        auto *b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog a focused button would otherwise become the default, and Enter on "Empty
        // Database" would make one. With this off, Enter goes to the default button set below.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, c] { choose(c); });
        return b;
    };
    cmdEmpty = button("cmdEmpty", "Empty Database", EmptyDatabase);
    cmdDemo = button("cmdDemo", "Demo Company", DemoCompany);
    cmdPickFolder = button("cmdPickFolder", "Pick Folder...", PickFolder);
    cmdNotNow = button("cmdNotNow", "Not Now", NotNow);
    // Enter makes nothing: the one default is to leave things as they are.
    cmdNotNow->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdEmpty);
    buttons->addWidget(cmdDemo);
    buttons->addWidget(cmdPickFolder);
    buttons->addStretch();
    buttons->addWidget(cmdNotNow);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addLayout(buttons);
    setMinimumWidth(480);
}

void FrmFirstStart::choose(Choice c)
{
    // Stored before accept() or reject(), since either one ends exec() and lets the caller read
    // it.
    m_choice = c;
    if (c == NotNow)
        reject();
    else
        accept();
}

} // namespace qm::menu
