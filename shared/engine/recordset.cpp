#include "recordset.h"
#include "backup.h"
#include "formats.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>

namespace qm {

namespace {
// A sort value exactly as the engine holds it, kept to go on from.
struct SortValue {
    backend::ColumnKind kind = backend::ColumnKind::Null;
    QByteArray bytes;
    double real = 0;
    qint64 integer = 0;
    void take(const Statement &st, int column)
    {
        kind = st.kind(column);
        switch (kind) {
        case backend::ColumnKind::Integer:
            integer = st.int64(column);
            break;
        case backend::ColumnKind::Real:
            real = st.number(column);
            break;
        case backend::ColumnKind::Text: {
            const QByteArrayView v = st.utf8(column);
            bytes.resize(v.size()); // keeps its room: no allocation per row
            std::memcpy(bytes.data(), v.data(), size_t(v.size()));
            break;
        }
        case backend::ColumnKind::Blob:
            bytes = st.value(column).toByteArray();
            break;
        case backend::ColumnKind::Null:
            break;
        }
    }
    void bind(Statement &st, int place) const
    {
        switch (kind) {
        case backend::ColumnKind::Integer:
            st.bind(place, integer);
            break;
        case backend::ColumnKind::Real:
            st.bind(place, real);
            break;
        case backend::ColumnKind::Text:
            st.bindUtf8(place, bytes);
            break;
        case backend::ColumnKind::Blob:
            st.bind(place, QVariant(bytes));
            break;
        case backend::ColumnKind::Null:
            st.bindNull(place);
            break;
        }
    }
    bool isNull() const { return kind == backend::ColumnKind::Null; }
};
} // namespace

struct Recordset::Keyset {
    QVector<qint64> ids;
    bool ascending = true; // ids in rowid order: positions found by binary search
    quint64 version = 1;
    // For a set in another order: (id, position) sorted by id, built only when
    // many look-ups meet one version of the set.
    mutable std::vector<std::pair<qint64, int>> index;
    mutable quint64 indexVersion = 0;
    mutable int scansThisVersion = 0;
    mutable QHash<qint64, QVector<QVariant>> cache; // page cache for lists
    QVector<qint64> added;                          // rows added through this set
    // A set in table order is read in chunks as it is used: the rows are
    // those with a rowid up to the largest one at opening, so the set is
    // fixed when it is opened all the same.
    bool complete = true;
    qint64 lastLoaded = 0;
    qint64 maxAtOpen = 0;
    std::shared_ptr<Database> db;
    const TableDef *table = nullptr;
    Condition where;
    // A set sorted on a field is read in chunks too, in the order of the
    // field's index: each chunk goes on after the last row read, known by its
    // value and rowid. Rows without a value come first, as the engine sorts.
    QString orderColumn; // quoted; empty: table order
    enum class Phase { First, Empty, Valued } phase = Phase::First;
    SortValue lastValue;   // of the last row read
    bool hasValue = false; // in the Valued phase: a row with a value was read
    // Rows read so far, so that a row whose sort value another cursor moved
    // ahead of the chunks read comes once only.
    std::vector<bool> seen;
    QSet<qint64> seenSparse; // for rowids too large for the bits
    static constexpr qint64 SeenBitsLimit = qint64(1) << 27;
    bool markSeen(qint64 id)
    {
        if (id > 0 && id < qint64(seen.size())) {
            if (seen[size_t(id)])
                return false;
            seen[size_t(id)] = true;
            return true;
        }
        if (seenSparse.contains(id))
            return false;
        seenSparse.insert(id);
        return true;
    }
    static constexpr int FirstChunk = 512;
    static constexpr int Chunk = 65536;
    bool loadChunk(int n);
    bool loadSortedChunk(int n);
    int loadSortedRange(const QString &range, const QVariantList &rangeValues, int valueAt, int n);
    void ensureComplete()
    {
        while (!complete)
            loadChunk(Chunk);
    }
    static constexpr int PageSize = 64;
    static constexpr int CacheLimit = 4096;
    static constexpr int SmallSet = 4096;

    void buildIndex() const
    {
        index.clear();
        index.reserve(size_t(ids.size()));
        for (int i = 0; i < ids.size(); ++i)
            index.emplace_back(ids[i], i);
        std::sort(index.begin(), index.end());
        indexVersion = version;
    }
    bool indexUsable() const { return indexVersion == version; }
    int indexLookup(qint64 id) const
    {
        auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(id, -1));
        return (it != index.end() && it->first == id) ? it->second : -1;
    }
    int indexOf(qint64 id) const
    {
        if (ascending) {
            auto it = std::lower_bound(ids.begin(), ids.end(), id);
            return (it != ids.end() && *it == id) ? int(it - ids.begin()) : -1;
        }
        if (indexUsable())
            return indexLookup(id);
        if (ids.size() > SmallSet && ++scansThisVersion > 4) {
            buildIndex();
            return indexLookup(id);
        }
        const int p = int(ids.indexOf(id));
        return p;
    }
    // The common cases first: the row is where it was, or one step away.
    int indexNear(qint64 id, int hint) const
    {
        for (int p : {hint, hint - 1, hint + 1})
            if (p >= 0 && p < ids.size() && ids[p] == id)
                return p;
        return indexOf(id);
    }
    void changed()
    {
        ++version;
        scansThisVersion = 0;
    }
    void removeAt(int pos)
    {
        cache.remove(ids[pos]);
        ids.removeAt(pos);
        changed();
    }
    void append(qint64 id)
    {
        if (!ids.isEmpty() && id < ids.last())
            ascending = false;
        ids.append(id);
        added.append(id);
        changed();
    }
};

namespace {

QString columnList(const TableDef &t)
{
    QStringList cols;
    for (const auto &f : t.fields)
        cols << schema::quoteIdent(f.name);
    return cols.join(QStringLiteral(", "));
}

// A one-off query of row keys, prepared and bound, finalized when it goes.
class KeyQuery {
public:
    KeyQuery(const Database &db, const QString &sql, const QVariantList &values, const char *where) : m_st(db.prepare(sql, where))
    {
        for (int i = 0; i < values.size(); ++i)
            m_st.bind(i + 1, values[i]);
    }
    // For the columns after the key, and values bound exactly.
    Statement &statement() { return m_st; }
    // The next key; false at the end. An engine error throws.
    bool next(qint64 &key) { return m_st.nextInt64(key); }
    void appendAll(QVector<qint64> &keys) { m_st.appendInt64s(keys); }

private:
    Statement m_st;
};

} // namespace

// Reads up to n rows of a sorted set that meet range (with its values; the
// one at valueAt, counted from 1, is the last sort value read) and the set's
// own condition, in the index's order. Returns how many rows the engine gave,
// new to the set or not.
int Recordset::Keyset::loadSortedRange(const QString &range, const QVariantList &rangeValues, int valueAt, int n)
{
    QVariantList values;
    QString sql = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE ").arg(orderColumn, schema::quoteIdent(table->name));
    const QString cond = where.sql(table->name, values);
    if (!cond.isEmpty())
        sql += cond + QStringLiteral(" AND ");
    const int rangeStart = int(values.size());
    values << rangeValues;
    if (!range.isEmpty())
        sql += range + QStringLiteral(" AND ");
    // The unary plus keeps the engine from reading the table in rowid order
    // and sorting it, rather than reading the index.
    sql += QStringLiteral("+rowid <= ? ORDER BY %1, rowid LIMIT ?").arg(orderColumn);
    values << maxAtOpen << n;
    KeyQuery q(*db, sql, values, "read record set");
    if (valueAt > 0)
        lastValue.bind(q.statement(), rangeStart + valueAt);
    int got = 0;
    for (qint64 id; q.next(id); ++got) {
        if (markSeen(id))
            ids.append(id);
        lastLoaded = id;
        lastValue.take(q.statement(), 1);
    }
    return got;
}

bool Recordset::Keyset::loadSortedChunk(int n)
{
    const int before = int(ids.size());
    const QString &col = orderColumn;
    int want = n;
    // A read shorter than asked ends its phase.
    while (want > 0 && !complete) {
        int got = 0;
        switch (phase) {
        case Phase::First:
            got = loadSortedRange({}, {}, 0, want);
            if (got < want)
                complete = true;
            phase = lastValue.isNull() ? Phase::Empty : Phase::Valued;
            hasValue = !lastValue.isNull();
            break;
        case Phase::Empty:
            got = loadSortedRange(col + QStringLiteral(" IS NULL AND rowid > ?"), {lastLoaded}, 0, want);
            if (got < want)
                phase = Phase::Valued;
            break;
        case Phase::Valued:
            if (!hasValue) {
                got = loadSortedRange(col + QStringLiteral(" IS NOT NULL"), {}, 0, want);
                hasValue = got > 0;
            } else {
                got = loadSortedRange(col + QStringLiteral(" = ? AND rowid > ?"), {QVariant(), lastLoaded}, 1, want);
                if (got < want) {
                    want -= got;
                    got = loadSortedRange(col + QStringLiteral(" > ?"), {QVariant()}, 1, want);
                }
            }
            if (got < want)
                complete = true;
            break;
        }
        want -= got;
    }
    changed();
    return int(ids.size()) > before;
}

bool Recordset::Keyset::loadChunk(int n)
{
    if (complete)
        return false;
    if (!orderColumn.isEmpty())
        return loadSortedChunk(n);
    QVariantList values;
    QString sql = QStringLiteral("SELECT rowid FROM ") + schema::quoteIdent(table->name) + QStringLiteral(" WHERE ");
    const QString cond = where.sql(table->name, values);
    if (!cond.isEmpty())
        sql += cond + QStringLiteral(" AND ");
    sql += QStringLiteral("rowid > ? AND rowid <= ? ORDER BY rowid LIMIT ?");
    values << lastLoaded << maxAtOpen << n;
    KeyQuery q(*db, sql, values, "read record set");
    int got = 0;
    for (qint64 id; q.next(id); ++got) {
        lastLoaded = id;
        ids.append(id);
    }
    if (got < n)
        complete = true;
    changed();
    return got > 0;
}

std::shared_ptr<Recordset> Recordset::open(std::shared_ptr<Database> db, const RecordSource &source, Reading reading)
{
    if (!db && !source.isEmpty())
        throw DbError(ErrClosed, QStringLiteral("There is no open database for the record set."),
                      QStringLiteral("open record set"));
    std::shared_ptr<Recordset> rs(new Recordset());
    rs->m_db = std::move(db);
    rs->m_source = source;
    rs->m_keys = std::make_shared<Keyset>();
    if (!source.isEmpty()) {
        rs->m_table = &schema::table(source.table);
        rs->loadKeyset(reading);
    }
    rs->m_pos = rs->m_keys->ids.isEmpty() ? 0 : -1;
    if (!rs->m_keys->ids.isEmpty())
        rs->positionAt(0, ActionMoveFirst, false);
    return rs;
}

Recordset::~Recordset() = default;

void Recordset::loadKeyset(Reading reading)
{
    QVariantList values;
    QString sql = QStringLiteral("SELECT rowid FROM ") + schema::quoteIdent(m_table->name);
    const QString where = m_source.where.sql(m_table->name, values);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    bool ascending = true;
    m_keys->db = m_db;
    m_keys->table = m_table;
    m_keys->where = m_source.where;
    const FieldDef *sortField = nullptr;
    if (!m_source.orderBy.isEmpty()) {
        sortField = m_table->field(m_source.orderBy);
        if (!sortField)
            throw DbError(ErrUnknownField, QStringLiteral("Table %1 has no field named '%2'.").arg(m_table->name, m_source.orderBy),
                          QStringLiteral("open record set"));
    }
    if (reading == Reading::InChunks) {
        // Only the first rows are read now, the rest on demand: in table
        // order, or in the order of the sort field's index.
        qint64 maxId = 0;
        KeyQuery(*m_db, QStringLiteral("SELECT max(rowid) FROM ") + schema::quoteIdent(m_table->name), {}, "open record set")
            .next(maxId);
        Keyset &k = *m_keys;
        k.ids.clear();
        k.ascending = !sortField;
        k.cache.clear();
        k.added.clear();
        k.maxAtOpen = maxId;
        k.lastLoaded = 0;
        k.complete = false;
        if (sortField) {
            m_db->ensureSortIndex(*m_table, sortField->name);
            k.orderColumn = schema::quoteIdent(sortField->name);
            k.phase = Keyset::Phase::First;
            k.hasValue = false;
            k.seen.assign(size_t(std::clamp<qint64>(maxId + 1, 0, Keyset::SeenBitsLimit)), false);
            k.seenSparse.clear();
        }
        k.loadChunk(Keyset::FirstChunk);
        return;
    }
    if (sortField) {
        sql += QStringLiteral(" ORDER BY ") + schema::quoteIdent(sortField->name) + QStringLiteral(", rowid");
        ascending = false;
    }
    // Without an order the rowids are read in whatever order is cheapest
    // (often a small covering index rather than the table) and sorted here.
    KeyQuery q(*m_db, sql, values, "open record set");
    QVector<qint64> &ids = m_keys->ids;
    ids.clear();
    try {
        q.appendAll(ids);
    } catch (...) {
        ids.clear();
        throw;
    }
    if (ascending && !std::is_sorted(ids.begin(), ids.end()))
        std::sort(ids.begin(), ids.end());
    ids.squeeze();
    m_keys->ascending = ascending;
    m_keys->cache.clear();
    m_keys->added.clear();
    m_keys->changed();
}

std::shared_ptr<Recordset> Recordset::clone() const
{
    std::shared_ptr<Recordset> rs(new Recordset());
    rs->m_db = m_db;
    rs->m_source = m_source;
    rs->m_table = m_table;
    rs->m_keys = m_keys;
    rs->m_closed = m_closed;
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
    const int n = int(m_keys->ids.size());
    if (m_currentId != 0 && !m_currentDeleted) {
        const int p = m_keys->indexNear(m_currentId, m_pos);
        if (p >= 0) {
            m_pos = p;
            return;
        }
        // Deleted through another cursor: no current record, and the next
        // move goes on from where it stood.
        m_currentDeleted = true;
        m_current.clear();
        if (m_keys->ascending)
            m_pos = int(std::lower_bound(m_keys->ids.begin(), m_keys->ids.end(), m_currentId) - m_keys->ids.begin());
        else
            m_pos = std::clamp(m_pos, 0, n);
        return;
    }
    m_pos = std::clamp(m_pos, -1, n);
}

bool Recordset::eof() const
{
    syncPosition();
    while (!m_keys->complete && m_pos >= m_keys->ids.size())
        m_keys->loadChunk(Keyset::Chunk);
    return m_keys->ids.isEmpty() || m_pos >= m_keys->ids.size();
}

bool Recordset::bof() const
{
    syncPosition();
    return m_keys->ids.isEmpty() || m_pos < 0;
}

bool Recordset::hasCurrent() const
{
    syncPosition();
    return !m_currentDeleted && m_currentId != 0 && m_pos >= 0 && m_pos < m_keys->ids.size() && m_editMode != EditAdd;
}

int Recordset::recordCount() const
{
    m_keys->ensureComplete();
    return int(m_keys->ids.size());
}

int Recordset::loadedCount() const { return int(m_keys->ids.size()); }

bool Recordset::isComplete() const { return m_keys->complete; }

bool Recordset::fetchMore(int n) { return m_keys->loadChunk(std::max(n, 1)); }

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

QVector<QVariant> Recordset::fetchRow(qint64 id) const
{
    const QByteArray sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(columnList(*m_table), schema::quoteIdent(m_table->name)).toUtf8();
    Statement &st = m_db->cached(sql, "read record");
    Database::Reuse use(st);
    st.bind(1, id);
    QVector<QVariant> row;
    if (st.next()) {
        const int n = int(m_table->fields.size());
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << st.value(i);
    }
    return row;
}

// Moves to pos and reads the record there afresh. A row that another program
// deleted since the set was opened leaves the set, and the move goes on to
// its neighbour in the direction of the move.
void Recordset::positionAt(int pos, int action, bool notify, Direction dir)
{
    if (notify && action != 0)
        validate(action);
    if (m_editMode != EditNone) {
        m_editMode = EditNone;
        m_buffer.clear();
    }
    syncPosition();
    m_pos = pos;
    bool probed = false;
    for (;;) {
        const int n = int(m_keys->ids.size());
        m_pos = std::clamp(m_pos, -1, n);
        m_posVersion = m_keys->version;
        m_currentDeleted = false;
        if (m_pos < 0 || m_pos >= n) {
            m_currentId = 0;
            m_current.clear();
            break;
        }
        m_currentId = m_keys->ids[m_pos];
        m_current = fetchRow(m_currentId);
        if (!m_current.isEmpty()) {
            m_keys->cache.insert(m_currentId, m_current);
            break;
        }
        // Damage is not a deletion. One look per move: a run of rows that
        // another program deleted costs no more than the first of them.
        if (!probed && m_table) {
            probed = true;
            checkMissingRow(*m_db, *m_table, m_currentId);
        }
        m_keys->removeAt(m_pos);
        if (dir == Direction::Exact) {
            m_posVersion = m_keys->version;
            m_currentDeleted = true;
            if (notify)
                reposition();
            throw DbError(ErrRecordDeleted, QStringLiteral("The record was deleted by another program."), QStringLiteral("move"));
        }
        if (dir == Direction::Backward)
            --m_pos;
    }
    if (notify)
        reposition();
}

void Recordset::moveFirst() { positionAt(0, ActionMoveFirst); }

void Recordset::moveLast()
{
    m_keys->ensureComplete();
    positionAt(std::max(0, int(m_keys->ids.size()) - 1), ActionMoveLast, true, Direction::Backward);
}

void Recordset::moveNext()
{
    syncPosition();
    if (m_editMode == EditAdd)
        m_pos = m_posBeforeAdd;
    const int next = m_currentDeleted ? m_pos : m_pos + 1;
    while (!m_keys->complete && next >= m_keys->ids.size())
        m_keys->loadChunk(Keyset::Chunk);
    positionAt(next, ActionMoveNext);
}

void Recordset::movePrevious()
{
    syncPosition();
    if (m_editMode == EditAdd)
        m_pos = m_posBeforeAdd;
    positionAt(m_pos - 1, ActionMovePrevious, true, Direction::Backward);
}

void Recordset::setAbsolutePosition(int pos)
{
    while (!m_keys->complete && pos >= m_keys->ids.size())
        m_keys->loadChunk(std::max(Keyset::Chunk, pos + 1 - int(m_keys->ids.size())));
    if (pos < 0 || pos >= m_keys->ids.size())
        throw DbError(ErrNoCurrentRecord, QStringLiteral("There is no record at position %1.").arg(pos + 1));
    positionAt(pos, ActionBookmark, true, Direction::Exact);
}

void Recordset::requireOpen(const char *where) const
{
    if (m_closed)
        throw DbError(ErrClosed, QStringLiteral("The record set is closed."), QString::fromLatin1(where));
}

void Recordset::requireCurrent(const char *where) const
{
    requireOpen(where);
    if (!hasCurrent())
        throw DbError(ErrNoCurrentRecord, QStringLiteral("There is no current record."), QString::fromLatin1(where));
}

Bookmark Recordset::bookmark() const
{
    requireCurrent("bookmark");
    return m_currentId;
}

int Recordset::positionOf(Bookmark b) const
{
    if (b == 0)
        return -1;
    auto &k = *m_keys;
    if (k.ascending) {
        while (!k.complete && (k.ids.isEmpty() || b > k.ids.last()))
            k.loadChunk(Keyset::Chunk);
        syncPosition();
        return k.indexNear(b, m_pos);
    }
    // A sorted set read in chunks: the row may be in one not read yet.
    syncPosition();
    int p = k.indexNear(b, m_pos);
    while (p < 0 && !k.complete) {
        const int from = int(k.ids.size());
        k.loadChunk(Keyset::Chunk);
        for (int i = from; i < k.ids.size() && p < 0; ++i)
            if (k.ids[i] == b)
                p = i;
    }
    syncPosition();
    return p;
}

void Recordset::setBookmark(Bookmark b)
{
    const int p = positionOf(b);
    if (p < 0)
        throw DbError(ErrRecordDeleted, QStringLiteral("The record is no longer in the list; it may have been deleted."),
                      QStringLiteral("bookmark"));
    positionAt(p, ActionBookmark, true, Direction::Exact);
}

std::vector<qint64> Recordset::findMatches(const Condition &c) const
{
    std::vector<qint64> out;
    if (!m_table || m_closed || m_keys->ids.isEmpty())
        return out;
    QVariantList values;
    QString sql = QStringLiteral("SELECT rowid FROM ") + schema::quoteIdent(m_table->name);
    const QString cond = c.sql(m_table->name, values);
    QStringList where;
    if (!cond.isEmpty())
        where << cond;
    // The set's own condition narrows the search (and lets it use an index);
    // rows added through this set belong to it whatever that condition says.
    const auto &added = m_keys->added;
    if (added.size() <= 500) {
        QVariantList own;
        const QString ownSql = m_source.where.sql(m_table->name, own);
        if (!ownSql.isEmpty()) {
            if (added.isEmpty()) {
                where << ownSql;
            } else {
                QStringList marks;
                for (qint64 id : added) {
                    marks << QStringLiteral("?");
                    own << id;
                }
                where << QStringLiteral("(%1 OR rowid IN (%2))").arg(ownSql, marks.join(QLatin1Char(',')));
            }
            values << own;
        }
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    KeyQuery q(*m_db, sql, values, "find");
    for (qint64 id; q.next(id);)
        out.push_back(id);
    return out;
}

// Positions in this set of the given rows (-1 for rows not in it).
std::vector<int> Recordset::positionsOf(const std::vector<qint64> &ids) const
{
    std::vector<int> out;
    out.reserve(ids.size());
    const auto &k = *m_keys;
    if (k.ascending || k.indexUsable() || ids.size() <= 2 || k.ids.size() <= Keyset::SmallSet) {
        for (qint64 id : ids)
            out.push_back(k.indexOf(id));
        return out;
    }
    if (ids.size() > 64) {
        k.buildIndex();
        for (qint64 id : ids)
            out.push_back(k.indexLookup(id));
        return out;
    }
    // A few matches in a large set in another order: one pass over the set.
    QHash<qint64, int> wanted;
    for (qint64 id : ids)
        wanted.insert(id, -1);
    for (int i = 0; i < k.ids.size(); ++i) {
        auto it = wanted.find(k.ids[i]);
        if (it != wanted.end())
            *it = i;
    }
    for (qint64 id : ids)
        out.push_back(wanted.value(id, -1));
    return out;
}

bool Recordset::findBy(const Condition &c, int action)
{
    m_keys->ensureComplete();
    syncPosition();
    const int from = m_pos;
    const bool fromDeleted = m_currentDeleted;
    int best = -1;
    for (int p : positionsOf(findMatches(c))) {
        if (p < 0)
            continue;
        switch (action) {
        case ActionMoveFirst:
            if (best < 0 || p < best)
                best = p;
            break;
        case ActionMoveLast:
            best = std::max(best, p);
            break;
        case ActionMoveNext:
            // After a delete the record at m_pos is the one after the deleted one.
            if ((fromDeleted ? p >= from : p > from) && (best < 0 || p < best))
                best = p;
            break;
        case ActionMovePrevious:
            if (p < from)
                best = std::max(best, p);
            break;
        }
    }
    m_noMatch = best < 0;
    if (!m_noMatch)
        positionAt(best, ActionFind, true, Direction::Exact);
    return !m_noMatch;
}

bool Recordset::findFirst(const Condition &c) { return findBy(c, ActionMoveFirst); }
bool Recordset::findLast(const Condition &c) { return findBy(c, ActionMoveLast); }
bool Recordset::findNext(const Condition &c) { return findBy(c, ActionMoveNext); }
bool Recordset::findPrevious(const Condition &c) { return findBy(c, ActionMovePrevious); }

void Recordset::addNew()
{
    requireOpen("add record");
    if (!m_table)
        throw DbError(ErrNoCurrentRecord, QStringLiteral("There is no record source to add to."));
    validate(ActionAddNew);
    syncPosition();
    m_posBeforeAdd = m_editMode == EditAdd ? m_posBeforeAdd : m_pos;
    m_editMode = EditAdd;
    m_buffer = QVector<QVariant>(int(m_table->fields.size()));
    m_set = QBitArray(int(m_table->fields.size()));
    reposition();
}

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

void Recordset::setValueIfUnset(const QString &field, const QVariant &value)
{
    const int i = fieldIndex(field);
    if (i >= 0 && m_editMode != EditNone && !m_set.testBit(i))
        setValue(field, value);
}

QVariant Recordset::convertForField(const FieldDef &f, const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (f.type) {
    case FieldType::Text: {
        const QString s = v.toString();
        if (s.isEmpty())
            return QVariant();
        // Width in characters as the engine counts them (code points).
        if (f.width > 0 && s.size() > f.width && s.toUcs4().size() > f.width)
            throw DbError(ErrTooLong,
                          QStringLiteral("The text '%1' is too long for the field %2, which holds at most %3 characters.")
                              .arg(s, f.name)
                              .arg(f.width));
        return s;
    }
    case FieldType::Number: {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        auto n = fmt::toNumber(v);
        if (!n)
            throw DbError(ErrConversion,
                          QStringLiteral("'%1' is not a number; the field %2 takes numbers only.").arg(v.toString(), f.name));
        return *n;
    }
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
            const QDate d = v.toDate();
            if (d.isValid() && d.year() >= 1 && d.year() <= 9999)
                return d.toString(Qt::ISODate);
            throw DbError(ErrConversion, QStringLiteral("The field %1 takes dates of the years 1 to 9999 only.").arg(f.name));
        }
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
    m_keys->ensureComplete(); // a new row goes after every row of the set
    requireOpen("update record");
    if (m_editMode == EditNone)
        throw DbError(ErrNotEditing, QStringLiteral("Update without AddNew or Edit."));
    // A refused update leaves the fields the bound controls gave unset again,
    // so that a retry takes the corrected values from the controls.
    const QBitArray setBySave = m_set;
    try {
        storeRecord();
    } catch (...) {
        if (m_editMode != EditNone && m_set.size() == setBySave.size())
            m_set = setBySave;
        throw;
    }
}

void Recordset::storeRecord()
{
    if (m_listener)
        m_listener->recordsetWriteBound(*this);
    if (m_editMode == EditNone) // the listener cancelled the edit
        return;
    const auto &fields = m_table->fields;
    const int n = int(fields.size());
    QVariantList values;
    for (int i = 0; i < n; ++i)
        values << convertForField(fields[i], m_buffer[i]);
    const QString table = schema::quoteIdent(m_table->name);
    if (m_editMode == EditAdd) {
        QStringList marks;
        for (int i = 0; i < n; ++i)
            marks << QStringLiteral("?");
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(table, columnList(*m_table), marks.join(QStringLiteral(", ")))
                                   .toUtf8();
        Statement &st = m_db->cached(sql, "add record");
        qint64 id = 0;
        {
            Database::Reuse use(st);
            for (int i = 0; i < n; ++i)
                st.bind(i + 1, values[i]);
            st.run();
            id = m_db->lastInsertId();
        }
        const bool hadCurrent = m_currentId != 0 && !m_currentDeleted && m_posBeforeAdd >= 0 && m_posBeforeAdd < m_keys->ids.size();
        m_keys->append(id);
        m_lastModified = id;
        m_editMode = EditNone;
        m_buffer.clear();
        if (hadCurrent) {
            // The record that was current before AddNew stays current.
            m_pos = m_keys->indexNear(m_currentId, m_posBeforeAdd);
            m_posVersion = m_keys->version;
        } else if (!m_currentDeleted) {
            // There was none: the new record becomes current, so that the
            // cursor never points at a row it has not read.
            positionAt(int(m_keys->ids.size()) - 1, 0, false, Direction::Exact);
        } else {
            m_posVersion = m_keys->version;
        }
        if (m_listener)
            m_listener->recordsetRowsChanged();
        return;
    }
    // Refuse a lost update: the row must still hold what was read (compared
    // exactly, so a change of letter case by another program counts too).
    QStringList sets, checks;
    for (int i = 0; i < n; ++i) {
        const QString q = schema::quoteIdent(fields[i].name);
        sets << q + QStringLiteral(" = ?");
        checks << q + (fields[i].type == FieldType::Number ? QStringLiteral(" IS ?") : QStringLiteral(" IS ? COLLATE BINARY"));
    }
    const QByteArray sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ? AND %3")
                               .arg(table, sets.join(QStringLiteral(", ")), checks.join(QStringLiteral(" AND ")))
                               .toUtf8();
    Statement &st = m_db->cached(sql, "update record");
    qint64 changes = 0;
    {
        Database::Reuse use(st);
        int b = 1;
        for (int i = 0; i < n; ++i)
            st.bind(b++, values[i]);
        st.bind(b++, m_currentId);
        for (int i = 0; i < n; ++i)
            st.bind(b++, i < m_current.size() ? m_current[i] : QVariant());
        st.run();
        changes = m_db->changes();
    }
    if (changes != 1) {
        m_editMode = EditNone;
        m_buffer.clear();
        const QVector<QVariant> now = fetchRow(m_currentId);
        if (now.isEmpty()) {
            if (m_table)
                checkMissingRow(*m_db, *m_table, m_currentId); // damage is not a deletion
            syncPosition();
            const int p = m_keys->indexNear(m_currentId, m_pos);
            if (p >= 0)
                m_keys->removeAt(p);
            m_posVersion = m_keys->version;
            m_currentDeleted = true;
            m_current.clear();
            if (m_listener)
                m_listener->recordsetRowsChanged();
            throw DbError(ErrRecordDeleted,
                          QStringLiteral("The record was deleted by another program since it was read; "
                                         "the change was not stored."),
                          QStringLiteral("update record"));
        }
        m_current = now;
        m_keys->cache.insert(m_currentId, now);
        throw DbError(ErrWriteConflict,
                      QStringLiteral("The record was changed by another program since it was read; "
                                     "the change was not stored. The record now shows the other change."),
                      QStringLiteral("update record"));
    }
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
    if (wasAdd) {
        syncPosition();
        if (m_currentId != 0 && !m_currentDeleted)
            m_pos = m_keys->indexNear(m_currentId, m_posBeforeAdd);
        else
            m_pos = std::clamp(m_posBeforeAdd, -1, int(m_keys->ids.size()));
        m_posVersion = m_keys->version;
        reposition();
    }
}

void Recordset::deleteRecord()
{
    requireCurrent("delete record");
    validate(ActionDelete);
    requireCurrent("delete record"); // the listener may have moved
    const QByteArray sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(schema::quoteIdent(m_table->name)).toUtf8();
    Statement &st = m_db->cached(sql, "delete record");
    {
        Database::Reuse use(st);
        st.bind(1, m_currentId);
        st.run();
    }
    m_editMode = EditNone;
    m_buffer.clear();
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
    m_buffer.clear();
    m_keys = std::make_shared<Keyset>();
    m_posVersion = m_keys->version;
    m_pos = 0;
    m_currentId = 0;
    m_currentDeleted = false;
    m_current.clear();
}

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

void Recordset::fetchPage(int pos) const
{
    auto &k = *m_keys;
    if (k.cache.size() > Keyset::CacheLimit)
        k.cache.clear();
    const int end = std::min(int(k.ids.size()), pos + Keyset::PageSize);
    std::vector<qint64> want;
    for (int i = pos; i < end; ++i)
        if (!k.cache.contains(k.ids[i]))
            want.push_back(k.ids[i]);
    if (want.empty())
        return;
    QStringList marks;
    for (int i = 0; i < Keyset::PageSize; ++i)
        marks << QStringLiteral("?");
    const QByteArray sql = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                               .arg(columnList(*m_table), schema::quoteIdent(m_table->name), marks.join(QLatin1Char(',')))
                               .toUtf8();
    Statement &st = m_db->cached(sql, "read records");
    Database::Reuse use(st);
    for (int i = 0; i < int(want.size()); ++i)
        st.bind(i + 1, want[i]); // the unused places stay Null
    const int n = int(m_table->fields.size());
    while (st.next()) {
        QVector<QVariant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << st.value(i + 1);
        k.cache.insert(st.int64(0), row);
    }
    for (qint64 id : want) // rows gone since the set was opened
        if (!k.cache.contains(id))
            k.cache.insert(id, {});
}

QVector<QVariant> Recordset::rowAt(int pos) const
{
    if (!m_table || pos < 0 || pos >= m_keys->ids.size())
        return {};
    const qint64 id = m_keys->ids[pos];
    auto it = m_keys->cache.constFind(id);
    if (it == m_keys->cache.constEnd()) {
        fetchPage(pos);
        it = m_keys->cache.constFind(id);
        if (it == m_keys->cache.constEnd())
            return {};
    }
    return *it;
}

Bookmark Recordset::bookmarkAt(int pos) const { return (pos >= 0 && pos < m_keys->ids.size()) ? m_keys->ids[pos] : 0; }

} // namespace qm
