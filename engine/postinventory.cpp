#include "postinventory.h"
#include "database.h"
#include "schema.h"

#include <QElapsedTimer>
#include <QHash>
#include <utility>
#include <vector>

namespace qm {

namespace {

// One item code's figures while a run builds them.
struct Figures {
    double qty = 0;
    double value = 0;
    double cost = 0;
};
using FiguresByCode = QHash<QByteArray, Figures>;

double withoutNegativeZero(double v) { return v == 0 ? 0.0 : v; }

// The column's text with A-Z folded to a-z: the engine's own rule for text
// that compares without case, so an item code matches here exactly the rows
// it matches in the file.
bool foldedText(const Statement &st, int col, QByteArray &out)
{
    if (st.isNull(col))
        return false;
    const QByteArrayView t = st.utf8(col);
    const qsizetype len = t.size();
    out.resize(len);
    char *o = out.data();
    for (qsizetype i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        o[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return len > 0;
}

// Every header of the set in table order, each with its lines when its type is
// the posted one (a header without posted lines still comes once, with an empty
// line, so that it is counted).
const char *const PurchaseLinesSql =
    "SELECT h.rowid, d.ITEMCODE, d.ORDERQTY, d.EXTENDAMT FROM POHDR AS h "
    "LEFT JOIN PODET AS d ON h.ORDERTYPE = ?1 COLLATE BINARY AND d.ORDERNO = h.ORDERNO "
    "ORDER BY h.rowid, d.rowid";
const char *const SalesLinesSql =
    "SELECT h.rowid, d.ITEMCODE, d.ORDERQTY, d.EXTENDAMT FROM QTHDR AS h "
    "LEFT JOIN QTDET AS d ON h.ORDERTYPE = ?1 COLLATE BINARY AND d.ORDERNO = h.ORDERNO "
    "ORDER BY h.rowid, d.rowid";

} // namespace

// The figures are built in memory from the orders, in the order of the passes,
// with the arithmetic of posting line by line: per item, purchase lines add
// their quantity and amount in header and line order, the average cost is
// value / quantity once the purchases are in (each line's recomputation leaves
// exactly that), then each sale takes its quantity and quantity x average cost
// away. Only then are the items written, reset and figures together in one
// transaction, and the next complete run replaces all.
void postInventory(Database &db, const ProgressCallback &progress)
{
    FiguresByCode byCode;
    // Both passes read the orders inside one read transaction, so the header
    // counts and the lines are those of one moment of the file. Other programs
    // may still write meanwhile; only this run's own writes wait for the end.
    Database::ReadSnapshot snapshot(db);
    QElapsedTimer sinceTold;
    sinceTold.start();

    auto pass = [&](OrderPass which, const char *headerTable, const char *sql, const QByteArray &postedType,
                    bool purchase) {
        qint64 m = 0;
        {
            Statement count = db.exec(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(headerTable), {},
                                      "count order headers");
            if (count.next())
                m = count.int64(0);
        }
        if (m == 0)
            return;
        auto tell = [&](qint64 n) {
            if (progress)
                progress(JobProgress{which, n, m});
            sinceTold.restart();
        };
        Statement lines = db.prepare(QString::fromLatin1(sql), "read order lines");
        lines.bindUtf8(1, postedType);
        qint64 n = 0;
        qint64 header = 0;
        QByteArray code;
        while (lines.next()) {
            const qint64 h = lines.int64(0);
            if (n == 0 || h != header) {
                header = h;
                ++n;
                if (n == 1 || sinceTold.elapsed() >= JobProgressIntervalMs)
                    tell(n);
            }
            if (!foldedText(lines, 1, code))
                continue; // no line, or a line without an item code
            auto it = byCode.find(code);
            if (it == byCode.end())
                it = byCode.insert(code, Figures{});
            Figures &f = *it;
            const double qty = lines.number(2);
            if (purchase) {
                f.value = f.value + lines.number(3);
                f.qty = f.qty + qty;
            } else {
                const double soldCost = qty * f.cost;
                f.qty = f.qty - qty;
                f.value = f.value - soldCost;
            }
        }
        tell(n); // the pass's final count
    };

    pass(OrderPass::Purchases, "POHDR", PurchaseLinesSql, QByteArrayLiteral("PO"), true);
    for (Figures &f : byCode)
        f.cost = (f.value != 0 && f.qty != 0) ? f.value / f.qty : 0.0;
    pass(OrderPass::Sales, "QTHDR", SalesLinesSql, QByteArrayLiteral("IV"), false);
    snapshot.end();

    Database::Transaction tx(db);
    db.prepare(QStringLiteral("UPDATE INVENT SET INVENTQTY = 0, INVENTVALUE = 0, INVENTCOST = 0"), "reset inventory").run();
    // Items are matched by their code as they are now; two items with one code
    // each take the code's figures in full.
    std::vector<std::pair<qint64, const Figures *>> posted;
    {
        Statement items = db.prepare(QStringLiteral("SELECT rowid, ITEMCODE FROM INVENT"), "read inventory");
        QByteArray code;
        while (items.next()) {
            if (!foldedText(items, 1, code))
                continue;
            const auto it = byCode.constFind(code);
            if (it != byCode.constEnd())
                posted.emplace_back(items.int64(0), &*it);
        }
    }
    Statement update = db.prepare(
        QStringLiteral("UPDATE INVENT SET INVENTQTY = ?1, INVENTVALUE = ?2, INVENTCOST = ?3 WHERE rowid = ?4"),
        "update inventory");
    for (const auto &[rowid, f] : posted) {
        update.bind(1, withoutNegativeZero(f->qty));
        update.bind(2, withoutNegativeZero(f->value));
        update.bind(3, withoutNegativeZero(f->cost));
        update.bind(4, rowid);
        update.run();
    }
    tx.commit();
}

} // namespace qm
