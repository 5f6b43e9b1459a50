#include "partylistform.h"
#include "busycursor.h"
#include "messagebox.h"
#include "twips.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>

namespace qm::parties {

namespace {
void place(QWidget *w, const Place &p) { placeTwips(w, p.left, p.top, p.width, p.height); }
} // namespace

PartyListForm::PartyListForm(PartyProgram &program, QWidget *parent) : QWidget(parent), m_program(program)
{
    const PartySide &s = program.side;
    setObjectName(s.formName);
    setWindowTitle(s.caption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    place(this, s.window);

    DBGrid1 = new BoundGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setCaption(s.gridCaption);
    place(DBGrid1, s.grid);
    Data1 = new DataControl(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    Data1->setCaption(s.dataCaption);
    Data1->setRecordSource(RecordSource::ofTable(s.table));
    place(Data1, s.data);
    cmdSearch = new QPushButton(QStringLiteral("&Search"), this);
    cmdSearch->setObjectName(s.searchButtonName);
    cmdSearch->setAutoDefault(false);
    place(cmdSearch, s.searchButton);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(s.closeButtonName);
    cmdClose->setAutoDefault(false);
    place(cmdClose, s.closeButton);

    DBGrid1->setDataSource(Data1);
    // The ST column is narrower than the header's usual least width, and a
    // two-letter state must show whole rather than as an ellipsis.
    DBGrid1->view()->horizontalHeader()->setMinimumSectionSize(qm::twips(300));
    DBGrid1->view()->setTextElideMode(Qt::ElideNone);
    DBGrid1->setColumns(s.columns);
    DBGrid1->setAllowAddNew(true);
    DBGrid1->setAllowDelete(true);
    DBGrid1->setAllowUpdate(true);
    DBGrid1->setRecordSelectors(true);
    DBGrid1->view()->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive); // row sizing
    setTabOrder(DBGrid1, cmdSearch);
    setTabOrder(cmdSearch, cmdClose);

    connect(cmdSearch, &QPushButton::clicked, this, [this] { Search_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { Close_Click(); });
    connect(DBGrid1, &BoundGrid::HeadClick, this, [this](int c) { DBGrid1_HeadClick(c); });
    connect(DBGrid1, &BoundGrid::BeforeColUpdate, this,
            [this](int c, const QVariant &old, int *cancel) { DBGrid1_BeforeColUpdate(c, old, cancel); });
    connect(DBGrid1, &BoundGrid::OnAddNew, this, [this] { setAddmode(true); });
    connect(DBGrid1, &BoundGrid::BeforeInsert, this, [this](int *cancel) { DBGrid1_BeforeInsert(cancel); });
    connect(DBGrid1, &BoundGrid::AfterInsert, this, [this] { setAddmode(false); });
    // An abandoned new row must not leave the Id column open for a stored party.
    connect(DBGrid1, &BoundGrid::NewRowAbandoned, this, [this] { setAddmode(false); });
    connect(Data1, &DataControl::refreshed, this, [this] { setAddmode(false); });
    // Engine errors while the grid writes or deletes (a duplicate key among
    // them) are shown by the data control itself.

    Form_Load();
}

void PartyListForm::Form_Load()
{
    cursor::busy();
    setAddmode(false);
    m_program.SearchFilter = side().allRows();
    Data1->setDatabaseName(Database::defaultPath());
    Data1->refresh();
    if (!side().normalCursorWhenShown)
        cursor::normal();
}

void PartyListForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        if (side().normalCursorWhenShown)
            cursor::normal();
    }
}

void PartyListForm::setAddmode(bool on)
{
    addmode = on;
    // The arrows would move off the new record and drop what was typed; the
    // row is stored by leaving it in the grid.
    Data1->setEnabled(!on);
}

bool PartyListForm::storePendingRow()
{
    // A new row the user has typed is stored before the list is re-read or
    // closed; when the engine refuses it, the row stays for correction.
    return !DBGrid1->isAdding() || DBGrid1->commitNewRow();
}

void PartyListForm::showList(const QString &orderBy)
{
    Data1->setRecordSource(RecordSource::filtered(side().table, m_program.SearchFilter, orderBy));
    Data1->refresh();
}

void PartyListForm::Search_Click()
{
    if (!storePendingRow())
        return;
    FrmSearch::run(*side().search, m_program.SearchFilter, this);
    showList(); // a new search drops the sort
}

void PartyListForm::DBGrid1_HeadClick(int colIndex)
{
    if (!storePendingRow())
        return;
    showList(DBGrid1->columnDataField(colIndex));
}

bool PartyListForm::isDuplicateId(const QString &id)
{
    // Looks among the rows of the record source in force; a party outside
    // them is refused by the table's unique key when the row is stored.
    bool found = false;
    Data1->guarded([&] {
        auto copy = Data1->recordset().clone();
        found = copy->findFirst(Condition::equal(side().codeField, id));
        copy->close();
    });
    return found;
}

void PartyListForm::DBGrid1_BeforeColUpdate(int colIndex, const QVariant &, int *cancel)
{
    const PartySide &s = side();
    const QString text = DBGrid1->columnText(colIndex);
    const int length = int(text.toUcs4().size());
    // Only the grid's new row takes an Id; a stored party's Id never changes.
    const bool newRow = addmode && DBGrid1->isNewRow(DBGrid1->row());
    // Every failing test shows its message; the tests after it still run.
    auto refuse = [&](const QString &message) {
        msgBox(this, message);
        *cancel = 1;
    };
    if (colIndex >= 0 && colIndex < s.lengthLimits.size() && length > s.lengthLimits[colIndex])
        refuse(s.tooLongMessages[colIndex]);
    if (colIndex == 0 && !newRow)
        refuse(s.idFixedMessage);
    if (colIndex == 0 && newRow && text.isEmpty())
        refuse(s.idRequiredMessage);
    if (colIndex == 0 && newRow && !text.isEmpty() && isDuplicateId(text))
        refuse(s.duplicateIdMessage);
    if (colIndex == 1 && text.isEmpty())
        refuse(s.nameRequiredMessage);
    if (*cancel && newRow)
        QTimer::singleShot(0, this, [this] { dropEmptyNewRow(); });
}

// A party is stored only with its Id and name. The cell checks see only the
// cells the user changed, so a new row typed without an Id would otherwise be
// stored with none, and a stored Id can never be typed in afterwards.
void PartyListForm::DBGrid1_BeforeInsert(int *cancel)
{
    const PartySide &s = side();
    const Recordset &rs = Data1->recordset();
    for (int c : {0, 1}) {
        if (!rs.value(DBGrid1->columnDataField(c)).toString().isEmpty())
            continue;
        msgBox(this, c == 0 ? s.idRequiredMessage : s.nameRequiredMessage);
        *cancel = 1; // the grid keeps the user on the new row
        return;
    }
}

void PartyListForm::dropEmptyNewRow()
{
    // The grid begins the new record with the first change typed into its
    // last row, refused or not; a row that holds nothing once the change is
    // refused is dropped, so that leaving it never stores an empty party.
    if (!DBGrid1->isAdding())
        return;
    const Recordset &rs = Data1->recordset();
    for (int c = 0; c < DBGrid1->columnCount(); ++c)
        if (!rs.value(DBGrid1->columnDataField(c)).toString().isEmpty())
            return;
    DBGrid1->cancelNewRow();
}

void PartyListForm::Close_Click() { close(); }

void PartyListForm::closeEvent(QCloseEvent *e)
{
    if (!storePendingRow()) {
        e->ignore();
        return;
    }
    Data1->recordset().close();
    QWidget::closeEvent(e);
}

} // namespace qm::parties
