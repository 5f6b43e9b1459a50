#pragma once
// One connection to a PostgreSQL server through libpq: statements with bound
// values only (the suite's "?" marks become "$n"), prepared once and kept,
// results turned into the suite's values, and every failure a DbError in the
// suite's own words.
#include "dberror.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace qm {

// A result of one statement, owned.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(PGresult *r);
    PgResult(PgResult &&o) noexcept;
    PgResult &operator=(PgResult &&o) noexcept;
    ~PgResult();
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;

    int rows() const;
    int columns() const;
    bool isNull(int row, int col) const;
    // Numbers as double (whole numbers as qlonglong), dates as their ISO
    // text, as the file gives them; Null as an invalid QVariant.
    QVariant value(int row, int col) const;
    qint64 int64(int row, int col) const;
    QString columnName(int col) const;
    qint64 affected() const;     // rows changed by an INSERT, UPDATE or DELETE
    bool isValidCommand() const; // the statement ran
    const PGresult *raw() const { return m_r; }

private:
    PGresult *m_r = nullptr;
};

class PgConnection {
public:
    // Connects; throws DbError(ErrConnection) with the reason in plain words.
    explicit PgConnection(const QString &conninfo);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    QString conninfo() const { return m_conninfo; }
    // "'orders' on db.example" (or "on this machine" for a local socket).
    QString label() const { return m_label; }
    static QString labelOf(const QString &conninfo);
    PGconn *handle() const { return m_conn; }

    // Runs one statement with "?" marks bound in order. Prepared once per
    // connection and kept for reuse when `keep` is true.
    PgResult exec(const QByteArray &sql, const QVariantList &values, const char *where, bool keep = true);
    // The same with the values in the server's text form already (null: no value).
    PgResult execTexts(const QByteArray &sql, const std::vector<const char *> &params, const char *where, bool keep);
    // Runs statements without values (several may be given at once; no marks).
    void execScript(const QByteArray &sql, const char *where);

    // Lock waits give up after ms with ErrLocked, as the file's busy timeout.
    void setLockTimeout(int ms);

    bool isBroken() const;
    // Connects again after a lost connection (the kept statements are gone
    // with it). Throws DbError(ErrConnection) while the server stays out of
    // reach.
    void reconnect();
    bool inTransaction() const;

    // The error of a failed result in the suite's own words.
    DbError errorOf(const PGresult *r, const char *where) const;

    // The suite's SQL as the server takes it: "?" marks outside quotes become
    // $1, $2, ... (a "?" inside quotes stays), and quoted names are put in
    // lower case, as the server's tables are named, since the suite matches
    // names without regard to case.
    static QByteArray numberedMarks(const QByteArray &sql, int *count = nullptr);
    // numberedMarks(), and the few words of the file's dialect in the
    // server's: "x = ? COLLATE BINARY" compares the texts exactly, "x IS ?"
    // is "IS NOT DISTINCT FROM", "BEGIN IMMEDIATE" a plain BEGIN.
    static QByteArray serverSql(const QByteArray &sql, int *count = nullptr);
    // The text form of a value for the server; null stays null.
    static QByteArray textOf(const QVariant &v, bool *isNull);

private:
    void connectNow();
    void setUpSession();
    PGconn *m_conn = nullptr;
    QString m_conninfo;
    QString m_label;
    QHash<QByteArray, QByteArray> m_prepared; // SQL -> statement name
    int m_lockTimeoutMs = 5000;
};

// The error of a connection that could not be made, in the suite's words:
// server down, no such database, password, rights.
DbError connectionError(const QString &serverText, const QString &label);

} // namespace qm
