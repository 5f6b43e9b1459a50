#include "postinventory.h"
#include "database.h"
#include "schema.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <bit>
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

// The figures of every item code met, by the code as the engine compares it.
class FiguresByCode {
public:
    // The code's place, made when the code is new.
    int indexOf(const QByteArray &code)
    {
        auto it = m_index.constFind(code);
        if (it == m_index.constEnd()) {
            it = m_index.insert(code, int(m_figures.size()));
            m_figures.emplace_back();
        }
        return *it;
    }
    Figures &at(int index) { return m_figures[size_t(index)]; }
    Figures &of(const QByteArray &code) { return at(indexOf(code)); }
    const Figures *find(const QByteArray &code) const
    {
        const auto it = m_index.constFind(code);
        return it == m_index.constEnd() ? nullptr : &m_figures[size_t(*it)];
    }
    std::vector<Figures> &all() { return m_figures; }
    // Back to the figures of an earlier moment; codes met since hold none.
    void restore(const std::vector<Figures> &earlier)
    {
        for (size_t i = 0; i < m_figures.size(); ++i)
            m_figures[i] = i < earlier.size() ? earlier[i] : Figures{};
    }

private:
    QHash<QByteArray, int> m_index;
    std::vector<Figures> m_figures;
};

double withoutNegativeZero(double v) { return v == 0 ? 0.0 : v; }

// Text with A-Z folded to a-z: the engine's own rule for text that compares
// without case, so a code matches here exactly the rows it matches in the
// file.
void fold(QByteArrayView t, QByteArray &out)
{
    const qsizetype len = t.size();
    out.resize(len);
    char *o = out.data();
    for (qsizetype i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        o[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
}

bool foldedText(const Statement &st, int col, QByteArray &out)
{
    if (st.isNull(col))
        return false;
    fold(st.utf8(col), out);
    return !out.isEmpty();
}

// The posted headers of a pass by their order number (folded), each with its
// place among all the pass's headers in table order, counted from 1. Order
// numbers of up to seven bytes, nearly all, are packed into one number and
// kept in an open table; longer ones in a hash.
class HeaderPlaces {
public:
    // False when the order number is there already (a file whose unique key
    // on it is gone).
    bool insert(const QByteArray &folded, quint32 place)
    {
        quint64 key;
        if (!pack(folded, key)) {
            if (m_long.contains(folded))
                return false;
            m_long.insert(folded, place);
            return true;
        }
        if ((m_count + 1) * 2 > m_keys.size())
            grow();
        size_t i = slot(key);
        for (; m_keys[i] != 0; i = (i + 1) & (m_keys.size() - 1))
            if (m_keys[i] == key)
                return false;
        m_keys[i] = key;
        m_places[i] = place;
        ++m_count;
        return true;
    }
    // 0 when no posted header has the order number.
    quint32 find(const QByteArray &folded) const
    {
        quint64 key;
        if (!pack(folded, key))
            return m_long.value(folded, 0);
        if (m_keys.empty())
            return 0;
        for (size_t i = slot(key); m_keys[i] != 0; i = (i + 1) & (m_keys.size() - 1))
            if (m_keys[i] == key)
                return m_places[i];
        return 0;
    }

private:
    // The length above the bytes: never 0, and two texts give one number
    // only when they are the same.
    static bool pack(const QByteArray &t, quint64 &key)
    {
        if (t.size() > 7)
            return false;
        key = quint64(t.size() + 1) << 56;
        for (qsizetype i = 0; i < t.size(); ++i)
            key |= quint64(static_cast<unsigned char>(t[i])) << (8 * i);
        return true;
    }
    size_t slot(quint64 key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> m_shift); }
    void grow()
    {
        std::vector<quint64> keys = std::move(m_keys);
        std::vector<quint32> places = std::move(m_places);
        const size_t size = keys.empty() ? 1024 : keys.size() * 2;
        m_shift = 64 - std::countr_zero(size);
        m_keys.assign(size, 0);
        m_places.assign(size, 0);
        for (size_t j = 0; j < keys.size(); ++j) {
            if (keys[j] == 0)
                continue;
            size_t i = slot(keys[j]);
            while (m_keys[i] != 0)
                i = (i + 1) & (size - 1);
            m_keys[i] = keys[j];
            m_places[i] = places[j];
        }
    }
    std::vector<quint64> m_keys;
    std::vector<quint32> m_places;
    size_t m_count = 0;
    int m_shift = 64;
    QHash<QByteArray, quint32> m_long;
};

// What differs between the purchase pass and the sales pass.
struct PostingPass {
    OrderPass pass;
    QLatin1String headers, lines;
    QByteArray postedType;
    bool purchase;
    // Every header in table order with its lines when its type is the posted
    // one (a header without posted lines still comes once, with an empty
    // line, so that it is counted): the pass as a join, for a file whose
    // order numbers are not unique.
    const char *joinSql;
};

const PostingPass Purchases{OrderPass::Purchases, QLatin1String("POHDR"), QLatin1String("PODET"), QByteArrayLiteral("PO"), true,
                            "SELECT h.rowid, d.ITEMCODE, d.ORDERQTY, d.EXTENDAMT FROM POHDR AS h "
                            "LEFT JOIN PODET AS d ON h.ORDERTYPE = ?1 COLLATE BINARY AND d.ORDERNO = h.ORDERNO "
                            "ORDER BY h.rowid, d.rowid"};
const PostingPass Sales{OrderPass::Sales, QLatin1String("QTHDR"), QLatin1String("QTDET"), QByteArrayLiteral("IV"), false,
                        "SELECT h.rowid, d.ITEMCODE, d.ORDERQTY, d.EXTENDAMT FROM QTHDR AS h "
                        "LEFT JOIN QTDET AS d ON h.ORDERTYPE = ?1 COLLATE BINARY AND d.ORDERNO = h.ORDERNO "
                        "ORDER BY h.rowid, d.rowid"};

// A line met after the lines of a later header: added in its header's place.
struct LateLine {
    quint32 place;
    qint64 rowid;
    int item; // in FiguresByCode; -1: no item code
    double qty, amount;
    bool operator<(const LateLine &o) const { return place != o.place ? place < o.place : rowid < o.rowid; }
};

void addLine(const PostingPass &p, Figures &f, double qty, double amount)
{
    if (p.purchase) {
        f.value = f.value + amount;
        f.qty = f.qty + qty;
    } else {
        const double soldCost = qty * f.cost;
        f.qty = f.qty - qty;
        f.value = f.value - soldCost;
    }
}

} // namespace

// The figures are built in memory from the orders, in the order of the passes,
// with the arithmetic of posting line by line: per item, purchase lines add
// their quantity and amount in header and line order, the average cost is
// value / quantity once the purchases are in (each line's recomputation leaves
// exactly that), then each sale takes its quantity and quantity x average cost
// away. Only then are the items written, reset and figures together in one
// transaction, and the next complete run replaces all.
//
// A pass reads its headers once, then its lines straight through in table
// order, each found its header by order number in memory: reading the lines
// by header through the engine's index costs several times as much. Lines
// are mostly stored in the order of their headers; those stored after a
// later header's are set aside and the lines read once more, each set-aside
// line added in its header's place, so every figure is added in header and
// line order all the same, and comes out the same to the last bit.
void postInventory(Database &db, const ProgressCallback &progress)
{
    FiguresByCode byCode;
    // Both passes read the orders inside one read transaction, so the header
    // counts and the lines are those of one moment of the file. Other programs
    // may still write meanwhile; only this run's own writes wait for the end.
    Database::ReadSnapshot snapshot(db);
    QElapsedTimer sinceTold;
    sinceTold.start();

    auto pass = [&](const PostingPass &p) {
        HeaderPlaces places;
        bool unique = true;
        qint64 m = 0;
        QByteArray orderNo, code;
        {
            Statement headers = db.prepare(QStringLiteral("SELECT ORDERNO, ORDERTYPE = ?1 COLLATE BINARY FROM %1 ORDER BY rowid")
                                               .arg(p.headers),
                                           "read order headers");
            headers.bindUtf8(1, p.postedType);
            while (headers.next()) {
                ++m;
                if (headers.int64(1) != 1 || headers.isNull(0))
                    continue;
                fold(headers.utf8(0), orderNo);
                unique = places.insert(orderNo, quint32(m)) && unique;
            }
        }
        if (m == 0)
            return;
        auto tell = [&](qint64 n) {
            if (progress)
                progress(JobProgress{p.pass, n, m});
            sinceTold.restart();
        };
        tell(1);
        if (!unique) {
            // An order number on two headers gives each of them its lines.
            Statement lines = db.prepare(QString::fromLatin1(p.joinSql), "read order lines");
            lines.bindUtf8(1, p.postedType);
            qint64 n = 0, header = 0;
            while (lines.next()) {
                const qint64 h = lines.int64(0);
                if (n == 0 || h != header) {
                    header = h;
                    if (++n % 1024 == 0 && sinceTold.elapsed() >= JobProgressIntervalMs)
                        tell(n);
                }
                if (foldedText(lines, 1, code))
                    addLine(p, byCode.of(code), lines.number(2), lines.number(3));
            }
            tell(m);
            return;
        }
        const std::vector<Figures> before = byCode.all();
        std::vector<LateLine> late;
        // Calls each(place, lines) for every line of a posted header, the late
        // ones apart.
        auto readLines = [&](auto &&each) {
            Statement lines = db.prepare(QStringLiteral("SELECT rowid, ORDERNO, ITEMCODE, ORDERQTY, EXTENDAMT FROM %1 ORDER BY rowid")
                                             .arg(p.lines),
                                         "read order lines");
            quint32 latest = 0;
            qint64 read = 0;
            while (lines.next()) {
                if (lines.isNull(1))
                    continue;
                fold(lines.utf8(1), orderNo);
                const quint32 place = places.find(orderNo);
                if (place == 0)
                    continue;
                if (place < latest) {
                    each(place, lines, true);
                    continue;
                }
                latest = place;
                each(place, lines, false);
                if (++read % 1024 == 0 && sinceTold.elapsed() >= JobProgressIntervalMs)
                    tell(place);
            }
        };
        readLines([&](quint32 place, const Statement &lines, bool isLate) {
            if (isLate) {
                late.push_back({place, lines.int64(0), foldedText(lines, 2, code) ? byCode.indexOf(code) : -1,
                                lines.number(3), lines.number(4)});
            } else if (late.empty() && foldedText(lines, 2, code)) {
                addLine(p, byCode.of(code), lines.number(3), lines.number(4));
            }
        });
        if (!late.empty()) {
            // Once more from the start, the late lines merged in their places.
            byCode.restore(before);
            std::sort(late.begin(), late.end());
            size_t next = 0;
            auto addLate = [&](const LateLine *upTo) {
                for (; next < late.size() && (!upTo || late[next] < *upTo); ++next)
                    if (late[next].item >= 0)
                        addLine(p, byCode.at(late[next].item), late[next].qty, late[next].amount);
            };
            readLines([&](quint32 place, const Statement &lines, bool isLate) {
                if (isLate)
                    return;
                const LateLine here{place, lines.int64(0), -1, 0, 0};
                addLate(&here);
                if (foldedText(lines, 2, code))
                    addLine(p, byCode.of(code), lines.number(3), lines.number(4));
            });
            addLate(nullptr);
        }
        tell(m); // the pass's final count
    };

    pass(Purchases);
    for (Figures &f : byCode.all())
        f.cost = (f.value != 0 && f.qty != 0) ? f.value / f.qty : 0.0;
    pass(Sales);
    snapshot.end();

    Database::Transaction tx(db);
    db.prepare(QStringLiteral("UPDATE INVENT SET INVENTQTY = 0, INVENTVALUE = 0, INVENTCOST = 0"), "reset inventory").run();
    // Items are matched by their code as they are now; two items with one code
    // each take the code's figures in full.
    std::vector<std::pair<qint64, Figures>> posted;
    {
        Statement items = db.prepare(QStringLiteral("SELECT rowid, ITEMCODE FROM INVENT"), "read inventory");
        QByteArray code;
        while (items.next()) {
            if (!foldedText(items, 1, code))
                continue;
            if (const Figures *f = byCode.find(code))
                posted.emplace_back(items.int64(0), *f);
        }
    }
    Statement update = db.prepare(
        QStringLiteral("UPDATE INVENT SET INVENTQTY = ?1, INVENTVALUE = ?2, INVENTCOST = ?3 WHERE rowid = ?4"),
        "update inventory");
    for (const auto &[rowid, f] : posted) {
        update.bind(1, withoutNegativeZero(f.qty));
        update.bind(2, withoutNegativeZero(f.value));
        update.bind(3, withoutNegativeZero(f.cost));
        update.bind(4, rowid);
        update.run();
    }
    tx.commit();
}

} // namespace qm
