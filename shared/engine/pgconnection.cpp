/*
 * Carries the suite's statements to a PostgreSQL server through libpq and brings back results or a
 * DbError worded for the user. A statement is written in the file engine's dialect; its marks and
 * a few words are translated, its values are sent as text, and the result is held by an owner that
 * frees it. Prepared statements and session settings live on the server side of one connection, so
 * connecting again forgets the first and sends the second anew. Running a statement on a broken
 * connection throws; reconnecting is left to the caller, who knows whether a transaction was lost.
 */
#include "pgconnection.h"
#include "refusal.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <cstdlib>
#include <libpq-fe.h>

namespace qm {

namespace {

// Type numbers of the server's built-in types (fixed in its catalog).
constexpr Oid BoolOid = 16, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26, Float4Oid = 700, Float8Oid = 701,
              NumericOid = 1700;

// Gives only what the line itself spells out: libpq's parser fills in no defaults or environment
// values here. A line that cannot be parsed yields no options, so the result is empty rather than
// an error; the connection attempt reports the bad line.
QString conninfoValue(const QString &conninfo, const char *keyword)
{
    char *err = nullptr;
    PQconninfoOption *opts = PQconninfoParse(conninfo.toUtf8().constData(), &err);
    PQfreemem(err);
    QString out;
    for (PQconninfoOption *o = opts; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, keyword) == 0 && o->val)
            out = QString::fromUtf8(o->val);
    PQconninfoFree(opts);
    return out;
}

} // namespace

// Builds the name shown in messages without connecting, following libpq's own fallbacks in part: a
// missing database name becomes the user's name. The line "host=db1 dbname=shop" gives "'shop' on
// db1".
QString PgConnection::labelOf(const QString &conninfo)
{
    QString db = conninfoValue(conninfo, "dbname");
    if (db.isEmpty())
        db = conninfoValue(conninfo, "user");
    if (db.isEmpty())
        db = qEnvironmentVariable("PGDATABASE");
    QString host = conninfoValue(conninfo, "host");
    if (host.isEmpty())
        host = qEnvironmentVariable("PGHOST");
    // A host that begins with a slash is the folder of a local socket, so it means this machine
    // just as a missing host does.
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')))
        host = QStringLiteral("this machine");
    return QStringLiteral("'%1' on %2").arg(db.isEmpty() ? QStringLiteral("(default)") : db, host);
}

namespace {

// Prefers the bare primary message, then the whole text of the result, then the connection's last
// error. The last is what remains when libpq could give no result at all.
QString serverMessage(const PGresult *r, PGconn *c)
{
    const char *m = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (m && *m)
        return QString::fromUtf8(m);
    m = r ? PQresultErrorMessage(r) : nullptr;
    if (m && *m)
        return QString::fromUtf8(m).trimmed();
    return QString::fromUtf8(c ? PQerrorMessage(c) : "").trimmed();
}

DbError lostConnection(const QString &label, const QString &where)
{
    return DbError(ErrConnection,
                   QStringLiteral("The connection to the database server (%1) was lost; the work in hand was not stored. "
                                  "Try again when the server can be reached.")
                       .arg(label),
                   where);
}

} // namespace

// A failed connection leaves no result and so no state code to test; the reason has to be found in
// the message text. The first match wins, and a text that fits none of the groups, such as a
// translated one, is shown as the server gave it.
DbError connectionError(const QString &serverText, const QString &label)
{
    const QString t = serverText;
    auto has = [&](const char *s) { return t.contains(QLatin1String(s), Qt::CaseInsensitive); };
    if (has("password authentication failed") || has("no password supplied") || has("password is required") || has("SCRAM")
        || has("authentication failed"))
        return DbError(ErrConnection, QStringLiteral("The database server refused the password for %1. Give the password through "
                                                     "~/.pgpass or PGPASSWORD, or ask the database's administrator.")
                                          .arg(label));
    if (has("database") && has("does not exist"))
        return DbError(ErrConnection, QStringLiteral("The database server has no database %1.").arg(label));
    if (has("role") && has("does not exist"))
        return DbError(ErrConnection, QStringLiteral("The database server knows no such user for %1.").arg(label));
    if (has("permission denied") || has("pg_hba.conf") || has("privilege"))
        return DbError(ErrConnection, QStringLiteral("The database server does not let this user open %1; ask the database's "
                                                     "administrator for the rights.")
                                          .arg(label));
    if (has("could not connect") || has("Connection refused") || has("No such file or directory")
        || has("could not translate host name") || has("timeout expired") || has("unreachable")
        || has("server closed the connection") || has("the database system is") || has("Connection timed out"))
        return DbError(ErrConnection,
                       QStringLiteral("The database server for %1 cannot be reached: it may be down, or the network "
                                      "may be out. Try again when it is up.")
                           .arg(label));
    return DbError(ErrConnection, QStringLiteral("Could not connect to the database server for %1: %2").arg(label, t));
}

PgResult::PgResult(PGresult *r) : m_r(r) {}
// The source is emptied because two owners of one result would free it twice.
PgResult::PgResult(PgResult &&o) noexcept : m_r(o.m_r) { o.m_r = nullptr; }
PgResult &PgResult::operator=(PgResult &&o) noexcept
{
    // Moving a result onto itself must not clear it first. Otherwise the old result is freed
    // before the new one is taken; PQclear accepts null, so an empty target needs no test.
    if (this != &o) {
        PQclear(m_r);
        m_r = o.m_r;
        o.m_r = nullptr;
    }
    return *this;
}
PgResult::~PgResult() { PQclear(m_r); }

int PgResult::rows() const { return m_r ? PQntuples(m_r) : 0; }
int PgResult::columns() const { return m_r ? PQnfields(m_r) : 0; }
bool PgResult::isNull(int row, int col) const { return !m_r || PQgetisnull(m_r, row, col); }
QString PgResult::columnName(int col) const { return QString::fromUtf8(PQfname(m_r, col)); }
qint64 PgResult::int64(int row, int col) const
{
    return isNull(row, col) ? 0 : std::strtoll(PQgetvalue(m_r, row, col), nullptr, 10);
}

// Commands that change or return no rows, such as SET, give an empty count, which reads as 0.
qint64 PgResult::affected() const
{
    const char *n = m_r ? PQcmdTuples(m_r) : "";
    return *n ? std::strtoll(n, nullptr, 10) : 0;
}

// Both outcomes are successes: one for commands without rows, the other for queries, even when
// they found none. A missing result counts as a fatal error, so callers need no null test of their
// own.
bool PgResult::isValidCommand() const
{
    const auto st = m_r ? PQresultStatus(m_r) : PGRES_FATAL_ERROR;
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}

// Turns the server's text into the kind of value the suite works with: whole numbers and booleans
// become integers, the fractional kinds become doubles, and everything else, dates included, stays
// text. A null field becomes an invalid QVariant, which differs from an empty text.
QVariant PgResult::value(int row, int col) const
{
    if (isNull(row, col))
        return QVariant();
    const char *v = PQgetvalue(m_r, row, col);
    const int len = PQgetlength(m_r, row, col);
    switch (PQftype(m_r, col)) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return QVariant(qlonglong(std::strtoll(v, nullptr, 10)));
    case Float4Oid:
    case Float8Oid:
    case NumericOid: {
        bool ok = false;
        // The bytes are read in place, without a copy, which holds because the result outlives
        // this call.
        const double d = QByteArray::fromRawData(v, len).toDouble(&ok);
        if (ok)
            return QVariant(d);
        if (qstrcmp(v, "NaN") == 0)
            return QVariant(std::nan(""));
        if (qstrcmp(v, "Infinity") == 0)
            return QVariant(HUGE_VAL);
        if (qstrcmp(v, "-Infinity") == 0)
            return QVariant(-HUGE_VAL);
        return QVariant(QString::fromUtf8(v, len));
    }
    case BoolOid:
        return QVariant(qlonglong(v[0] == 't' ? 1 : 0));
    default:
        return QVariant(QString::fromUtf8(v, len));
    }
}

PgConnection::PgConnection(const QString &conninfo) : m_conninfo(conninfo), m_label(labelOf(conninfo)) { connectNow(); }

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

// Serves the first connection and each later one. On failure m_conn is left null, so isBroken() is
// true and a later statement is refused instead of reaching a dead handle.
void PgConnection::connectNow()
{
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
    // Prepared statements end with their session; names kept from the old one would point at
    // nothing on the new connection.
    m_prepared.clear();
    const QByteArray info = m_conninfo.toUtf8();
    // Later entries win: a timeout the file gives replaces ours, and the
    // encoding is always the one the suite reads and writes.
    const char *keys[] = {"connect_timeout", "application_name", "dbname", "client_encoding", nullptr};
    const char *values[] = {"10", "quillmark", info.constData(), "UTF8", nullptr};
    // The final 1 lets the dbname entry hold a whole connection line, which libpq expands at that
    // place in the list. That is what gives the order of the entries its meaning.
    m_conn = PQconnectdbParams(keys, values, 1);
    if (!m_conn)
        throw DbError(ErrEngine, QStringLiteral("There is not enough memory to connect to the database server."));
    // libpq returns a handle even when connecting failed. The message belongs to it, so it is
    // copied before the handle is closed.
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString text = QString::fromUtf8(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
        throw connectionError(text, m_label);
    }
    setUpSession();
}

// Runs after every connect, since a new session starts with the server's own settings. The lock
// timeout comes from the member, so a value set earlier survives a reconnect.
void PgConnection::setUpSession()
{
    // Dates read back in the file's ISO form; a row lock held by another desk
    // is waited for as long as the file waits for its locks; the posting's
    // sort of every order line is done in memory rather than on disk.
    execScript(QStringLiteral("SET DateStyle = ISO, YMD; SET IntervalStyle = postgres; SET lock_timeout = %1; "
                              "SET extra_float_digits = 1; SET work_mem = '64MB'")
                   .arg(m_lockTimeoutMs)
                   .toUtf8(),
               "open");
}

void PgConnection::setLockTimeout(int ms)
{
    // The server refuses a negative timeout, so one is taken as 0. The value is kept as well as
    // sent, for setUpSession() to use again.
    m_lockTimeoutMs = std::max(0, ms);
    execScript(QStringLiteral("SET lock_timeout = %1").arg(m_lockTimeoutMs).toUtf8(), "lock timeout");
}

// Reads the state libpq last noted and sends nothing, so a connection that dropped while idle
// shows as broken only after a statement has failed on it.
bool PgConnection::isBroken() const { return !m_conn || PQstatus(m_conn) == CONNECTION_BAD; }

// A transaction spoilt by a failed step still counts, since it stays open until it is ended; so
// does a command still running.
bool PgConnection::inTransaction() const
{
    if (!m_conn)
        return false;
    const auto s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

void PgConnection::reconnect() { connectNow(); }

// Rewrites the file's "?" marks as the server's "$n" and reports the highest number, which is how
// many values the statement takes. Marks inside quotes are left alone: "CODE" = ? AND x = '?'
// becomes "code" = $1 AND x = '?'. Plain and numbered marks may be mixed: ?, ?5, ? becomes $1, $5,
// $6, with a count of 6.
QByteArray PgConnection::numberedMarks(const QByteArray &sql, int *count)
{
    QByteArray out;
    out.reserve(sql.size() + 16);
    int n = 0, highest = 0;
    char quote = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            // Names are matched without regard to case, as on the file: the
            // server's tables and fields are made and named in lower case.
            out += (quote == '"' && c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
            if (c == quote)
                quote = 0; // a doubled quote closes and opens again
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$';
            if (i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
                int k = 0;
                while (i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
                    k = k * 10 + (sql[i + 1] - '0');
                    out += sql[++i];
                }
                highest = std::max(highest, k);
            } else {
                // As the file's engine numbers them: one more than the
                // largest number given so far.
                n = ++highest;
                out += QByteArray::number(n);
            }
        } else {
            out += c;
        }
    }
    if (count)
        *count = highest;
    return out;
}

// Translates one statement from the file's dialect to the server's. The marks are numbered first
// because the patterns below look for "$n".
QByteArray PgConnection::serverSql(const QByteArray &sql, int *count)
{
    QString s = QString::fromUtf8(numberedMarks(sql, count));
    // The file's few words of its own, in the server's: an exact text
    // comparison (the fields ignore case), "IS" between two values, and the
    // write lock taken at the start of a transaction.
    static const QRegularExpression exact(
        QStringLiteral(R"(((?:[A-Za-z_]\w*\.)?(?:"[^"]+"|[A-Za-z_]\w*))\s*(=|IS)\s*(\$\d+)\s+COLLATE\s+BINARY\b)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression isMark(QStringLiteral(R"(\bIS\s+(\$\d+))"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression immediate(QStringLiteral(R"(^\s*BEGIN\s+IMMEDIATE\b)"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Empty fields sort first on the file, last on the server by default.
    static const QRegularExpression orderBy(QStringLiteral(R"(\bORDER\s+BY\s+(.+?)(?=\s+LIMIT\b|\)|$))"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    QString sorted;
    qsizetype at = 0;
    // Each list is rebuilt in a copy while the text between lists is carried over unchanged. The
    // file treats an empty field as the smallest value, so it comes first ascending and last
    // descending: ORDER BY a, b DESC LIMIT 1 becomes ORDER BY a NULLS FIRST, b DESC NULLS LAST
    // LIMIT 1.
    for (auto it = orderBy.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        QStringList items = m.captured(1).split(QLatin1Char(','));
        for (QString &item : items) {
            const QString t = item.trimmed();
            item = t;
            if (t.contains(QLatin1String("NULLS"), Qt::CaseInsensitive) || t.endsWith(QLatin1String("rowid"), Qt::CaseInsensitive))
                continue;
            item = t.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive) ? t + QStringLiteral(" NULLS LAST")
                                                                           : t + QStringLiteral(" NULLS FIRST");
        }
        sorted += s.mid(at, m.capturedStart(1) - at) + items.join(QStringLiteral(", "));
        at = m.capturedEnd(1);
    }
    s = sorted + s.mid(at);
    // This replacement must come before the next. It keeps the IS of "f IS $1 COLLATE BINARY",
    // giving "f::text IS $1::text", which the next line completes; the other way round, IS would
    // be gone and COLLATE BINARY would stay in the statement.
    s.replace(exact, QStringLiteral("\\1::text \\2 \\3::text"));
    s.replace(isMark, QStringLiteral("IS NOT DISTINCT FROM \\1"));
    s.replace(immediate, QStringLiteral("BEGIN"));
    return s.toUtf8();
}

// Gives the text form in which a value is sent. When isNull is set the returned bytes mean
// nothing, and the caller must pass a null pointer; an empty but non-null text remains an empty
// text.
QByteArray PgConnection::textOf(const QVariant &v, bool *isNull)
{
    // A null text is no value, as the file's driver binds it.
    *isNull = !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull());
    if (*isNull)
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d)) {
            *isNull = true; // as the file stores a NaN: no value
            return {};
        }
        if (std::isinf(d))
            return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
        // Seventeen significant digits are enough for any double to be read back as the same
        // value; 0.1 goes out as 0.10000000000000001.
        return QByteArray::number(d, 'g', 17);
    }
    case QMetaType::Bool:
        return v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODate).toUtf8();
    default:
        return v.toString().toUtf8();
    }
}

PgResult PgConnection::exec(const QByteArray &sql, const QVariantList &values, const char *where, bool keep)
{
    // The pointers passed on refer into these byte arrays, so the arrays must live until the call
    // returns. Both lists have their full size from the start and never move.
    std::vector<QByteArray> texts(values.size());
    std::vector<const char *> params(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        bool null = false;
        texts[i] = textOf(values[i], &null);
        params[i] = null ? nullptr : texts[i].constData();
    }
    return execTexts(sql, params, where, keep);
}

// With keep, the statement is prepared once per session and found again by the suite's own text,
// so later runs skip both translation and planning from text. Without it, translation and
// execution happen in one go. Parameter types are left for the server to infer, and results come
// back as text.
PgResult PgConnection::execTexts(const QByteArray &sql, const std::vector<const char *> &params, const char *where, bool keep)
{
    if (isBroken())
        throw lostConnection(m_label, QString::fromLatin1(where));
    PGresult *r = nullptr;
    if (keep) {
        auto it = m_prepared.constFind(sql);
        if (it == m_prepared.constEnd()) {
            // Entries are never removed singly, so the size gives a name not yet used in this
            // session. A failed preparation adds no entry, and its name is free for the next one.
            const QByteArray name = "qm_" + QByteArray::number(m_prepared.size() + 1);
            PgResult prep(PQprepare(m_conn, name.constData(), serverSql(sql).constData(), 0, nullptr));
            if (!prep.isValidCommand())
                throw errorOf(prep.raw(), where);
            it = m_prepared.insert(sql, name);
        }
        r = PQexecPrepared(m_conn, it->constData(), int(params.size()), params.data(), nullptr, nullptr, 0);
    } else {
        r = PQexecParams(m_conn, serverSql(sql).constData(), int(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
    }
    // The result gets its owner before the check, so it is freed when the error is thrown;
    // errorOf() has by then copied what it needs.
    PgResult res(r);
    if (!res.isValidCommand())
        throw errorOf(r, where);
    return res;
}

// PQexec accepts several commands separated by semicolons, which the parameter calls do not, so
// the session settings go this way. It takes no values. A failing command stops the rest, and its
// error is the result that is checked.
void PgConnection::execScript(const QByteArray &sql, const char *where)
{
    if (isBroken())
        throw lostConnection(m_label, QString::fromLatin1(where));
    PgResult res(PQexec(m_conn, serverSql(sql).constData()));
    if (!res.isValidCommand())
        throw errorOf(res.raw(), where);
}

// Chooses the suite's error from the five-character SQLSTATE, which stays the same whatever
// language the server's messages are in. A lost connection is tested first, because then there may
// be no result or state to read.
DbError PgConnection::errorOf(const PGresult *r, const char *where) const
{
    const QString w = QString::fromLatin1(where);
    if (!r || isBroken())
        return lostConnection(m_label, w);
    const QByteArray state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const QString text = serverMessage(r, m_conn);
    const QString constraint = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME));
    // The flag tells the two refusals apart: true for a value that breaks a unique constraint,
    // false for one that fails a check.
    if (state == "23505")
        return refusedValue(constraint, true, text, w);
    if (state == "23514")
        return refusedValue(constraint, false, text, w);
    // This exact code must be tested before the "22" class below, which would otherwise report a
    // text that is too long as a value of the wrong kind.
    if (state == "22001")
        return DbError(ErrTooLong, QStringLiteral("A text is too long for its field."), w);
    if (state.startsWith("22"))
        return DbError(ErrConversion, QStringLiteral("A value is of the wrong kind for its field."), w);
    if (state == "40001" || state == "40P01" || state == "55P03" || state == "57014")
        return DbError(ErrLocked,
                       QStringLiteral("The data is locked by another program of the suite; "
                                      "try again in a moment."),
                       w);
    if (state == "42501")
        return DbError(ErrReadOnly,
                       QStringLiteral("The database server does not let this user change %1 (%2); ask the "
                                      "database's administrator for the rights.")
                           .arg(m_label, text),
                       w);
    if (state == "25006")
        return DbError(ErrReadOnly, QStringLiteral("The database %1 is read-only; changes cannot be stored.").arg(m_label), w);
    if (state == "53100")
        return DbError(ErrDiskFull, QStringLiteral("The database server's disk is full; the change was not stored."), w);
    if (state == "53200")
        return DbError(ErrEngine, QStringLiteral("The database server has not enough memory for the work."), w);
    // The server can announce a shutdown or refuse service while libpq still holds the connection
    // to be good, so these states are treated as a loss even though isBroken() did not say so.
    if (state.startsWith("08") || state.startsWith("57P") || state == "53300")
        return lostConnection(m_label, w);
    if (state == "42P01" || state == "42703")
        return DbError(ErrUnknownField, QStringLiteral("The database %1 lacks a table or field: %2").arg(m_label, text), w);
    // The server answers this to any statement sent after an earlier one failed in the same
    // transaction; the cause was reported with that earlier statement.
    if (state == "25P02")
        return DbError(ErrInnerFailed, QStringLiteral("A step of the work failed, so none of it was stored."), w);
    return DbError(ErrEngine, QStringLiteral("The database server reported an error: %1").arg(text), w);
}

} // namespace qm
