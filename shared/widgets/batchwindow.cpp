/*
 * Gives a batch job its window: loading opens the purchase and sales header sources under a busy
 * pointer, and the job then reports through one read-only text line. Sources that fail to open are
 * reported in a message box instead of letting the exception leave the load routine.
 */
#include "batchwindow.h"
#include "busycursor.h"
#include "messagebox.h"
#include "twips.h"

#include <QLineEdit>

namespace qm {

BatchWindow::BatchWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    frmText1 = new QLineEdit(this);
    frmText1->setObjectName(QStringLiteral("frmText1"));
    frmText1->setFocusPolicy(Qt::NoFocus);
    frmText1->setReadOnly(true);
    frmText1->setAccessibleName(QStringLiteral("Progress"));
    placeTwips(frmText1, 0, 4560, 6975, 285);
}

void BatchWindow::Form_Load()
{
    cursor::busy();
    try {
        openSources();
    } catch (const DbError &e) {
        // Restored before the box opens, so the user does not answer it under a busy pointer.
        cursor::normal();
        showDataError(e);
    }
    cursor::normal();
}

void BatchWindow::openSources()
{
    // The old record sets are let go before their database, and a failed open leaves all three
    // pointers null.
    POHDR.reset();
    QTHDR.reset();
    m_db.reset();
    m_db = Database::open(Database::defaultPath());
    // Read in chunks as used: the window opens as fast on a million orders
    // as on none (the jobs count the headers themselves).
    POHDR = Recordset::open(m_db, RecordSource::ofTable(tables::PurchaseHeaders), Recordset::Reading::InChunks);
    QTHDR = Recordset::open(m_db, RecordSource::ofTable(tables::SalesHeaders), Recordset::Reading::InChunks);
}

void BatchWindow::showLine(const QString &text)
{
    frmText1->setText(text);
    // setText only schedules a paint for the event loop; repaint draws at once, even while a job
    // keeps that loop waiting.
    frmText1->repaint();
}

void BatchWindow::showProgress(const JobProgress &p)
{
    const QString label = p.pass == OrderPass::Purchases ? QStringLiteral("Processing Purchase Orders:   ")
                                                         : QStringLiteral("Processing Sales Orders:   ");
    showLine(label + QString::number(p.done) + QStringLiteral("  Of  ") + QString::number(p.total));
}

void BatchWindow::showDataError(const DbError &e) { msgBox(this, QStringLiteral("Data error:") + e.description()); }

} // namespace qm
