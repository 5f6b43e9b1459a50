#include "frmcatlst.h"
#include "busycursor.h"
#include "messagebox.h"
#include "twips.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>

namespace qm::company {

frmCatlst::frmCatlst(QWidget *parent) : QWidget(parent)
{
    cursor::busy();
    setObjectName(QStringLiteral("frmCatlst"));
    setWindowTitle(QStringLiteral("Category Maintenance"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    placeTwips(this, 3270, 960, 5310, 6030);

    DBGrid1 = new BoundGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setCaption(QStringLiteral("Category List"));
    placeTwips(DBGrid1, 1200, 120, 2895, 5055);
    Catagory = new DataControl(this);
    Catagory->setObjectName(QStringLiteral("Catagory"));
    Catagory->setCaption(QStringLiteral("Category"));
    Catagory->setRecordSource(RecordSource::ofTable(tables::Categories));
    placeTwips(Catagory, 360, 5385, 2895, 300);
    CmdClose = new QPushButton(QStringLiteral("&Close"), this);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    CmdClose->setAutoDefault(false);
    placeTwips(CmdClose, 3840, 5400, 1215, 375);

    DBGrid1->setDataSource(Catagory);
    DBGrid1->setColumns({{QStringLiteral("Category Description"), QStringLiteral("CatagoryDesc"), Qt::AlignLeft, {}, 2445}});
    DBGrid1->setAllowAddNew(true);
    DBGrid1->setAllowDelete(true);
    DBGrid1->setAllowUpdate(true);
    DBGrid1->setRecordSelectors(true);
    DBGrid1->view()->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive); // row sizing
    setTabOrder(DBGrid1, CmdClose);

    connect(CmdClose, &QPushButton::clicked, this, [this] { CmdClose_Click(); });
    connect(DBGrid1, &BoundGrid::HeadClick, this, [this](int c) { DBGrid1_HeadClick(c); });
    connect(DBGrid1, &BoundGrid::BeforeColUpdate, this,
            [this](int c, const QVariant &old, int *cancel) { DBGrid1_BeforeColUpdate(c, old, cancel); });
    // The arrows would move off a new record and drop what was typed; the
    // row is stored by leaving it in the grid.
    connect(DBGrid1, &BoundGrid::OnAddNew, this, [this] { Catagory->setEnabled(false); });
    connect(DBGrid1, &BoundGrid::AfterInsert, this, [this] { Catagory->setEnabled(true); });
    connect(DBGrid1, &BoundGrid::NewRowAbandoned, this, [this] { Catagory->setEnabled(true); });
    connect(Catagory, &DataControl::refreshed, this, [this] { Catagory->setEnabled(true); });
    // Engine errors while the grid writes or deletes are shown by the data
    // control itself.
}

void frmCatlst::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        Form_Activate();
    }
}

void frmCatlst::Form_Activate()
{
    Catagory->setDatabaseName(Database::defaultPath());
    Catagory->refresh();
    cursor::normal();
}

void frmCatlst::DBGrid1_BeforeColUpdate(int colIndex, const QVariant &, int *cancel)
{
    // Empty and repeated descriptions are the table's matter, not the list's.
    if (colIndex == 0 && DBGrid1->columnText(0).toUcs4().size() > 10) {
        msgBox(this, QStringLiteral("Catagory text length is to long"));
        *cancel = 1;
        if (DBGrid1->isAdding())
            QTimer::singleShot(0, this, [this] { dropEmptyNewRow(); });
    }
}

void frmCatlst::dropEmptyNewRow()
{
    // The grid begins the new record with the first change typed into its
    // last row, refused or not; once that change is refused the row holds
    // nothing, and leaving it must not store an empty category.
    if (DBGrid1->isAdding() && Catagory->recordset().value(DBGrid1->columnDataField(0)).toString().isEmpty())
        DBGrid1->cancelNewRow();
}

bool frmCatlst::storePendingRow()
{
    // A new row the user has typed is stored before the list is re-read or
    // closed; when the engine refuses it, the row stays for correction.
    return !DBGrid1->isAdding() || DBGrid1->commitNewRow();
}

void frmCatlst::DBGrid1_HeadClick(int colIndex)
{
    if (!storePendingRow())
        return;
    Catagory->setRecordSource(RecordSource::filtered(tables::Categories, {}, DBGrid1->columnDataField(colIndex)));
    Catagory->refresh();
}

void frmCatlst::CmdClose_Click() { close(); }

void frmCatlst::closeEvent(QCloseEvent *e)
{
    if (!storePendingRow()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

} // namespace qm::company
