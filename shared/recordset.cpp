/*
 * Implements a cursor over one table that holds the rowids of the selected rows in order and reads
 * row contents when needed. open() fills the list through loadKeyset(); moves and finds end in
 * positionAt(), which reads the current row, while rowAt() serves rows by position from a page
 * cache. Clones share list and cache, and a version counter tells each cursor when to correct its
 * position in syncPosition(). A write runs addNew() or edit(), then setValue(), then update() or
 * cancelUpdate(), with pending values in m_buffer.
 */
#include "recordset.h"
#include "formats.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <sqlite3.h>

namespace qm {

// Shared by a recordset and its clones. Whatever changes ids must also raise version, because
// cursor positions and the hash index are checked against it.
struct Recordset::Keyset {
    QVector<qint64> ids;
    bool ascending = true; // ids in rowid order: positions found by binary search
    quint64 version = 1;
    mutable QHash<qint64, int> index;
    // Starts below version, so the first hash lookup builds the index.
    mutable quint64 indexVersion = 0;
    mutable QHash<qint64, QVector<QVariant>> cache; // page cache for lists
    static constexpr int PageSize = 64;
    static constexpr int CacheLimit = 4096;

    // Returns the position of a rowid, or -1. In rowid order a binary search is enough; otherwise
    // a hash is rebuilt on the first lookup after a change, which makes that one lookup cost a
    // pass over the whole list.
    int indexOf(qint64 id) const
    {
        if (ascending) {
            auto it = std::lower_bound(ids.begin(), ids.end(), id);
            return (it != ids.end() && *it == id) ? int(it - ids.begin()) : -1;
        }
        if (indexVersion != version) {
            index.clear();
            index.reserve(ids.size());
            for (int i = 0; i < ids.size(); ++i)
                index.insert(ids[i], i);
            indexVersion = version;
        }
        return index.value(id, -1);
    }
    // Removal keeps the remaining ids in order, so ascending stays as it is. The cached row goes
    // too, or the shared cache would still hold a deleted record.
    void removeAt(int pos)
    {
        cache.remove(ids[pos]);
        ids.removeAt(pos);
        ++version;
    }
    void append(qint64 id)
    {
        // One id out of order rules out binary search: adding 7 to [5, 9] switches lookups to the
        // hash, and later removals do not switch back.
        if (!ids.isEmpty() && id < ids.last())
            ascending = false;
        ids.append(id);
        ++version;
    }
};

namespace {

// Lists the columns in the order of t.fields. fetchRow() and fetchPage() depend on this to match
// result columns to field indexes.
QString columnList(const TableDef &t)
{
    QStringList cols;
    for (const auto &f : t.fields)
        cols << schema::quoteIdent(f.name);
    return cols.join(QStringLiteral(", "));
}

// i counts from 1, as SQLite numbers its parameters.
void bindRaw(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, i, v.toDouble());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        sqlite3_bind_int64(st, i, v.toLongLong());
        break;
    default: {
        const QByteArray b = v.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes; b is destroyed at the end of this block,
        // before the statement runs.
        sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    }
}

} // namespace

// An empty source still gets a Keyset, so methods can use m_keys without a null check. The first
// row is loaded with notify off, so opening causes no validate() or reposition() call.
std::shared_ptr<Recordset> Recordset::open(std::shared_ptr<Database> db, const RecordSource &source)
{
    std::shared_ptr<Recordset> rs(new Recordset());
    rs->m_db = std::move(db);
    rs->m_source = source;
    rs->m_keys = std::make_shared<Keyset>();
    if (!source.isEmpty()) {
        rs->m_table = &schema::table(source.table);
        rs->loadKeyset();
    }
    rs->m_pos = rs->m_keys->ids.isEmpty() ? 0 : -1;
    if (!rs->m_keys->ids.isEmpty())
        rs->positionAt(0, ActionMoveFirst, false);
    return rs;
}

Recordset::~Recordset() = default;

// Reads just the rowids, not the rows, which keeps opening a large table cheap. The contents
// follow later, one row or one page at a time.
void Recordset::loadKeyset()
{
    QVariantList values;
    QString sql = QStringLiteral("SELECT rowid FROM ") + schema::quoteIdent(m_table->name);
    const QString where = m_source.where.sql(m_table->name, values);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    bool ascending = true;
    if (!m_source.orderBy.isEmpty()) {
        const FieldDef *f = m_table->field(m_source.orderBy);
        if (!f)
            throw DbError(ErrUnknownField, QStringLiteral("Table %1 has no field named '%2'.").arg(m_table->name, m_source.orderBy));
        // The rowid as second sort key gives rows with equal values a fixed order. Rowids then no
        // longer rise through the list, so ascending must be false or indexOf() would miss
        // entries.
        sql += QStringLiteral(" ORDER BY ") + schema::quoteIdent(f->name) + QStringLiteral(", rowid");
        ascending = false;
    } else {
        sql += QStringLiteral(" ORDER BY rowid");
    }
    sqlite3 *h = m_db->handle();
    sqlite3_stmt *st = nullptr;
    const QByteArray s8 = sql.toUtf8();
    if (sqlite3_prepare_v2(h, s8.constData(), int(s8.size()), &st, nullptr) != SQLITE_OK)
        throw DbError(ErrEngine, QStringLiteral("The database reported an error: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))), QStringLiteral("open record set"));
    for (int i = 0; i < values.size(); ++i)
        bindRaw(st, i + 1, values[i]);
    QVector<qint64> &ids = m_keys->ids;
    ids.clear();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        ids.append(sqlite3_column_int64(st, 0));
    const int code = rc;
    // Finalized before the result is checked, so the statement is released on the error paths as
    // well.
    sqlite3_finalize(st);
    if (code != SQLITE_DONE) {
        const QString msg = QString::fromUtf8(sqlite3_errstr(code));
        // Extended result codes carry the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is
        // 517, and 517 & 0xff is 5, SQLITE_BUSY.
        if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
            throw DbError(ErrLocked, QStringLiteral("The data is locked by another program of the suite; try again in a moment."));
        throw DbError(ErrEngine, QStringLiteral("The database reported an error: %1").arg(msg), QStringLiteral("open record set"));
    }
    m_keys->ascending = ascending;
    m_keys->cache.clear();
    ++m_keys->version;
}

// The clone shares the keyset, so rows added or deleted through one cursor show up in the other.
// Its position is its own and starts before the first row, with no current record until it is
// moved.
std::shared_ptr<Recordset> Recordset::clone() const
{
    std::shared_ptr<Recordset> rs(new Recordset());
    rs->m_db = m_db;
    rs->m_source = m_source;
    rs->m_table = m_table;
    rs->m_keys = m_keys;
    rs->m_pos = -1;
    rs->m_posVersion = m_keys->version;
    return rs;
}

// Keeps m_pos valid after rows were added or removed through another cursor.
void Recordset::syncPosition() const
{
    if (m_posVersion == m_keys->version)
        return;
    m_posVersion = m_keys->version;
    // The record is followed by its id: if another cursor deletes position 2, a cursor on position
    // 5 finds its record again at 4.
    if (m_currentId != 0 && !m_currentDeleted) {
        const int p = m_keys->indexOf(m_currentId);
        if (p >= 0) {
            m_pos = p;
            return;
        }
    }
    // Without a record to follow, the position number is kept and only limited to the range from
    // before the first row to past the last.
    m_pos = std::clamp(m_pos, -1, int(m_keys->ids.size()));
}

// An empty set is at both ends at once: eof() and bof() are then both true.
bool Recordset::eof() const
{
    syncPosition();
    return m_keys->ids.isEmpty() || m_pos >= m_keys->ids.size();
}

bool Recordset::bof() const
{
    syncPosition();
    return m_keys->ids.isEmpty() || m_pos < 0;
}

// False after deleteRecord() until the next move, and false during AddNew, when the buffer belongs
// to no stored row.
bool Recordset::hasCurrent() const
{
    syncPosition();
    return !m_currentDeleted && m_pos >= 0 && m_pos < m_keys->ids.size() && m_editMode != EditAdd;
}

int Recordset::recordCount() const { return int(m_keys->ids.size()); }

int Recordset::absolutePosition() const { return hasCurrent() ? m_pos : -1; }

void Recordset::validate(int action)
{
    if (m_listener)
        m_listener->recordsetValidate(action);
}

void Recordset::reposition()
{
    if (m_listener)
        m_listener->recordsetReposition();
}

// Reads from the database, not from the cache. An empty result means the row no longer exists;
// update() uses that to tell a deleted record from a changed one.
QVector<QVariant> Recordset::fetchRow(qint64 id) const
{
    QSqlQuery q = m_db->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                    .arg(columnList(*m_table), schema::quoteIdent(m_table->name)),
                                "read record");
    q.addBindValue(id);
    m_db->exec(q, "read record");
    QVector<QVariant> row;
    if (q.next()) {
        row.reserve(int(m_table->fields.size()));
        for (int i = 0; i < int(m_table->fields.size()); ++i)
            row << q.value(i);
    }
    return row;
}

// Takes any position and clamps it: -1 stands before the first row and the list size past the
// last, both without a current record.
void Recordset::positionAt(int pos, int action, bool notify)
{
    // Called before any state changes, so an exception from the listener stops the move here.
    if (notify && action != 0)
        validate(action);
    // A pending edit or AddNew is dropped by a move, not stored; callers that want to keep it must
    // call update() first.
    if (m_editMode != EditNone) {
        m_editMode = EditNone;
        m_buffer.clear();
    }
    syncPosition();
    const int n = int(m_keys->ids.size());
    m_pos = std::clamp(pos, -1, n);
    m_posVersion = m_keys->version;
    m_currentDeleted = false;
    if (m_pos >= 0 && m_pos < n) {
        m_currentId = m_keys->ids[m_pos];
        m_current = fetchRow(m_currentId);
        // The fresh row replaces the cached one, so rowAt() returns the same values in every
        // clone.
        if (!m_current.isEmpty())
            m_keys->cache.insert(m_currentId, m_current);
    } else {
        m_currentId = 0;
        m_current.clear();
    }
    if (notify)
        reposition();
}

void Recordset::moveFirst() { positionAt(m_keys->ids.isEmpty() ? 0 : 0, ActionMoveFirst); }

void Recordset::moveLast() { positionAt(int(m_keys->ids.size()) - 1 < 0 ? 0 : int(m_keys->ids.size()) - 1, ActionMoveLast); }

void Recordset::moveNext()
{
    syncPosition();
    // An unfinished AddNew is left from the record that was current before it began.
    if (m_editMode == EditAdd)
        m_pos = m_posBeforeAdd;
    // After a delete the following row has already moved into m_pos. If position 3 was deleted,
    // the old row 4 is now at 3, and adding one would skip it.
    int next = m_currentDeleted ? m_pos : m_pos + 1;
    positionAt(next, ActionMoveNext);
}

void Recordset::movePrevious()
{
    syncPosition();
    if (m_editMode == EditAdd)
        m_pos = m_posBeforeAdd;
    // No special case for a deleted record is needed, since rows before it keep their positions.
    int prev = m_pos - 1;
    positionAt(prev, ActionMovePrevious);
}

// Positions count from 0, while the message counts from 1. Unlike positionAt(), this refuses a
// position outside the list instead of clamping it.
void Recordset::setAbsolutePosition(int pos)
{
    if (pos < 0 || pos >= m_keys->ids.size())
        throw DbError(ErrNoCurrentRecord, QStringLiteral("There is no record at position %1.").arg(pos + 1));
    positionAt(pos, ActionBookmark);
}

void Recordset::requireCurrent(const char *where) const
{
    if (!hasCurrent())
        throw DbError(ErrNoCurrentRecord, QStringLiteral("There is no current record."), QString::fromLatin1(where));
}

// A bookmark is the rowid, so it stays usable when positions shift and works in clones too. Zero
// stands for no bookmark.
Bookmark Recordset::bookmark() const
{
    requireCurrent("bookmark");
    return m_currentId;
}

int Recordset::positionOf(Bookmark b) const { return b == 0 ? -1 : m_keys->indexOf(b); }

void Recordset::setBookmark(Bookmark b)
{
    const int p = positionOf(b);
    if (p < 0)
        throw DbError(ErrRecordDeleted, QStringLiteral("The record is no longer in the list; it may have been deleted."));
    positionAt(p, ActionBookmark);
}

// Returns the ids that satisfy both the source's own filter and c. The query has no ORDER BY, so
// callers must work out list positions with indexOf(). Rows added elsewhere since the list was
// loaded can match too; they have no position, and the callers pass over them.
std::vector<qint64> Recordset::findMatches(const Condition &c) const
{
    std::vector<qint64> out;
    if (!m_table)
        return out;
    QVariantList values;
    QStringList where;
    // The source's filter must add its values before c does, because placeholders are filled from
    // left to right.
    const QString own = m_source.where.sql(m_table->name, values);
    if (!own.isEmpty())
        where << own;
    const QString cond = c.sql(m_table->name, values);
    if (!cond.isEmpty())
        where << cond;
    QString sql = QStringLiteral("SELECT rowid FROM ") + schema::quoteIdent(m_table->name);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    QSqlQuery q = m_db->exec(sql, values, "find");
    while (q.next())
        out.push_back(q.value(0).toLongLong());
    return out;
}

// Takes the lowest position among the matches. If there is none, m_noMatch is set and the current
// record stays where it is.
bool Recordset::findFirst(const Condition &c)
{
    int best = -1;
    for (qint64 id : findMatches(c)) {
        const int p = m_keys->indexOf(id);
        if (p >= 0 && (best < 0 || p < best))
            best = p;
    }
    m_noMatch = best < 0;
    if (!m_noMatch)
        positionAt(best, ActionFind);
    return !m_noMatch;
}

bool Recordset::findLast(const Condition &c)
{
    int best = -1;
    // Ids missing from the list give -1 and so lose against any real position.
    for (qint64 id : findMatches(c))
        best = std::max(best, m_keys->indexOf(id));
    m_noMatch = best < 0;
    if (!m_noMatch)
        positionAt(best, ActionFind);
    return !m_noMatch;
}

bool Recordset::findNext(const Condition &c)
{
    syncPosition();
    // After a delete, m_pos already holds the next row, so the search has to include it: with
    // position 3 deleted, from is 2 and a match at 3 counts.
    const int from = m_currentDeleted ? m_pos - 1 : m_pos;
    int best = -1;
    for (qint64 id : findMatches(c)) {
        const int p = m_keys->indexOf(id);
        if (p > from && (best < 0 || p < best))
            best = p;
    }
    m_noMatch = best < 0;
    if (!m_noMatch)
        positionAt(best, ActionFind);
    return !m_noMatch;
}

bool Recordset::findPrevious(const Condition &c)
{
    syncPosition();
    int best = -1;
    for (qint64 id : findMatches(c)) {
        const int p = m_keys->indexOf(id);
        if (p >= 0 && p < m_pos)
            best = std::max(best, p);
    }
    m_noMatch = best < 0;
    if (!m_noMatch)
        positionAt(best, ActionFind);
    return !m_noMatch;
}

void Recordset::addNew()
{
    if (!m_table)
        throw DbError(ErrNoCurrentRecord, QStringLiteral("There is no record source to add to."));
    validate(ActionAddNew);
    syncPosition();
    // A second addNew() in a row keeps the position saved by the first, so the way back to the
    // original record is not lost.
    m_posBeforeAdd = m_editMode == EditAdd ? m_posBeforeAdd : m_pos;
    m_editMode = EditAdd;
    m_buffer = QVector<QVariant>(int(m_table->fields.size()));
    // m_set marks the fields given a value since addNew() or edit(), which setValueIfUnset()
    // checks.
    m_set = QBitArray(int(m_table->fields.size()));
    reposition();
}

// The buffer starts as a copy of the current row, so fields left alone are written back unchanged.
// m_current itself stays as it was read, because update() compares the stored row with it.
void Recordset::edit()
{
    requireCurrent("edit");
    m_editMode = EditInProgress;
    m_buffer = m_current.isEmpty() ? QVector<QVariant>(int(m_table->fields.size())) : m_current;
    m_set = QBitArray(int(m_table->fields.size()));
}

int Recordset::fieldIndex(const QString &field) const { return m_table ? m_table->fieldIndex(field) : -1; }

QStringList Recordset::fieldNames() const
{
    QStringList out;
    if (m_table)
        for (const auto &f : m_table->fields)
            out << f.name;
    return out;
}

// Stores the value as given; type and length are checked in update().
void Recordset::setValue(const QString &field, const QVariant &value)
{
    if (m_editMode == EditNone)
        throw DbError(ErrNotEditing, QStringLiteral("The record is not being edited (Edit or AddNew is missing)."));
    const int i = fieldIndex(field);
    if (i < 0)
        throw DbError(ErrUnknownField, QStringLiteral("Table %1 has no field named '%2'.").arg(m_table->name, field));
    m_buffer[i] = value;
    m_set.setBit(i);
}

// Fills in a default without overriding a value already set. Unlike setValue() it ignores unknown
// fields and does nothing outside an edit.
void Recordset::setValueIfUnset(const QString &field, const QVariant &value)
{
    const int i = fieldIndex(field);
    if (i >= 0 && m_editMode != EditNone && !m_set.testBit(i))
        setValue(field, value);
}

// Brings a value into its stored form: numbers as double, dates as ISO text. Empty text becomes
// null in Text fields, and blank text becomes null in Number and Date fields.
QVariant Recordset::convertForField(const FieldDef &f, const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (f.type) {
    case FieldType::Text: {
        const QString s = v.toString();
        if (s.isEmpty())
            return QVariant();
        // A width of 0 means no limit. The length counts UTF-16 units, so a character outside the
        // basic plane counts as two.
        if (f.width > 0 && s.size() > f.width)
            throw DbError(ErrTooLong, QStringLiteral("The text '%1' is too long for the field %2, which holds at most %3 characters.")
                                          .arg(s, f.name)
                                          .arg(f.width));
        return s;
    }
    case FieldType::Number: {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        auto n = fmt::toNumber(v);
        if (!n)
            throw DbError(ErrConversion, QStringLiteral("'%1' is not a number; the field %2 takes numbers only.").arg(v.toString(), f.name));
        return *n;
    }
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate);
        const QString s = v.toString();
        if (s.trimmed().isEmpty())
            return QVariant();
        auto iso = fmt::toIsoDate(s);
        if (!iso)
            throw DbError(ErrConversion, QStringLiteral("'%1' is not a date; the field %2 takes dates in the form %3.")
                                             .arg(s, f.name, fmt::shortDateFormat().toLower()));
        return *iso;
    }
    }
    return v;
}

void Recordset::update()
{
    if (m_editMode == EditNone)
        throw DbError(ErrNotEditing, QStringLiteral("Update without AddNew or Edit."));
    // Runs before the buffer is read, so values the listener sets on this recordset are part of
    // the write.
    if (m_listener)
        m_listener->recordsetWriteBound(*this);
    const auto &fields = m_table->fields;
    // All fields are converted before any SQL runs. If one fails, nothing is written and the edit
    // stays open, so the value can be corrected and update() called again.
    QVariantList values;
    for (int i = 0; i < int(fields.size()); ++i)
        values << convertForField(fields[i], m_buffer[i]);
    const QString table = schema::quoteIdent(m_table->name);
    if (m_editMode == EditAdd) {
        QStringList cols, marks;
        for (const auto &f : fields) {
            cols << schema::quoteIdent(f.name);
            marks << QStringLiteral("?");
        }
        QSqlQuery q = m_db->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                 values, "add record");
        const qint64 id = q.lastInsertId().toLongLong();
        // The new row goes to the end of the list whatever the sort order, so existing positions
        // remain valid.
        m_keys->append(id);
        // The new record does not become current; its id is kept here.
        m_lastModified = id;
        m_editMode = EditNone;
        m_buffer.clear();
        // The record that was current before AddNew stays current.
        syncPosition();
        m_pos = m_posBeforeAdd;
        m_posVersion = m_keys->version;
        if (m_listener)
            m_listener->recordsetRowsChanged();
        return;
    }
    // Refuse a lost update: the row must still hold what was read.
    QStringList sets, checks;
    // The order must follow the statement: new values, rowid, then old values. A table with two
    // fields binds 2 + 1 + 2 = 5 values.
    QVariantList all = values;
    for (const auto &f : fields)
        sets << schema::quoteIdent(f.name) + QStringLiteral(" = ?");
    all << m_currentId;
    for (int i = 0; i < int(fields.size()); ++i) {
        // IS also matches null with null. With '=' a row holding a null field would fail the check
        // and be reported as a conflict.
        checks << schema::quoteIdent(fields[i].name) + QStringLiteral(" IS ?");
        all << (i < m_current.size() ? m_current[i] : QVariant());
    }
    QSqlQuery q = m_db->exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ? AND %3")
                                 .arg(table, sets.join(QStringLiteral(", ")), checks.join(QStringLiteral(" AND "))),
                             all, "update record");
    // No row matched, so it was either deleted or changed; reading it again shows which. The edit
    // ends in both cases.
    if (q.numRowsAffected() != 1) {
        m_editMode = EditNone;
        m_buffer.clear();
        const QVector<QVariant> now = fetchRow(m_currentId);
        if (now.isEmpty())
            throw DbError(ErrRecordDeleted, QStringLiteral("The record was deleted by another program since it was read; "
                                                           "the change was not stored."));
        // The next edit() starts from the other program's values and is compared with them.
        m_current = now;
        m_keys->cache.insert(m_currentId, now);
        throw DbError(ErrWriteConflict, QStringLiteral("The record was changed by another program since it was read; "
                                                       "the change was not stored. The record now shows the other change."));
    }
    // Read back rather than copied from the buffer, so that m_current holds what the database
    // really stored; the next update() compares against it.
    m_current = fetchRow(m_currentId);
    m_keys->cache.insert(m_currentId, m_current);
    m_lastModified = m_currentId;
    m_editMode = EditNone;
    m_buffer.clear();
}

void Recordset::cancelUpdate()
{
    if (m_editMode == EditNone)
        return;
    const bool wasAdd = m_editMode == EditAdd;
    m_editMode = EditNone;
    m_buffer.clear();
    // Only AddNew calls reposition() when cancelled.
    if (wasAdd) {
        syncPosition();
        m_pos = m_posBeforeAdd;
        reposition();
    }
}

// The cursor stays on the gap: m_pos now points at the row that followed, and m_currentDeleted
// tells moveNext() and findNext() not to skip it.
void Recordset::deleteRecord()
{
    requireCurrent("delete");
    validate(ActionDelete);
    m_db->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(schema::quoteIdent(m_table->name)),
               {m_currentId}, "delete record");
    // removeAt() works by position, so m_pos must be up to date first or another record would
    // leave the list.
    syncPosition();
    m_keys->removeAt(m_pos);
    m_posVersion = m_keys->version;
    m_currentDeleted = true;
    m_current.clear();
    if (m_listener)
        m_listener->recordsetRowsChanged();
}

void Recordset::close()
{
    m_closed = true;
    m_editMode = EditNone;
    // A new keyset is assigned instead of emptying the old one, which clones may still be using.
    m_keys = std::make_shared<Keyset>();
    m_pos = 0;
    m_currentId = 0;
    m_current.clear();
}

// During an edit the pending values are returned, not the stored ones. An unknown field, index -1,
// gives a null value.
QVariant Recordset::value(int i) const
{
    if (i < 0)
        return QVariant();
    if (m_editMode != EditNone)
        return i < m_buffer.size() ? m_buffer[i] : QVariant();
    if (!hasCurrent() || i >= m_current.size())
        return QVariant();
    return m_current[i];
}

QVariant Recordset::value(const QString &field) const { return value(fieldIndex(field)); }

// Loads up to PageSize rows from pos on in one query, leaving out those already cached: position
// 100 covers 100 to 163.
void Recordset::fetchPage(int pos) const
{
    auto &k = *m_keys;
    // Emptied before loading, so the page about to be read survives; the cache can therefore
    // exceed the limit by up to a page.
    if (k.cache.size() > Keyset::CacheLimit)
        k.cache.clear();
    const int end = std::min(int(k.ids.size()), pos + Keyset::PageSize);
    QStringList marks;
    QVariantList ids;
    for (int i = pos; i < end; ++i) {
        if (k.cache.contains(k.ids[i]))
            continue;
        marks << QStringLiteral("?");
        ids << k.ids[i];
    }
    if (ids.isEmpty())
        return;
    // IN returns rows in no promised order, so the rowid is read as column 0 to serve as the key
    // and the fields start at column 1.
    QSqlQuery q = m_db->exec(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                                 .arg(columnList(*m_table), schema::quoteIdent(m_table->name), marks.join(QLatin1Char(','))),
                             ids, "read records");
    const int n = int(m_table->fields.size());
    while (q.next()) {
        QVector<QVariant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i + 1);
        k.cache.insert(q.value(0).toLongLong(), row);
    }
    // The empty entry counts as cached, so later calls do not query for the same missing row
    // again.
    for (const QVariant &id : ids) // rows gone since the set was opened
        if (!k.cache.contains(id.toLongLong()))
            k.cache.insert(id.toLongLong(), {});
}

// Reads a row without moving the cursor or telling the listener. A vanished row gives an empty
// vector, as does a position outside the list.
QVector<QVariant> Recordset::rowAt(int pos) const
{
    if (!m_table || pos < 0 || pos >= m_keys->ids.size())
        return {};
    const qint64 id = m_keys->ids[pos];
    auto it = m_keys->cache.constFind(id);
    if (it == m_keys->cache.constEnd()) {
        fetchPage(pos);
        // Looked up again because fetchPage() may have cleared or grown the hash, which
        // invalidates the earlier iterator.
        it = m_keys->cache.constFind(id);
        if (it == m_keys->cache.constEnd())
            return {};
    }
    return *it;
}

Bookmark Recordset::bookmarkAt(int pos) const
{
    return (pos >= 0 && pos < m_keys->ids.size()) ? m_keys->ids[pos] : 0;
}

} // namespace qm
