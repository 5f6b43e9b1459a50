#pragma once
// Moving the master lists (items, customers, vendors, categories) in and out
// as comma-separated files: RFC 4180 text, UTF-8 with or without a
// byte-order mark, comma, semicolon or tab between fields.
#include "database.h"
#include "schema.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace qm {

namespace csv {

// One record of the file: its fields, the line it starts on (the header is
// line 1), and what is wrong with its quoting (empty when nothing).
struct Record {
    QStringList fields;
    int line = 0;
    QString error;
};

// The separator the header line uses: the one of comma, semicolon and tab
// that it holds most often outside quotes (comma when it holds none).
QChar detectSeparator(QStringView text);
// Reads the whole text; a leading byte-order mark is dropped. Blank lines
// are passed over.
QList<Record> parse(const QByteArray &bytes, QChar *separator = nullptr);
// One field as the file writes it: quoted when it holds the separator, a
// quote, a line break or spaces at an end.
QString quoted(const QString &field, QChar separator = QLatin1Char(','));
// A header name made comparable with a field name: capitals, no spaces.
QString comparable(const QString &name);

} // namespace csv

// The four tables a file may be imported into or exported from.
struct TransferTable {
    QString table;    // the schema's table name
    QString caption;  // "Items", "Customers", "Vendors", "Categories"
    QString key;      // the field that tells rows apart
    QString keyWords; // the key in the suite's words: "item code"
};
const QList<TransferTable> &transferTables();
const TransferTable *transferTable(const QString &table);

// Writes every row of the table, in key order, under a header of the field
// names; numbers as the shortest text that reads back as the same number.
QByteArray exportTable(Database &db, const TransferTable &t);

// An import being prepared: the file read, its columns matched to fields,
// every row checked. Nothing is written before run().
class CsvImport {
public:
    enum class Existing { Skip, Update };

    struct Refusal {
        int line;
        QString reason;
    };
    struct Result {
        int added = 0;
        int updated = 0;
        int skipped = 0;
        int refused = 0;
    };

    // Reads the file's bytes; throws DbError when the file has no header line.
    CsvImport(std::shared_ptr<Database> db, const TransferTable &table, const QByteArray &bytes);

    const TransferTable &target() const { return m_target; }
    const TableDef &table() const { return *m_table; }
    QChar separator() const { return m_separator; }
    QStringList header() const { return m_header; }

    // The field (index into table().fields) each column goes to; -1: left out.
    QVector<int> mapping() const { return m_mapping; }
    // Sends the column to the field (or -1); a column that had that field
    // before is left out from now on.
    void setMapping(int column, int field);
    void setExisting(Existing e);
    Existing existing() const { return m_existing; }

    // What is wrong before any row is looked at (no column for the key);
    // empty when the rows can be imported.
    QString problem() const;

    // The rows as they will be stored, in the order of the file (each a value
    // per field of table(), invalid where the file gives none).
    const QList<QVector<QVariant>> &goodRows() const { return m_good; }
    // Whether good row i updates an existing row rather than adding one.
    bool updatesExisting(int i) const { return m_updates.value(i); }
    // Every row that will not be stored, with its line and the reason.
    const QList<Refusal> &refused() const { return m_refused; }
    // Rows passed over because their code is in the database already.
    int skippedCount() const { return m_skipped; }

    // Stores the good rows in one transaction: all of them or, on any
    // failure, none (throws DbError). Runs once: to look at the file again
    // afterwards, make a new import of it.
    Result run();

private:
    void check();

    std::shared_ptr<Database> m_db;
    TransferTable m_target;
    const TableDef *m_table = nullptr;
    int m_keyField = -1;
    QChar m_separator;
    QStringList m_header;
    QList<csv::Record> m_records;
    QVector<int> m_mapping;
    Existing m_existing = Existing::Skip;
    QSet<QString> m_inDatabase; // keys, compared without regard to case

    QList<QVector<QVariant>> m_good;
    QList<bool> m_updates;
    QList<Refusal> m_refused;
    int m_skipped = 0;
    bool m_spent = false;
};

} // namespace qm
