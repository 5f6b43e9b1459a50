// The server engine behind the seam of backend.h: PostgreSQL through libpq.
// A statement runs on the server at its first step and its rows are read from
// the whole result, so statements may be nested as on the file (a job reads
// one statement's rows while it writes through another).
#include "pgbackend.h"
#include "backend.h"
#include "pgconnection.h"
#include "serveropen.h"

#include <QDate>
#include <QList>
#include <QRegularExpression>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <libpq-fe.h>
#include <vector>

namespace qm::backend::server {

namespace {

constexpr Oid BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26, Float4Oid = 700,
              Float8Oid = 701, NumericOid = 1700;

class PgServerConnection;

class PgCursor final : public Cursor {
public:
    PgCursor(PgServerConnection &c, QByteArray sql, bool keep, const char *where);

    void bindNull(int place) override
    {
        slot(place) = {QByteArray(), true};
        restart();
    }
    void bindInt64(int place, qint64 v) override
    {
        slot(place) = {QByteArray::number(v), false};
        restart();
    }
    void bindDouble(int place, double v) override
    {
        bool null = false;
        QByteArray t = PgConnection::textOf(QVariant(v), &null);
        slot(place) = {t, null};
        restart();
    }
    void bindText(int place, QByteArrayView utf8) override
    {
        slot(place) = {utf8.toByteArray(), false};
        restart();
    }
    void bindBlob(int place, QByteArrayView data) override
    {
        // Blobs go as the server's hex form of bytea.
        slot(place) = {"\\x" + data.toByteArray().toHex(), false};
        restart();
    }
    bool step() override;
    bool stepInt64(int column, qint64 &value) override
    {
        if (!step())
            return false;
        value = columnInt64(column);
        return true;
    }
    void appendInt64s(int column, QList<qint64> &out) override
    {
        if (!step())
            return;
        const int rows = m_result.rows();
        out.reserve(out.size() + (rows - m_row));
        do
            out.append(columnInt64(column));
        while (step());
    }
    void reset() override { restart(); }
    void clearBindings() override
    {
        for (auto &p : m_params)
            p = {QByteArray(), true};
        restart();
    }

    int columnCount() const override { return m_hideRows ? 0 : m_result.columns(); }
    QString columnName(int column) const override { return m_result.columnName(column); }
    ColumnKind columnKind(int column) const override;
    qint64 columnInt64(int column) const override;
    double columnDouble(int column) const override;
    QByteArrayView columnText(int column) const override;
    QByteArrayView columnBlob(int column) const override;

private:
    struct Param {
        QByteArray text;
        bool null = true;
    };
    Param &slot(int place)
    {
        if (place < 1)
            place = 1;
        if (int(m_params.size()) < place)
            m_params.resize(place);
        return m_params[place - 1];
    }
    void restart()
    {
        m_ran = false;
        m_row = -1;
        m_result = PgResult();
        m_blob.clear();
    }
    const char *raw(int column) const { return PQgetvalue(m_result.raw(), m_row, column); }

    PgServerConnection &m_c;
    QByteArray m_sql; // the suite's text: the connection's key of the prepared statement
    QByteArray m_where;
    bool m_keep;
    bool m_hideRows = false; // an insert returning its key: no rows for the caller
    std::vector<Param> m_params;
    bool m_ran = false;
    int m_runs = 0;
    int m_row = -1;
    PgResult m_result;
    mutable QByteArray m_blob;
};

class PgServerConnection final : public Connection {
public:
    PgServerConnection(const QString &conninfo, bool alone, int waitMs) : m_pg(conninfo), m_alone(alone)
    {
        serveropen::checkDatabase(m_pg);
        takeLock(waitMs);
    }

    std::unique_ptr<Cursor> prepare(QByteArrayView sql, bool keep, const char *where) override
    {
        return std::make_unique<PgCursor>(*this, sql.toByteArray(), keep, where);
    }

    QStringList fieldsOf(const QString &table) override
    {
        PgResult r = pg().exec("SELECT column_name::text FROM information_schema.columns WHERE table_schema = "
                               "current_schema() AND lower(table_name) = lower(?) AND column_name <> 'rowid' "
                               "ORDER BY ordinal_position",
                               {table}, "open");
        QStringList out;
        for (int i = 0; i < r.rows(); ++i)
            out << r.value(i, 0).toString();
        return out;
    }
    void settle() override {}

    bool inTransaction() const override { return m_inTransaction; }
    void beginWrite(const char *where) override { begin("BEGIN", where); }
    // One moment of the database for all that is read until commit.
    void beginRead(const char *where) override { begin("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY", where); }
    void commit(const char *where) override
    {
        m_inTransaction = false;
        PgResult r = pg().exec("COMMIT", {}, where, false);
        // A transaction a failed step spoilt ends in a rollback, which the
        // server reports as a successful COMMIT: it is the failure it is.
        if (qstrcmp(PQcmdStatus(const_cast<PGresult *>(r.raw())), "ROLLBACK") == 0)
            throw DbError(ErrInnerFailed, QStringLiteral("A step of the work failed, so none of it was stored."),
                          QString::fromLatin1(where));
    }
    void rollback() noexcept override
    {
        m_inTransaction = false;
        if (m_pg.isBroken())
            return;
        try {
            m_pg.exec("ROLLBACK", {}, "rollback", false);
        } catch (...) {}
    }

    qint64 lastInsertId() const override { return m_lastInsertId; }
    qint64 changes() const override { return m_changes; }
    void setBusyTimeout(int ms) override { pg().setLockTimeout(ms); }
    void compactInto(const QString &, const char *where) override
    {
        throw DbError(ErrEngine, QStringLiteral("A server database is compacted on the server."), QString::fromLatin1(where));
    }
    // The database layer writes a server's backup file through the suite's
    // copy of its rows; there is no page copy of a server database.
    void copyInto(const QString &, const QString &, const CopyProgress &, const char *where) override
    {
        throw DbError(ErrEngine, QStringLiteral("A server database is backed up through the copy of its rows."),
                      QString::fromLatin1(where));
    }
    void setStopFlag(const std::atomic_bool *stop) override { m_stop = stop; }
    bool stopped() const { return m_stop && m_stop->load(); }

    // The connection, made again first when it was lost outside a
    // transaction (a transaction lost with it is told, never redone).
    PgConnection &pg()
    {
        if (m_pg.isBroken() && !m_inTransaction) {
            m_pg.reconnect();
            takeLock(DefaultWaitMs);
        }
        return m_pg;
    }
    // As the file counts them: the rows the last insert, update or delete changed.
    void ran(const PgResult &r, qint64 lastId)
    {
        const char *tag = PQcmdStatus(const_cast<PGresult *>(r.raw()));
        if (qstrncmp(tag, "INSERT", 6) == 0 || qstrncmp(tag, "UPDATE", 6) == 0 || qstrncmp(tag, "DELETE", 6) == 0)
            m_changes = r.affected();
        if (lastId)
            m_lastInsertId = lastId;
    }

private:
    static constexpr int DefaultWaitMs = 5000;
    void takeLock(int waitMs)
    {
        if (!m_alone) {
            serveropen::takeShared(m_pg, waitMs);
            return;
        }
        if (!serveropen::tryExclusive(m_pg))
            throw DbError(ErrLocked,
                          QStringLiteral("The database %1 is open at another desk; it can be compacted only "
                                         "when no other desk has it open.")
                              .arg(m_pg.label()),
                          QStringLiteral("compact"));
    }
    void begin(const char *sql, const char *where)
    {
        pg().exec(sql, {}, where, false);
        m_inTransaction = true;
    }
    PgConnection m_pg;
    const std::atomic_bool *m_stop = nullptr;
    bool m_alone;
    bool m_inTransaction = false;
    qint64 m_lastInsertId = 0;
    qint64 m_changes = 0;
};

PgCursor::PgCursor(PgServerConnection &c, QByteArray sql, bool keep, const char *where)
    : m_c(c), m_sql(std::move(sql)), m_where(where), m_keep(keep)
{
    // The file tells the key of an inserted row by itself; the server gives
    // it back from the insert.
    static const QRegularExpression insert(QStringLiteral(R"(^\s*INSERT\s+INTO\s)"), QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(m_sql);
    if (insert.match(text).hasMatch() && !text.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive)) {
        m_sql += " RETURNING rowid";
        m_hideRows = true;
    }
    int count = 0;
    PgConnection::numberedMarks(m_sql, &count);
    m_params.resize(count);
}

bool PgCursor::step()
{
    if (!m_ran) {
        if (m_c.stopped())
            throw DbError(ErrInterrupted, QStringLiteral("The work was stopped before it ended."), QString::fromUtf8(m_where));
        std::vector<const char *> values(m_params.size());
        for (size_t i = 0; i < m_params.size(); ++i)
            values[i] = m_params[i].null ? nullptr : m_params[i].text.constData();
        // A statement run again is prepared on the server once and kept: the
        // jobs run one statement per order or item.
        m_result = m_c.pg().execTexts(m_sql, values, m_where.constData(), m_keep || m_runs > 0);
        ++m_runs;
        m_ran = true;
        m_row = -1;
        const qint64 id = m_hideRows && m_result.rows() > 0 ? m_result.int64(m_result.rows() - 1, 0) : 0;
        m_c.ran(m_result, id);
    }
    if (m_hideRows)
        return false;
    if (m_row + 1 >= m_result.rows()) {
        m_row = m_result.rows();
        return false;
    }
    ++m_row;
    return true;
}

ColumnKind PgCursor::columnKind(int column) const
{
    if (m_row < 0 || m_row >= m_result.rows() || m_result.isNull(m_row, column))
        return ColumnKind::Null;
    switch (PQftype(m_result.raw(), column)) {
    case BoolOid:
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return ColumnKind::Integer;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return ColumnKind::Real;
    case ByteaOid:
        return ColumnKind::Blob;
    default:
        return ColumnKind::Text;
    }
}

qint64 PgCursor::columnInt64(int column) const
{
    if (columnKind(column) == ColumnKind::Null)
        return 0;
    const char *v = raw(column);
    if (PQftype(m_result.raw(), column) == BoolOid)
        return v[0] == 't' ? 1 : 0;
    if (columnKind(column) == ColumnKind::Real)
        return qint64(std::strtod(v, nullptr));
    return std::strtoll(v, nullptr, 10);
}

double PgCursor::columnDouble(int column) const
{
    if (columnKind(column) == ColumnKind::Null)
        return 0;
    const char *v = raw(column);
    if (PQftype(m_result.raw(), column) == BoolOid)
        return v[0] == 't' ? 1 : 0;
    return std::strtod(v, nullptr); // "NaN" and "Infinity" read as the C library reads them
}

QByteArrayView PgCursor::columnText(int column) const
{
    if (columnKind(column) == ColumnKind::Null)
        return {};
    if (PQftype(m_result.raw(), column) == BoolOid)
        return raw(column)[0] == 't' ? QByteArrayView("1") : QByteArrayView("0");
    return QByteArrayView(raw(column), PQgetlength(m_result.raw(), m_row, column));
}

QByteArrayView PgCursor::columnBlob(int column) const
{
    if (columnKind(column) != ColumnKind::Blob)
        return columnText(column);
    m_blob = QByteArray::fromHex(QByteArray(raw(column) + 2)); // "\x..." hex form
    return m_blob;
}

} // namespace

std::unique_ptr<Connection> open(const QString &conninfo, bool alone, int waitMs)
{
    return std::make_unique<PgServerConnection>(conninfo, alone, waitMs);
}

} // namespace qm::backend::server
