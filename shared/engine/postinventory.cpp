#include "postinventory.h"
#include "database.h"
#include "names.h"
#include "schema.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <bit>
#include <cstring>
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

// Texts of up to 15 bytes (nearly every code and order number) packed into
// two numbers, the length above the bytes, and kept in an open table: two
// texts give one key only when they are the same. Longer texts go in a hash.
// Much cheaper per look-up than hashing each text, for millions of lines.
template <class Value>
class TextTable {
public:
    // The entry of the text, made with Value{} when the text is new; isNew
    // tells which.
    Value &entry(const QByteArray &text, bool *isNew = nullptr)
    {
        Key key;
        if (!pack(text, key)) {
            if (isNew)
                *isNew = !m_long.contains(text);
            return m_long[QByteArray(text.constData(), text.size())]; // never a view of the caller's
        }
        if ((m_count + 1) * 2 > m_keys.size())
            grow();
        size_t i = slot(key);
        for (; !m_keys[i].empty(); i = (i + 1) & (m_keys.size() - 1))
            if (m_keys[i] == key) {
                if (isNew)
                    *isNew = false;
                return m_values[i];
            }
        if (isNew)
            *isNew = true;
        m_keys[i] = key;
        m_values[i] = Value{};
        ++m_count;
        return m_values[i];
    }
    // Room for n texts without growing.
    void reserve(size_t n)
    {
        while (m_keys.size() < 2 * (n + 1))
            grow();
    }
    const Value *find(const QByteArray &text) const
    {
        Key key;
        if (!pack(text, key)) {
            const auto it = m_long.constFind(text);
            return it == m_long.constEnd() ? nullptr : &*it;
        }
        if (m_keys.empty())
            return nullptr;
        for (size_t i = slot(key); !m_keys[i].empty(); i = (i + 1) & (m_keys.size() - 1))
            if (m_keys[i] == key)
                return &m_values[i];
        return nullptr;
    }

private:
    struct Key {
        quint64 lo = 0, hi = 0; // hi's top byte: the length + 1; 0 marks a free slot
        bool empty() const { return hi == 0; }
        bool operator==(const Key &o) const { return lo == o.lo && hi == o.hi; }
    };
    static bool pack(const QByteArray &t, Key &key)
    {
        const qsizetype n = t.size();
        if (n > 15)
            return false;
        key.lo = 0;
        key.hi = quint64(n + 1) << 56;
        for (qsizetype i = 0; i < n; ++i) {
            const quint64 b = static_cast<unsigned char>(t[i]);
            if (i < 8)
                key.lo |= b << (8 * i);
            else
                key.hi |= b << (8 * (i - 8));
        }
        return true;
    }
    size_t slot(const Key &k) const
    {
        return size_t(((k.lo ^ (k.hi * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    void grow()
    {
        std::vector<Key> keys = std::move(m_keys);
        std::vector<Value> values = std::move(m_values);
        const size_t size = keys.empty() ? 1024 : keys.size() * 2;
        m_shift = 64 - std::countr_zero(size);
        m_keys.assign(size, Key{});
        m_values.assign(size, Value{});
        for (size_t j = 0; j < keys.size(); ++j) {
            if (keys[j].empty())
                continue;
            size_t i = slot(keys[j]);
            while (!m_keys[i].empty())
                i = (i + 1) & (size - 1);
            m_keys[i] = keys[j];
            m_values[i] = values[j];
        }
    }
    std::vector<Key> m_keys;
    std::vector<Value> m_values;
    size_t m_count = 0;
    int m_shift = 64;
    QHash<QByteArray, Value> m_long;
};

// The figures of every item code met, by the code as the engine compares it.
class FiguresByCode {
public:
    // The code's place, made when the code is new.
    int indexOf(const QByteArray &code)
    {
        bool isNew = false;
        int &index = m_index.entry(code, &isNew);
        if (isNew) {
            index = int(m_figures.size());
            m_figures.emplace_back();
            m_codes.push_back(code);
        }
        return index;
    }
    const QByteArray &codeAt(int index) const { return m_codes[size_t(index)]; }
    Figures &at(int index) { return m_figures[size_t(index)]; }
    Figures &of(const QByteArray &code) { return at(indexOf(code)); }
    const Figures *find(const QByteArray &code) const
    {
        const int *index = m_index.find(code);
        return index ? &m_figures[size_t(*index)] : nullptr;
    }
    std::vector<Figures> &all() { return m_figures; }

private:
    TextTable<int> m_index;
    std::vector<Figures> m_figures;
    std::vector<QByteArray> m_codes; // folded, as met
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

// The posted headers of a pass in table order: each one's place among all the
// pass's headers, counted from 1, and its order number, folded. The lines
// mostly come in the order of their headers, so a line's header is looked for
// first where the line before found its own, and at the next one; only when
// neither is it are the headers put in a table by order number.
class PostedHeaders {
public:
    void add(quint32 place, const QByteArray &folded)
    {
        m_places.push_back(place);
        m_starts.push_back(quint32(m_text.size()));
        m_text.append(folded);
    }
    // 0 when no posted header has the order number.
    quint32 find(const QByteArray &folded)
    {
        for (size_t i : {m_at, m_at + 1})
            if (i < m_places.size() && equals(i, folded)) {
                m_at = i;
                return m_places[i];
            }
        if (!m_indexed) {
            m_index.reserve(m_places.size());
            for (size_t i = 0; i < m_places.size(); ++i)
                m_index.entry(QByteArray::fromRawData(m_text.constData() + m_starts[i], qsizetype(end(i) - m_starts[i]))) =
                    quint32(i);
            m_indexed = true;
        }
        const quint32 *i = m_index.find(folded);
        if (!i)
            return 0;
        m_at = *i;
        return m_places[*i];
    }

private:
    quint32 end(size_t i) const { return i + 1 < m_starts.size() ? m_starts[i + 1] : quint32(m_text.size()); }
    bool equals(size_t i, const QByteArray &t) const
    {
        const quint32 len = end(i) - m_starts[i];
        return len == quint32(t.size()) && std::memcmp(m_text.constData() + m_starts[i], t.constData(), len) == 0;
    }
    std::vector<quint32> m_places, m_starts;
    QByteArray m_text;
    TextTable<quint32> m_index;
    size_t m_at = 0;
    bool m_indexed = false;
};

// What differs between the purchase pass and the sales pass.
struct PostingPass {
    OrderPass pass;
    QLatin1String headers, lines;
    QByteArray postedType;
    bool purchase;
};

QString q(QLatin1String name) { return schema::quoteIdent(name); }
namespace o = fields::order;
namespace l = fields::line;
namespace it = fields::item;

// Every header in table order with its lines when its type is the posted one
// (a header without posted lines still comes once, with an empty line, so
// that it is counted): the pass as a join, for a file whose order numbers are
// not unique.
QString joinSqlOf(const PostingPass &p)
{
    return QStringLiteral("SELECT h.rowid, d.%1, d.%2, d.%3 FROM %4 AS h "
                          "LEFT JOIN %5 AS d ON h.%6 = ?1 COLLATE BINARY AND d.%7 = h.%8 "
                          "ORDER BY h.rowid, d.rowid")
        .arg(q(l::ItemCode), q(l::OrderQty), q(l::ExtendAmt), q(p.headers), q(p.lines), q(o::OrderType), q(l::OrderNo),
             q(o::OrderNo));
}

const PostingPass Purchases{OrderPass::Purchases, tables::PurchaseHeaders, tables::PurchaseLines, QByteArrayLiteral("PO"), true};
const PostingPass Sales{OrderPass::Sales, tables::SalesHeaders, tables::SalesLines, QByteArrayLiteral("IV"), false};

// A line of an item done again: added in the order of its header and line.
struct LateLine {
    quint32 place;
    qint64 rowid;
    int item; // in FiguresByCode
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
// order, each finding its header by order number in memory: reading the
// lines by header through the engine's index costs several times as much.
// Lines are mostly stored in the order of their headers. An item one of whose
// lines is stored after a later header's line of the same item (a line added
// to an old order) is done again from its own lines sorted by header and
// line, so every figure is added in header and line order all the same, and
// comes out the same to the last bit.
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
        PostedHeaders posted;
        qint64 m = 0;
        QByteArray orderNo, code;
        {
            Statement headers = db.prepare(QStringLiteral("SELECT %1, %2 = ?1 COLLATE BINARY FROM %3 ORDER BY rowid")
                                               .arg(q(o::OrderNo), q(o::OrderType), q(p.headers)),
                                           "read order headers");
            headers.bindUtf8(1, p.postedType);
            while (headers.next()) {
                ++m;
                if (headers.int64(1) != 1 || headers.isNull(0))
                    continue;
                fold(headers.utf8(0), orderNo);
                posted.add(quint32(m), orderNo);
            }
        }
        // The file's unique key keeps two headers from one order number (as
        // the engine compares them); a file without it is posted the slow way.
        const TableDef &table = schema::table(p.headers);
        const bool unique = db.hasUniqueIndex(table);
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
            Statement lines = db.prepare(joinSqlOf(p), "read order lines");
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
        // Each line is added at once when it is in order for its item: its
        // header is not before that of the item's last line added. An item
        // with a line out of order (a line added to an old order) is taken
        // out of the pass and done again afterwards from its lines alone,
        // sorted by header and line.
        const std::vector<Figures> before = byCode.all();
        std::vector<quint32> latest; // by item: the place of its last line added
        std::vector<char> redo;      // by item: its lines are done again
        int redoCount = 0;
        {
            Statement lines = db.prepare(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 ORDER BY rowid")
                                             .arg(q(l::OrderNo), q(l::ItemCode), q(l::OrderQty), q(l::ExtendAmt), q(p.lines)),
                                         "read order lines");
            qint64 read = 0;
            while (lines.next()) {
                if (lines.isNull(0) || !foldedText(lines, 1, code))
                    continue; // no header, or a line without an item code
                fold(lines.utf8(0), orderNo);
                const quint32 place = posted.find(orderNo);
                if (place == 0)
                    continue;
                const size_t item = size_t(byCode.indexOf(code));
                if (item >= latest.size()) {
                    latest.resize(item + 1, 0);
                    redo.resize(item + 1, 0);
                }
                if (!redo[item]) {
                    if (place < latest[item]) {
                        redo[item] = 1;
                        ++redoCount;
                    } else {
                        latest[item] = place;
                        addLine(p, byCode.at(int(item)), lines.number(2), lines.number(3));
                    }
                }
                if (++read % 1024 == 0 && sinceTold.elapsed() >= JobProgressIntervalMs)
                    tell(place);
            }
        }
        if (redoCount > 0) {
            // The items done again, from the figures they had before the
            // pass; only their lines are read (by code when they are few).
            QList<QByteArray> codes;
            for (size_t item = 0; item < redo.size(); ++item)
                if (redo[item]) {
                    byCode.at(int(item)) = item < before.size() ? before[item] : Figures{};
                    if (redoCount <= 200)
                        codes << byCode.codeAt(int(item));
                }
            QString sql = QStringLiteral("SELECT rowid, %1, %2, %3, %4 FROM %5")
                              .arg(q(l::OrderNo), q(l::ItemCode), q(l::OrderQty), q(l::ExtendAmt), q(p.lines));
            if (!codes.isEmpty())
                sql += QStringLiteral(" WHERE %1 IN (%2)")
                           .arg(q(l::ItemCode), QStringList(codes.size(), QStringLiteral("?")).join(QLatin1Char(',')));
            Statement lines = db.prepare(sql, "read order lines");
            for (int i = 0; i < codes.size(); ++i)
                lines.bindUtf8(i + 1, codes[i]);
            std::vector<LateLine> redone;
            while (lines.next()) {
                if (lines.isNull(1) || !foldedText(lines, 2, code))
                    continue;
                fold(lines.utf8(1), orderNo);
                const quint32 place = posted.find(orderNo);
                if (place == 0)
                    continue;
                const int item = byCode.indexOf(code);
                if (size_t(item) < redo.size() && redo[size_t(item)])
                    redone.push_back({place, lines.int64(0), item, lines.number(3), lines.number(4)});
            }
            std::sort(redone.begin(), redone.end());
            for (const LateLine &l : redone)
                addLine(p, byCode.at(l.item), l.qty, l.amount);
        }
        tell(m); // the pass's final count
    };

    pass(Purchases);
    for (Figures &f : byCode.all())
        f.cost = (f.value != 0 && f.qty != 0) ? f.value / f.qty : 0.0;
    pass(Sales);
    snapshot.end();

    Database::Transaction tx(db);
    db.prepare(QStringLiteral("UPDATE %1 SET %2 = 0, %3 = 0, %4 = 0")
                   .arg(q(tables::Items), q(it::InventQty), q(it::InventValue), q(it::InventCost)),
               "reset inventory")
        .run();
    // Items are matched by their code as they are now; two items with one code
    // each take the code's figures in full.
    std::vector<std::pair<qint64, Figures>> posted;
    {
        Statement items =
            db.prepare(QStringLiteral("SELECT rowid, %1 FROM %2").arg(q(it::ItemCode), q(tables::Items)), "read inventory");
        QByteArray code;
        while (items.next()) {
            if (!foldedText(items, 1, code))
                continue;
            if (const Figures *f = byCode.find(code))
                posted.emplace_back(items.int64(0), *f);
        }
    }
    // The items' new figures go in batches, one statement for many items:
    // on a server a round trip per item would cost more than all the rest.
    auto updateOf = [&](int rows) {
        QStringList tuples;
        for (int i = 0; i < rows; ++i)
            tuples << QStringLiteral("(CAST(? AS BIGINT), CAST(? AS DOUBLE PRECISION), CAST(? AS DOUBLE PRECISION), "
                                     "CAST(? AS DOUBLE PRECISION))");
        return db.prepare(QStringLiteral("UPDATE %1 SET %2 = v.column2, %3 = v.column3, %4 = v.column4 "
                                         "FROM (VALUES %5) AS v WHERE %1.rowid = v.column1")
                              .arg(q(tables::Items), q(it::InventQty), q(it::InventValue), q(it::InventCost),
                                   tuples.join(QStringLiteral(", "))),
                          "update inventory");
    };
    constexpr int ItemsPerUpdate = 200;
    Statement update;
    for (size_t at = 0; at < posted.size(); at += ItemsPerUpdate) {
        const int rows = int(std::min<size_t>(ItemsPerUpdate, posted.size() - at));
        if (!update.isValid() || rows < ItemsPerUpdate)
            update = updateOf(rows);
        for (int i = 0; i < rows; ++i) {
            const auto &[rowid, f] = posted[at + size_t(i)];
            update.bind(4 * i + 1, rowid);
            update.bind(4 * i + 2, withoutNegativeZero(f.qty));
            update.bind(4 * i + 3, withoutNegativeZero(f.value));
            update.bind(4 * i + 4, withoutNegativeZero(f.cost));
        }
        update.run();
    }
    tx.commit();
}

} // namespace qm
