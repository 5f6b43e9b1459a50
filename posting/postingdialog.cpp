#include "postingdialog.h"

#include "busycursor.h"
#include "messagebox.h"
#include "postinventory.h"
#include "twips.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qm::batch {

PostingDialog::PostingDialog(QWidget *parent) : qm::BatchWindow(parent)
{
    setObjectName(QStringLiteral("PostingDialog"));
    setWindowTitle(QStringLiteral("Update Inventory"));
    // The design's size is the inside of the window; placeTwips takes the
    // outer size, title bar and borders included.
    qm::placeTwips(this, 2430, 960, 7080 + 120, 4860 + 400);

    Label1 = new QLabel(QStringLiteral("Post Purchase Orders and Sales Orders to Inventory"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont titleFont(QStringLiteral("Sans Serif"));
    titleFont.setStyleHint(QFont::SansSerif);
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    qm::placeTwips(Label1, 960, 480, 5070, 780);
    qm::shrinkToFit(Label1);

    CmdPost = new QPushButton(QStringLiteral("&Update Inventory"), this);
    CmdPost->setObjectName(QStringLiteral("CmdPost"));
    qm::placeTwips(CmdPost, 2025, 2280, 2835, 420);

    CmdExit = new QPushButton(QStringLiteral("&Exit"), this);
    CmdExit->setObjectName(QStringLiteral("CmdExit"));
    qm::placeTwips(CmdExit, 2040, 3120, 2835, 420);

    setTabOrder(CmdPost, CmdExit);
    CmdPost->setFocus();

    connect(CmdPost, &QPushButton::clicked, this, &PostingDialog::CmdPost_Click);
    connect(CmdExit, &QPushButton::clicked, this, &PostingDialog::CmdExit_Click);

    Form_Load();
}

PostingDialog::~PostingDialog() = default;

void PostingDialog::CmdPost_Click()
{
    qm::cursor::busy();
    CmdPost->setEnabled(false);
    CmdExit->setEnabled(false);
    try {
        // The run opens the file afresh (it may have been missing at load).
        openSources();
        qm::postInventory(*m_db, [this](const qm::JobProgress &p) { showProgress(p); });
        showLine(QStringLiteral("Inventory File Update Completed"));
    } catch (const qm::DbError &e) {
        qm::cursor::normal();
        showDataError(e);
    }
    qm::cursor::normal();
    // Clicks made while the run held the window reach the disabled buttons
    // here and are dropped, rather than starting another run.
    QCoreApplication::processEvents();
    CmdPost->setEnabled(true);
    CmdExit->setEnabled(true);
    CmdPost->setFocus();
}

void PostingDialog::CmdExit_Click() { close(); }

} // namespace qm::batch
