#include "purgedialog.h"

#include "busycursor.h"
#include "messagebox.h"
#include "purgeorders.h"
#include "twips.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qm::batch {

PurgeDialog::PurgeDialog(QWidget *parent) : qm::BatchWindow(parent)
{
    setObjectName(QStringLiteral("PurgeDialog"));
    setWindowTitle(QStringLiteral("Purge Purchase Orders and Sales Orders"));
    // The design's size is the inside of the window; placeTwips takes the
    // outer size, title bar and borders included.
    qm::placeTwips(this, 2430, 960, 7080 + 120, 4860 + 400);

    Label1 = new QLabel(QStringLiteral("Purge Purchase Orders and Sales Orders"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont titleFont(QStringLiteral("Sans Serif"));
    titleFont.setStyleHint(QFont::SansSerif);
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    qm::placeTwips(Label1, 945, 495, 5070, 375);
    qm::shrinkToFit(Label1);

    Label2 = new QLabel(QStringLiteral("Warning: This will delete records from Purchase Order and Sales Order files. "
                                       "Backup Orders.mdb file prior to purging records. You should also print a "
                                       "current Inventory Analysis report to enter Beginning Inventory."),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    qm::placeTwips(Label2, 1005, 870, 5145, 705);
    qm::shrinkToFit(Label2);

    Label3 = new QLabel(QStringLiteral("&Cut-Off Date:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    qm::placeTwips(Label3, 1890, 1770, 1065, 270);
    qm::shrinkToFit(Label3);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    qm::placeTwips(Text1, 3195, 1725, 1725, 315);
    Label3->setBuddy(Text1);

    Label4 = new QLabel(QStringLiteral("Ex: 1995,12,31  YYYY,MM,DD"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    qm::placeTwips(Label4, 2040, 2325, 2895, 255);
    qm::shrinkToFit(Label4);

    CmdPost = new QPushButton(QStringLiteral("&Purge Files"), this);
    CmdPost->setObjectName(QStringLiteral("CmdPost"));
    qm::placeTwips(CmdPost, 2040, 2745, 2835, 420);

    CmdExit = new QPushButton(QStringLiteral("&Exit"), this);
    CmdExit->setObjectName(QStringLiteral("CmdExit"));
    qm::placeTwips(CmdExit, 2025, 3330, 2835, 420);

    setTabOrder(Text1, CmdPost);
    setTabOrder(CmdPost, CmdExit);
    Text1->setFocus();

    connect(CmdPost, &QPushButton::clicked, this, &PurgeDialog::CmdPost_Click);
    connect(CmdExit, &QPushButton::clicked, this, &PurgeDialog::CmdExit_Click);

    Form_Load();
}

PurgeDialog::~PurgeDialog() = default;

void PurgeDialog::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void PurgeDialog::Form_Activate() { Text1->setFocus(); }

// The cut-off is compared with each header's date text character by
// character, which selects by date only for text in the form YYYY,MM,DD; any
// other text (1995-12-31, 12/31/1995, a day that does not exist) is refused
// before anything is deleted. An empty cut-off is let through: it selects
// nothing.
bool PurgeDialog::CheckCutOff()
{
    const QString message = qm::cutOffProblem(Text1->text());
    if (message.isEmpty())
        return true;
    qm::msgBox(this, message);
    Text1->setFocus();
    Text1->selectAll();
    return false;
}

void PurgeDialog::CmdPost_Click()
{
    if (!CheckCutOff())
        return;
    const QString cutOff = Text1->text();
    qm::cursor::busy();
    CmdPost->setEnabled(false);
    CmdExit->setEnabled(false);
    try {
        openSources();
        qm::purgeOrders(*m_db, cutOff, [this](const qm::JobProgress &p) { showProgress(p); });
        showLine(QStringLiteral("Files have been Purged."));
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
    Text1->setFocus();
}

void PurgeDialog::CmdExit_Click() { close(); }

} // namespace qm::batch
