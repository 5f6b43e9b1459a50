#include "purgeorders.h"
#include "database.h"
#include "schema.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <optional>
#include <vector>

namespace qm {

namespace {

// Orders deleted by one pair of statements on a server, which is spared two
// round trips and a savepoint per order; the file takes one order at a time,
// where a statement costs next to nothing.
constexpr int ServerOrdersPerBatch = 256;

QString batchMarks(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// What differs between the purchase pass and the sales pass.
struct PurgePass {
    OrderPass pass;
    QString postedType; // the only type purged, compared exactly
    QString countSql;   // the headers there are, and the largest rowid
    QString headersSql; // the next headers in table order, up to that rowid
    QString linesSql;   // deletes the lines of the headers that still qualify (%1: their key marks)
    QString headerSql;  // deletes the headers that still qualify (%1: their key marks)
};

QString q(QLatin1String name) { return schema::quoteIdent(name); }

PurgePass passOver(OrderPass which, const QString &postedType, QLatin1String headerTable, QLatin1String lineTable)
{
    namespace o = fields::order;
    namespace l = fields::line;
    const QString h = q(headerTable), d = q(lineTable);
    // The order type is ?1, the cut-off ?2, the header keys ?3 onwards
    // (unused places Null).
    const QString qualifies =
        QStringLiteral("%1 = ?1 COLLATE BINARY AND %2 <= ?2 AND rowid IN (%3)").arg(q(o::OrderType), q(o::OrderDate));
    return {
        which,
        postedType,
        QStringLiteral("SELECT count(*), max(rowid) FROM %1").arg(h),
        QStringLiteral("SELECT rowid, %1, %2 FROM %3 WHERE rowid > ?1 AND rowid <= ?2 ORDER BY rowid LIMIT ?3")
            .arg(q(o::OrderType), q(o::OrderDate), h),
        QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT %3 FROM %4 WHERE %5)").arg(d, q(l::OrderNo), q(o::OrderNo), h, qualifies),
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(h, qualifies),
    };
}

const PurgePass &purchasePass()
{
    static const PurgePass p = passOver(OrderPass::Purchases, QStringLiteral("PO"), tables::PurchaseHeaders, tables::PurchaseLines);
    return p;
}

const PurgePass &salesPass()
{
    static const PurgePass p = passOver(OrderPass::Sales, QStringLiteral("IV"), tables::SalesHeaders, tables::SalesLines);
    return p;
}

struct Header {
    qint64 rowid;
    QString type;
    QString dateText; // "yyyy,mm,dd"; empty when the header has no date
};

// The header's date in the cut-off's own form: 1995-07-04 in the file is
// 1995,07,04. The file holds dates only as YYYY-MM-DD; anything else gives no
// date text, and such a header is never purged.
QString dateText(const QVariant &isoDate)
{
    QString t = isoDate.toString();
    if (t.size() != 10 || t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-'))
        return {};
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return {};
    t[4] = QLatin1Char(',');
    t[7] = QLatin1Char(',');
    return t;
}

// One pass over a header table: every header is counted; a header of the
// purged type dated on or before the cut-off is deleted with its lines.
//
// The orders are deleted in batches (one order each on the file), each inside
// a savepoint of its own, so an order's lines and its header go together or
// not at all: a run that stops part-way, however it stops, never leaves an
// order with only some of its lines. The orders are
// committed in groups, each time before the progress is told (a commit per
// order would cost several times the deleting itself); what the progress has
// told is purged for good. An engine error stops the run with the failing
// order whole and every order before it purged; a run killed outright may
// leave the orders of its last group unpurged, whole, for the next run to take.
//
// The headers are read a chunk at a time, so that the run holds as little
// on a million orders as on a hundred: those there at the start, up to the
// largest rowid then (orders added meanwhile wait for the next run).
void purgePass(Database &db, const PurgePass &pass, const QString &cutOff, const ProgressCallback &progress)
{
    qint64 m = 0, lastRowid = 0;
    {
        Statement q = db.exec(pass.countSql, {}, "count order headers");
        if (q.next()) {
            m = q.int64(0);
            lastRowid = q.int64(1);
        }
    }
    if (m == 0)
        return;
    constexpr int ChunkSize = 4096;
    Statement nextHeaders = db.prepare(pass.headersSql, "read order headers");
    std::vector<Header> headers;
    headers.reserve(ChunkSize);
    qint64 readUpTo = 0;
    // The next chunk of headers; false when none is left.
    auto readChunk = [&] {
        headers.clear();
        nextHeaders.bind(1, readUpTo);
        nextHeaders.bind(2, lastRowid);
        nextHeaders.bind(3, ChunkSize);
        while (nextHeaders.next())
            headers.push_back({nextHeaders.int64(0), nextHeaders.text(1), dateText(nextHeaders.value(2))});
        if (!headers.empty())
            readUpTo = headers.back().rowid;
        return !headers.empty();
    };
    // The cut-off in the file's own date form, for the check made as each
    // order is deleted (the same selection as the date texts').
    const QString isoCutOff = QString(cutOff).replace(QLatin1Char(','), QLatin1Char('-'));

    const int perBatch = db.isServer() ? ServerOrdersPerBatch : 1;
    // %3 of the statements' text: the marks of the header keys.
    Statement deleteLines =
        db.prepare(QString(pass.linesSql).replace(QStringLiteral("%3"), batchMarks(perBatch)), "purge order lines");
    Statement deleteHeader =
        db.prepare(QString(pass.headerSql).replace(QStringLiteral("%3"), batchMarks(perBatch)), "purge order header");
    Statement orderBegins = db.prepare(QStringLiteral("SAVEPOINT purge_order"), "purge order");
    Statement orderDone = db.prepare(QStringLiteral("RELEASE purge_order"), "purge order");
    Statement orderUndone = db.prepare(QStringLiteral("ROLLBACK TO purge_order"), "purge order");

    std::optional<Database::Transaction> group;
    auto commitGroup = [&] {
        if (group) {
            group->commit();
            group.reset();
        }
    };
    QElapsedTimer sinceTold;
    sinceTold.start();
    auto tell = [&](qint64 n) {
        if (progress)
            progress(JobProgress{pass.pass, n, m});
        sinceTold.restart();
    };
    // Another program may have changed an order since the headers were
    // read: both statements take it only if it still qualifies now.
    auto purgeOrders = [&](const std::vector<qint64> &rowids) {
        for (Statement *q : {&deleteLines, &deleteHeader}) {
            q->clear();
            q->bind(1, pass.postedType);
            q->bind(2, isoCutOff);
            for (size_t i = 0; i < rowids.size(); ++i)
                q->bind(int(i) + 3, rowids[i]);
        }
        deleteLines.run();
        deleteHeader.run();
    };
    // Each batch of orders inside a savepoint of its own; a batch that fails
    // is put back and taken again order by order, so that the failing order
    // is found, put back whole, and every order before it stays purged.
    std::vector<qint64> batch;
    auto inSavepoint = [&](const std::vector<qint64> &rowids) {
        try {
            orderBegins.run();
            purgeOrders(rowids);
            orderDone.run();
        } catch (const DbError &) {
            try {
                orderUndone.run();
                orderDone.run();
            } catch (const DbError &) {}
            throw;
        }
    };
    auto flush = [&] {
        if (batch.empty())
            return;
        if (!group)
            group.emplace(db);
        try {
            inSavepoint(batch);
        } catch (const DbError &) {
            if (batch.size() == 1) {
                commitGroup();
                throw;
            }
            for (qint64 rowid : batch) {
                try {
                    inSavepoint({rowid});
                } catch (const DbError &) {
                    commitGroup();
                    throw;
                }
            }
        }
        batch.clear();
    };

    qint64 n = 0;
    while (readChunk()) {
        for (const Header &h : headers) {
            ++n;
            if (n == 1 || sinceTold.elapsed() >= JobProgressIntervalMs) {
                flush();
                commitGroup();
                tell(n);
            }
            if (h.type != pass.postedType || h.dateText.isEmpty() || cutOff.isEmpty()
                || QString::compare(h.dateText, cutOff, Qt::CaseSensitive) > 0)
                continue;
            batch.push_back(h.rowid);
            if (batch.size() == size_t(perBatch))
                flush();
        }
    }
    flush();
    commitGroup();
    tell(n); // the pass's final count
}

} // namespace

QString cutOffProblem(const QString &text)
{
    if (text.isEmpty())
        return {};
    static const QRegularExpression form(QStringLiteral("^[0-9]{4},[0-9]{2},[0-9]{2}$"));
    if (!form.match(text).hasMatch())
        return QStringLiteral("The cut-off date must be typed as YYYY,MM,DD, for example 1995,12,31. "
                              "Nothing has been purged.");
    if (!QDate::fromString(text, QStringLiteral("yyyy,MM,dd")).isValid())
        return QStringLiteral("%1 is not a date. Type the cut-off date as YYYY,MM,DD, for example 1995,12,31. "
                              "Nothing has been purged.")
            .arg(text);
    return {};
}

void purgeOrders(Database &db, const QString &cutOff, const ProgressCallback &progress)
{
    // Any other text would select by character, not by date.
    const QString problem = cutOffProblem(cutOff);
    if (!problem.isEmpty())
        throw DbError(ErrConversion, problem, QStringLiteral("purge"));
    purgePass(db, purchasePass(), cutOff, progress);
    purgePass(db, salesPass(), cutOff, progress);
}

} // namespace qm
