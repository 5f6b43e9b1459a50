/*
 * Shows the order headers of one side in a read-only grid and leads from a selected row to the
 * header form. Search, heading click and return from an order all re-read the list through
 * showFilteredList, which applies the SearchFilter kept in the program. The chosen order travels
 * to the header form as the program's CurrentOrderNo. Two flags, HeadClicked and m_headerOpen,
 * sort out the selection events that must not open an order.
 */
#include "orderlistform.h"
#include "busycursor.h"
#include "orderheaderform.h"
#include "twips.h"

#include <QEvent>
#include <QPushButton>

namespace qm::orders {

OrderListForm::OrderListForm(OrderProgram &program, QWidget *parent) : QWidget(parent), m_program(program)
{
    const OrderSide &side = program.side;
    setObjectName(side.listFormName);
    setWindowTitle(side.listCaption);
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    placeTwips(this, 90, 975, 11790, 6735);

    DBGrid1 = new BoundGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setCaption(side.listGridCaption);
    placeTwips(DBGrid1, -60, -15, 11745, 5820);
    Data1 = new DataControl(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    Data1->setCaption(side.listDataCaption);
    Data1->setRecordSource(RecordSource::ofTable(side.headerTable));
    placeTwips(Data1, 795, 6195, 3120, 300);
    CmdSearch = new QPushButton(QStringLiteral("&Search"), this);
    CmdSearch->setObjectName(QStringLiteral("CmdSearch"));
    placeTwips(CmdSearch, 7200, 6120, side.searchButtonWidth, 420);
    Command1 = new QPushButton(QStringLiteral("&Close"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    placeTwips(Command1, 9360, 6120, 1425, 420);

    DBGrid1->setDataSource(Data1);
    DBGrid1->setColumns(side.listColumns);
    DBGrid1->setRecordSelectors(true);
    DBGrid1->setAllowAddNew(false);
    DBGrid1->setAllowDelete(false);
    DBGrid1->setAllowUpdate(false);
    setTabOrder(DBGrid1, CmdSearch);
    setTabOrder(CmdSearch, Command1);

    connect(CmdSearch, &QPushButton::clicked, this, [this] { CmdSearch_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(DBGrid1, &BoundGrid::HeadClick, this, [this](int c) { DBGrid1_HeadClick(c); });
    connect(DBGrid1, &BoundGrid::SelChange, this, [this](int *) { DBGrid1_SelChange(); });

    // The default opener builds a fresh header form for each order and destroys it when exec
    // returns. Because exec blocks until the form closes, DBGrid1_SelChange can re-read the list
    // right after the call.
    m_openHeader = [](OrderListForm *list) {
        OrderHeaderForm header(list->m_program, list);
        header.exec();
    };
    Form_Load();
}

void OrderListForm::Form_Load()
{
    if (m_program.side.listBusyCursor)
        cursor::busy();
    Data1->setDatabaseName(Database::defaultPath());
    m_program.SearchFilter = m_program.side.allRows();
    // The first view lists the whole table in table order; the filter takes
    // effect at the first search, sort or return from an order.
    Data1->refresh();
}

void OrderListForm::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // ActivationChange arrives on losing activation as well as on gaining it, hence the second
    // test. This ends the busy cursor that Form_Load may have set.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        cursor::normal();
}

// An empty orderBy means no sort. The filter is not a parameter, so callers set SearchFilter
// first.
void OrderListForm::showFilteredList(const QString &orderBy)
{
    Data1->setRecordSource(RecordSource::filtered(m_program.side.headerTable, m_program.SearchFilter, orderBy));
    Data1->refresh();
}

void OrderListForm::CmdSearch_Click()
{
    FrmSearch::run(*m_program.side.search, m_program.SearchFilter, this);
    showFilteredList(); // a new search drops the sort
}

void OrderListForm::DBGrid1_HeadClick(int colIndex)
{
    showFilteredList(DBGrid1->columnDataField(colIndex));
    // Marks the selection change that comes with a heading click, so DBGrid1_SelChange uses up the
    // flag and opens nothing.
    HeadClicked = true;
}

void OrderListForm::DBGrid1_SelChange()
{
    if (HeadClicked) {
        HeadClicked = false;
        return;
    }
    if (m_headerOpen)
        return; // the second click of a double click comes while the order is open
    // With rows present, a selection without a valid row, or on the blank new row, is ignored.
    // With none, the method goes on with an empty order number.
    const bool empty = DBGrid1->model()->rowCount() == 0;
    if (!empty && (DBGrid1->row() < 0 || DBGrid1->isNewRow(DBGrid1->row())))
        return;
    // An empty list still opens the header form: with no order at all it
    // starts adding, which is the only way to the first order.
    m_program.CurrentOrderNo = empty ? QString() : DBGrid1->columnText(0);
    cursor::busy();
    // The modal form runs its own event loop, so further selection events can arrive here before
    // the opener returns.
    m_headerOpen = true;
    m_openHeader(this);
    m_headerOpen = false;
    // Back to all rows, so an order just added is listed whatever was searched before.
    m_program.SearchFilter = m_program.side.allRows();
    showFilteredList();
    cursor::normal();
}

void OrderListForm::Command1_Click() { close(); }

} // namespace qm::orders
