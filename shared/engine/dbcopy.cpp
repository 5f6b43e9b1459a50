#include "dbcopy.h"
#include "database.h"
#include "schema.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

QString fieldList(const TableDef &t)
{
    QStringList cols;
    for (const auto &f : t.fields)
        cols << schema::quoteIdent(f.name);
    return cols.join(QStringLiteral(", "));
}

// One row of figures per table: the row count, then per field the sum of a
// number field or the summed length of a text or date field.
QVector<double> figuresOf(Database &db, const TableDef &t)
{
    QStringList parts{QStringLiteral("count(*)")};
    for (const auto &f : t.fields) {
        const QString q = schema::quoteIdent(f.name);
        parts << (f.type == FieldType::Number ? QStringLiteral("sum(%1)").arg(q)
                                              : QStringLiteral("sum(length(CAST(%1 AS TEXT)))").arg(q));
    }
    Statement st = db.exec(QStringLiteral("SELECT %1 FROM %2").arg(parts.join(QStringLiteral(", ")), schema::quoteIdent(t.name)),
                           {}, "check copy");
    QVector<double> out;
    if (st.next())
        for (int i = 0; i < st.columnCount(); ++i)
            out << st.number(i);
    return out;
}

bool sameFigure(double a, double b)
{
    // Sums of the same numbers added in another order may differ in the
    // last bits, nothing more.
    return a == b || std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

} // namespace

bool isEmptyDatabase(Database &db)
{
    for (const auto &t : schema::tables()) {
        Statement st = db.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(schema::quoteIdent(t.name)), {}, "check copy");
        if (st.next())
            return false;
    }
    return true;
}

void copyDatabase(Database &from, Database &to, const TableCopyProgress &progress)
{
    Database::Transaction tx(to);
    if (!isEmptyDatabase(to))
        throw DbError(ErrFileExists,
                      QStringLiteral("The database %1 holds rows already; a copy goes only into an empty one.").arg(to.path()),
                      QStringLiteral("copy"));
    Database::ReadSnapshot snapshot(from);
    for (const auto &t : schema::tables()) {
        const int n = int(t.fields.size());
        // Rows go in batches of one statement each: far fewer round trips to
        // a server, and fewer statements on the file.
        const int perBatch = std::max(1, 900 / n);
        auto insertOf = [&](int rowCount) {
            QStringList marks, rowsText;
            for (int i = 0; i < n; ++i)
                marks << QStringLiteral("?");
            const QString one = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
            for (int r = 0; r < rowCount; ++r)
                rowsText << one;
            return to.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                  .arg(schema::quoteIdent(t.name), fieldList(t), rowsText.join(QStringLiteral(", "))),
                              "copy");
        };
        Statement read = from.prepare(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(fieldList(t), schema::quoteIdent(t.name)), "copy");
        Statement batch = insertOf(perBatch);
        qint64 rows = 0;
        QVariantList pending; // the rows of the batch being gathered, field by field
        pending.reserve(perBatch * n);
        while (read.next()) {
            for (int i = 0; i < n; ++i) {
                if (read.isNull(i))
                    pending << QVariant();
                else if (t.fields[size_t(i)].type == FieldType::Number)
                    pending << read.number(i);
                else
                    pending << read.text(i);
            }
            ++rows;
            if (pending.size() == qsizetype(perBatch) * n) {
                batch.bindAll(pending);
                batch.run();
                pending.clear();
            }
        }
        if (!pending.isEmpty()) {
            Statement single = insertOf(1);
            for (qsizetype at = 0; at < pending.size(); at += n) {
                single.bindAll(pending.mid(at, n));
                single.run();
            }
        }
        const QVector<double> have = figuresOf(from, t);
        const QVector<double> made = figuresOf(to, t);
        bool same = have.size() == made.size();
        for (int i = 0; same && i < have.size(); ++i)
            same = sameFigure(have[i], made[i]);
        if (!same || have.value(0) != double(rows))
            throw DbError(ErrEngine,
                          QStringLiteral("The copy of table %1 does not match its source (row counts or totals "
                                         "differ); nothing was stored.")
                              .arg(t.name),
                          QStringLiteral("copy"));
        if (progress)
            progress(t.name, rows);
    }
    snapshot.end();
    tx.commit();
    // A server plans its queries by its statistics of the tables: taken now,
    // a list's first keys are read by the key's index from the start.
    if (to.isServer())
        to.exec(QStringLiteral("ANALYZE"), {}, "copy");
}

} // namespace qm
