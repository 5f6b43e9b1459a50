#include "boundgrid.h"
#include "datacontrol.h"
#include "formats.h"
#include "messagebox.h"
#include "twips.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace qm {

// ---- model

GridModel::GridModel(BoundGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_grid->m_dc || !m_grid->m_dc->isOpen())
        return 0;
    // Only the rows read so far; the view asks for more as it scrolls.
    const Recordset &rs = m_grid->m_dc->recordset();
    int n = rs.loadedCount();
    if ((m_grid->m_allowAdd || m_grid->m_adding) && rs.isComplete())
        ++n;
    return n;
}

bool GridModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_grid->m_dc && m_grid->m_dc->isOpen() && !m_grid->m_dc->recordset().isComplete();
}

void GridModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    Recordset &rs = m_grid->m_dc->recordset();
    const int before = rowCount();
    m_grid->m_dc->guarded([&] { rs.fetchMore(65536); });
    const int after = rowCount();
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        endInsertRows();
    }
}

int GridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_grid->m_cols.size()); }

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return m_grid->cellText(index.row(), index.column());
    if (role == Qt::EditRole)
        return m_grid->editText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_grid->m_cols[index.column()].alignment | Qt::AlignVCenter);
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role == Qt::TextAlignmentRole && o == Qt::Horizontal) // captions wider than their column wrap
        return int(m_grid->m_view->horizontalHeader()->defaultAlignment() | Qt::TextWordWrap);
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return m_grid->m_cols.value(section).caption;
    return m_grid->isNewRow(section) ? QStringLiteral("*") : QString();
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_grid->m_allowUpdate || (m_grid->isNewRow(index.row()) && m_grid->m_allowAdd))
        f |= Qt::ItemIsEditable;
    return f;
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    // An editor closed on the text it opened with changed nothing: storing
    // that text would put a rounded or reformatted figure in place of the
    // stored one, and run the checks and recomputations of a change.
    const QString text = value.toString();
    if (text == m_grid->editText(index.row(), index.column()))
        return true;
    return m_grid->editCell(index.row(), index.column(), text);
}

void GridModel::reset()
{
    beginResetModel();
    endResetModel();
}

// ---- grid

BoundGrid::BoundGrid(QWidget *parent) : QFrame(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_caption = new QLabel(this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setAutoFillBackground(true);
    m_caption->setFrameShape(QFrame::StyledPanel);
    lay->addWidget(m_caption);
    m_view = new QTableView(this);
    m_model = new GridModel(this);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->verticalHeader()->setFixedWidth(18);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->setWordWrap(false);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    lay->addWidget(m_view, 1);
    setFocusProxy(m_view);

    // A header click sorts; with whole-row selection it selects nothing itself.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) { clickHeader(s); });
    connect(m_view->verticalHeader(), &QHeaderView::sectionClicked, this, [this](int s) { selectRow(s); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &BoundGrid::onCurrentChanged);
}

void BoundGrid::setDataSource(DataControl *dc)
{
    m_dc = dc;
    dc->setReadInChunks(true);
    connect(dc, &DataControl::refreshed, this, [this] {
        m_adding = false;
        m_model->reset();
    });
    connect(dc, &DataControl::rowsChanged, this, [this] {
        if (!m_inEdit)
            m_model->reset();
    });
    m_model->reset();
}

void BoundGrid::setCaption(const QString &c)
{
    m_caption->setText(c);
    m_caption->setVisible(!c.isEmpty());
}

QString BoundGrid::caption() const { return m_caption->text(); }

void BoundGrid::setColumns(const QVector<GridColumn> &cols)
{
    m_cols = cols;
    m_model->reset();
    for (int i = 0; i < cols.size(); ++i)
        m_view->setColumnWidth(i, twips(cols[i].width));
    fitHeaderToCaptions();
}

// The columns keep their design widths; a caption wider than its column
// wraps onto more lines instead of being cut, and the header grows to the
// tallest caption.
void BoundGrid::fitHeaderToCaptions()
{
    QHeaderView *header = m_view->horizontalHeader();
    header->setTextElideMode(Qt::ElideNone);
    const QFontMetrics fm = header->fontMetrics();
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int tallest = fm.height();
    for (int i = 0; i < m_cols.size(); ++i) {
        const QRect room(0, 0, std::max(1, header->sectionSize(i) - margin), 1 << 16);
        tallest = std::max(tallest, fm.boundingRect(room, Qt::TextWordWrap, m_cols[i].caption).height());
    }
    header->setMinimumHeight(0);
    const int extra = tallest - fm.height();
    if (extra > 0)
        header->setMinimumHeight(header->sizeHint().height() + extra);
}

void BoundGrid::setRecordSelectors(bool on) { m_view->verticalHeader()->setVisible(on); }

int BoundGrid::col() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.column() : 0;
}

int BoundGrid::row() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

bool BoundGrid::isNewRow(int r) const
{
    if (!m_dc || !m_dc->isOpen())
        return false;
    const Recordset &rs = m_dc->recordset();
    return (m_allowAdd || m_adding) && rs.isComplete() && r == rs.loadedCount();
}

QVariant BoundGrid::cellValue(int r, int c) const
{
    if (!m_dc || c < 0 || c >= m_cols.size())
        return {};
    Recordset &rs = m_dc->recordset();
    const int fi = rs.fieldIndex(m_cols[c].dataField);
    if (isNewRow(r))
        return m_adding ? rs.value(fi) : QVariant();
    const QVector<QVariant> row = rs.rowAt(r);
    return (fi >= 0 && fi < row.size()) ? row[fi] : QVariant();
}

QString BoundGrid::cellText(int r, int c) const
{
    const QVariant v = cellValue(r, c);
    if (v.isNull())
        return {};
    Recordset &rs = m_dc->recordset();
    if (rs.table())
        if (const FieldDef *f = rs.table()->field(m_cols[c].dataField); f && f->type == FieldType::Date) {
            const QString s = fmt::isoToShortDate(v.toString());
            return s.isEmpty() ? v.toString() : s;
        }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return fmt::formatNumber(v.toDouble(), m_cols[c].numberFormat.isEmpty() ? fmt::GeneralNumber : m_cols[c].numberFormat);
    return v.toString();
}

// What a cell's editor opens on: numbers in full rather than as shown.
QString BoundGrid::editText(int r, int c) const
{
    const QVariant v = cellValue(r, c);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return fmt::formatNumber(v.toDouble(), fmt::GeneralNumber);
    return cellText(r, c);
}

QVariant BoundGrid::columnValue(int c) const
{
    if (m_inEdit && c == m_pendingCol)
        return m_pendingText;
    const int r = row();
    return r < 0 ? QVariant() : cellValue(r, c);
}

QString BoundGrid::columnText(int c) const
{
    if (m_inEdit && c == m_pendingCol)
        return m_pendingText;
    const int r = row();
    return r < 0 ? QString() : cellText(r, c);
}

void BoundGrid::syncRecordset(int r)
{
    if (!m_dc || !m_dc->isOpen())
        return;
    Recordset &rs = m_dc->recordset();
    if (r >= 0 && r < rs.loadedCount() && rs.absolutePosition() != r)
        m_dc->guarded([&] { rs.setAbsolutePosition(r); });
}

void BoundGrid::setCurrentCell(int r, int c) { m_view->setCurrentIndex(m_model->index(r, c)); }

bool BoundGrid::editCell(int r, int c, const QString &text)
{
    if (!m_dc || !m_dc->isOpen() || c < 0 || c >= m_cols.size() || m_inEdit)
        return false;
    const bool newRow = isNewRow(r);
    if (newRow ? !m_allowAdd : !m_allowUpdate)
        return false;
    if (row() != r || col() != c)
        setCurrentCell(r, c);
    Recordset &rs = m_dc->recordset();
    const QVariant old = cellValue(r, c);
    const bool startsRow = newRow && !m_adding;
    if (startsRow) {
        if (!m_dc->guarded([&] { rs.addNew(); }))
            return false;
        m_adding = true;
        Q_EMIT OnAddNew();
    }
    // A cell is usually changed from inside the view's own commit of its
    // editor: a model reset there would hide the editor, move the view's
    // current cell and with it the record set, dropping a new row's record.
    // The row is repainted instead unless the number of rows changed.
    const int rowsBefore = m_model->rowCount();
    auto repaintRow = [&] {
        if (m_model->rowCount() != rowsBefore) {
            m_model->reset();
            return;
        }
        Q_EMIT m_model->dataChanged(m_model->index(r, 0), m_model->index(r, std::max(0, int(m_cols.size()) - 1)));
        Q_EMIT m_model->headerDataChanged(Qt::Vertical, r, r);
    };
    m_inEdit = true;
    m_pendingCol = c;
    m_pendingText = text;
    int cancel = 0;
    Q_EMIT BeforeColUpdate(c, old, &cancel);
    if (cancel) {
        m_inEdit = false;
        m_pendingCol = -1;
        if (startsRow) {
            // The change that would have begun the row was refused: no new
            // record is left behind, empty, to be stored on leaving the row.
            m_dc->guarded([&] { rs.cancelUpdate(); });
            m_adding = false;
            Q_EMIT NewRowAbandoned();
        }
        repaintRow();
        setCurrentCell(r, c);
        return false;
    }
    bool ok;
    if (newRow) {
        ok = m_dc->guarded([&] { rs.setValue(m_cols[c].dataField, text); });
    } else {
        ok = m_dc->guarded([&] {
            if (rs.absolutePosition() != r)
                rs.setAbsolutePosition(r);
            rs.edit();
            rs.setValue(m_cols[c].dataField, text);
            rs.update();
        });
        if (!ok)
            m_dc->guarded([&] { rs.cancelUpdate(); });
    }
    m_inEdit = false;
    m_pendingCol = -1;
    if (ok)
        Q_EMIT AfterColUpdate(c);
    repaintRow();
    setCurrentCell(r, c);
    return ok;
}

bool BoundGrid::commitNewRow()
{
    if (!m_adding || !m_dc)
        return true;
    int cancel = 0;
    Q_EMIT BeforeInsert(&cancel);
    if (cancel)
        return false; // stays a new row, as when the engine refuses it
    Recordset &rs = m_dc->recordset();
    m_inEdit = true;
    const bool ok = m_dc->guarded([&] { rs.update(); });
    m_inEdit = false;
    if (!ok)
        return false; // stays a new row: the user corrects it or abandons it (Esc)
    m_adding = false;
    m_model->reset();
    Q_EMIT AfterInsert();
    return true;
}

void BoundGrid::cancelNewRow()
{
    if (!m_adding || !m_dc)
        return;
    m_dc->guarded([&] { m_dc->recordset().cancelUpdate(); });
    m_adding = false;
    m_model->reset();
    Q_EMIT NewRowAbandoned();
}

void BoundGrid::onCurrentChanged(const QModelIndex &cur, const QModelIndex &prev)
{
    if (m_inEdit)
        return;
    if (m_adding && prev.isValid() && isNewRow(prev.row()) && (!cur.isValid() || cur.row() != prev.row())) {
        const int target = cur.row();
        if (!commitNewRow()) {
            QMetaObject::invokeMethod(
                this, [this, prev] { setCurrentCell(prev.row(), prev.column()); }, Qt::QueuedConnection);
            return;
        }
        if (target >= 0)
            setCurrentCell(target, cur.column());
        return;
    }
    if (cur.isValid() && !isNewRow(cur.row()) && (!prev.isValid() || prev.row() != cur.row()))
        syncRecordset(cur.row());
}

void BoundGrid::deleteRows(QList<int> rows)
{
    if (!m_allowDelete || !m_dc || !m_dc->isOpen())
        return;
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    Recordset &rs = m_dc->recordset();
    for (int r : rows) {
        if (r < 0 || r >= rs.loadedCount())
            continue;
        if (!m_dc->guarded([&] { rs.setAbsolutePosition(r); }))
            continue;
        setCurrentCell(r, col());
        int cancel = 0;
        Q_EMIT BeforeDelete(&cancel);
        if (cancel)
            continue;
        m_inEdit = true;
        m_dc->guarded([&] {
            rs.deleteRecord();
            if (rs.loadedCount() > 0) {
                rs.moveNext();
                if (rs.eof())
                    rs.moveLast();
            }
        });
        m_inEdit = false;
    }
    m_model->reset();
}

void BoundGrid::deleteSelectedRows()
{
    QList<int> rows;
    for (const QModelIndex &i : m_view->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty())
        return;
    deleteRows(rows);
}

void BoundGrid::clickHeader(int c) { Q_EMIT HeadClick(c); }

void BoundGrid::selectRow(int r)
{
    if (m_model->rowCount() == 0) {
        // A click or Enter on a list without rows is still a selection change:
        // the form decides what an empty list offers.
        int cancel = 0;
        Q_EMIT SelChange(&cancel);
        return;
    }
    if (r < 0 || r >= m_model->rowCount())
        return;
    if (isNewRow(r)) {
        setCurrentCell(r, col());
        return;
    }
    m_view->selectionModel()->select(m_model->index(r, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    setCurrentCell(r, col());
    m_view->selectionModel()->select(m_model->index(r, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    int cancel = 0;
    Q_EMIT SelChange(&cancel);
}

bool BoundGrid::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_view && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Tab moves between the cells; Ctrl+Tab (with Shift: backwards) leaves
        // the grid for the window's next control, as Qt's item views do.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (k->modifiers() & Qt::ControlModifier)) {
            const bool forward = k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
            focusNextPrevChild(forward);
            return true;
        }
        if (k->key() == Qt::Key_Delete && m_allowDelete && !m_view->selectionModel()->selectedRows().isEmpty()) {
            deleteSelectedRows();
            return true;
        }
        if (k->key() == Qt::Key_Escape && m_adding) {
            cancelNewRow();
            return true;
        }
        // The row being added is the last one, so the view has no row below
        // to move to: Down there stores it and goes on to the empty row that
        // follows. Without this a first row could be stored only by closing
        // the window, and the next text typed replaced the unsaved one.
        if (k->key() == Qt::Key_Down && k->modifiers() == Qt::NoModifier && m_adding && isNewRow(row())) {
            const int c = col();
            if (commitNewRow() && m_dc && isNewRow(m_dc->recordset().loadedCount()))
                setCurrentCell(m_dc->recordset().loadedCount(), c);
            return true;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space) && !m_allowUpdate) {
            selectRow(row());
            return true;
        }
    }
    if (o == m_view->viewport() && (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonDblClick)
        && !m_allowUpdate && !m_allowAdd) {
        // A click on a row of a read-only list selects that row.
        QMetaObject::invokeMethod(
            this, [this] { selectRow(row()); }, Qt::QueuedConnection);
    }
    return QFrame::eventFilter(o, e);
}

} // namespace qm
