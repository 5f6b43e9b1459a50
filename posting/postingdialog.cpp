#include "postingdialog.h"

#include "busycursor.h"
#include "messagebox.h"
#include "twips.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace {

// The progress line is repainted at most this often (and at the end of each
// pass), so painting never slows a run over a large file.

// A statement on the engine's own handle. A run streams every order line once;
// wrapping each value in a QVariant would cost more than reading it.
class Statement {
public:
    Statement(const qm::Database &db, const char *sql, const char *where) : m_db(db), m_where(where)
    {
        sqlite3 *h = db.handle();
        if (!h)
            throw qm::DbError(qm::ErrEngine, QStringLiteral("The database is not open."), QString::fromLatin1(where));
        const int rc = sqlite3_prepare_v2(h, sql, -1, &m_st, nullptr);
        if (rc != SQLITE_OK)
            throw error(rc);
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int i, const QByteArray &text)
    {
        check(sqlite3_bind_text(m_st, i, text.constData(), int(text.size()), SQLITE_TRANSIENT));
    }
    void bind(int i, double v) { check(sqlite3_bind_double(m_st, i, v)); }
    void bind(int i, qint64 v) { check(sqlite3_bind_int64(m_st, i, v)); }

    // True while there is a row; the end of the rows resets the statement.
    bool next()
    {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        sqlite3_reset(m_st);
        if (rc == SQLITE_DONE)
            return false;
        throw error(rc);
    }
    void run()
    {
        while (next()) {
        }
    }

    qint64 int64(int col) const { return sqlite3_column_int64(m_st, col); }
    double number(int col) const { return sqlite3_column_double(m_st, col); } // empty reads as 0
    // The column's text with A-Z folded to a-z: the engine's own rule for text
    // that compares without case, so an item code matches here exactly the
    // rows it matches in the file.
    bool foldedText(int col, QByteArray &out) const
    {
        if (sqlite3_column_type(m_st, col) == SQLITE_NULL)
            return false;
        const unsigned char *t = sqlite3_column_text(m_st, col);
        const int len = sqlite3_column_bytes(m_st, col);
        out.resize(len);
        char *o = out.data();
        for (int i = 0; i < len; ++i) {
            const unsigned char c = t[i];
            o[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
        return len > 0;
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw error(rc);
    }
    qm::DbError error(int rc) const { return m_db.engineError(rc, m_where); }

    const qm::Database &m_db;
    const char *m_where;
    sqlite3_stmt *m_st = nullptr;
};

// Both passes read the orders inside one read transaction, so the header
// counts and the lines are those of one moment of the file. Other programs
// may still write meanwhile; only this run's own writes wait for the end.
class ReadSnapshot {
public:
    explicit ReadSnapshot(const qm::Database &db) : m_db(db) { exec("BEGIN", "begin reading"); }
    ~ReadSnapshot()
    {
        if (!m_ended)
            sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void end()
    {
        exec("COMMIT", "end reading");
        m_ended = true;
    }

private:
    void exec(const char *sql, const char *where)
    {
        Statement s(m_db, sql, where);
        s.run();
    }
    const qm::Database &m_db;
    bool m_ended = false;
};

// One item code's figures while a run builds them.
struct Figures {
    double qty = 0;
    double value = 0;
    double cost = 0;
};
using FiguresByCode = QHash<QByteArray, Figures>;


double withoutNegativeZero(double v) { return v == 0 ? 0.0 : v; }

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

PostingDialog::PostingDialog(QWidget *parent)
    : qm::BatchWindow(parent)
{
    setObjectName(QStringLiteral("PostingDialog"));
    setWindowTitle(QStringLiteral("Update Inventory"));
    // The design's size is the inside of the window; placeTwips takes the
    // outer size, title bar and borders included.
    qm::placeTwips(this, 2430, 960, 7080 + 120, 4860 + 400);

    Label1 = new QLabel(QStringLiteral("Post Purchase Orders and Sales Orders to Inventory"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont titleFont(QStringLiteral("Sans Serif"));
    titleFont.setStyleHint(QFont::SansSerif);
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    qm::placeTwips(Label1, 960, 480, 5070, 780);
    qm::shrinkToFit(Label1);

    CmdPost = new QPushButton(QStringLiteral("&Update Inventory"), this);
    CmdPost->setObjectName(QStringLiteral("CmdPost"));
    qm::placeTwips(CmdPost, 2025, 2280, 2835, 420);

    CmdExit = new QPushButton(QStringLiteral("&Exit"), this);
    CmdExit->setObjectName(QStringLiteral("CmdExit"));
    qm::placeTwips(CmdExit, 2040, 3120, 2835, 420);

    setTabOrder(CmdPost, CmdExit);
    CmdPost->setFocus();

    connect(CmdPost, &QPushButton::clicked, this, &PostingDialog::CmdPost_Click);
    connect(CmdExit, &QPushButton::clicked, this, &PostingDialog::CmdExit_Click);

    Form_Load();
}

PostingDialog::~PostingDialog() = default;

void PostingDialog::CmdPost_Click()
{
    qm::cursor::busy();
    CmdPost->setEnabled(false);
    CmdExit->setEnabled(false);
    try {
        // The run opens the file afresh (it may have been missing at load);
        // the header sources are opened again with the orders the run reads.
        POHDR.reset();
        QTHDR.reset();
        m_db.reset();
        m_db = qm::Database::open(qm::Database::defaultPath());
        PostInventory();
        showLine(QStringLiteral("Inventory File Update Completed"));
    } catch (const qm::DbError &e) {
        qm::cursor::normal();
        showDataError(e);
    }
    qm::cursor::normal();
    // Clicks made while the run held the window reach the disabled buttons
    // here and are dropped, rather than starting another run.
    QCoreApplication::processEvents();
    CmdPost->setEnabled(true);
    CmdExit->setEnabled(true);
    CmdPost->setFocus();
}

void PostingDialog::CmdExit_Click() { close(); }

// A run is a full recomputation. The figures are built in memory from the
// orders, in the order of the passes, with the arithmetic of posting line by
// line: per item, purchase lines add their quantity and amount in header and
// line order, the average cost is value / quantity once the purchases are in
// (each line's recomputation leaves exactly that), then each sale takes its
// quantity and quantity x average cost away. Only then are the items written,
// reset and figures together in one transaction: a run that stops part-way
// leaves every item as it was, and the next complete run replaces all.
void PostingDialog::PostInventory()
{
    FiguresByCode byCode;
    ReadSnapshot snapshot(*m_db);
    // The header sources are opened again inside the snapshot, so that their
    // counts are those of the lines read.
    POHDR = qm::Recordset::open(m_db, qm::RecordSource::ofTable(QStringLiteral("POHDR")));
    QTHDR = qm::Recordset::open(m_db, qm::RecordSource::ofTable(QStringLiteral("QTHDR")));

    auto pass = [&](const qm::Recordset &headers, const char *sql, const QByteArray &postedType, const QString &label,
                    bool purchase) {
        auto counter = headers.clone();
        counter->moveLast();
        const qint64 m = counter->recordCount();
        if (m == 0)
            return;
        const QString of = QStringLiteral("  Of  ") + QString::number(m);
        Statement lines(*m_db, sql, "read order lines");
        lines.bind(1, postedType);
        qint64 n = 0;
        qint64 header = 0;
        QByteArray code;
        while (lines.next()) {
            const qint64 h = lines.int64(0);
            if (n == 0 || h != header) {
                header = h;
                ++n;
                if (n == 1 || progressDue())
                    showLine(label + QString::number(n) + of);
            }
            if (!lines.foldedText(1, code))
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
        showLine(label + QString::number(n) + of); // the pass's final count
    };

    pass(*POHDR, PurchaseLinesSql, QByteArrayLiteral("PO"), QStringLiteral("Processing Purchase Orders:   "), true);
    for (Figures &f : byCode)
        f.cost = (f.value != 0 && f.qty != 0) ? f.value / f.qty : 0.0;
    pass(*QTHDR, SalesLinesSql, QByteArrayLiteral("IV"), QStringLiteral("Processing Sales Orders:   "), false);
    snapshot.end();

    qm::Database::Transaction tx(*m_db);
    m_db->exec(QStringLiteral("UPDATE INVENT SET INVENTQTY = 0, INVENTVALUE = 0, INVENTCOST = 0"), {},
               "reset inventory");
    // Items are matched by their code as they are now; two items with one code
    // each take the code's figures in full.
    std::vector<std::pair<qint64, const Figures *>> posted;
    {
        Statement items(*m_db, "SELECT rowid, ITEMCODE FROM INVENT", "read inventory");
        QByteArray code;
        while (items.next()) {
            if (!items.foldedText(1, code))
                continue;
            const auto it = byCode.constFind(code);
            if (it != byCode.constEnd())
                posted.emplace_back(items.int64(0), &*it);
        }
    }
    Statement update(*m_db, "UPDATE INVENT SET INVENTQTY = ?1, INVENTVALUE = ?2, INVENTCOST = ?3 WHERE rowid = ?4",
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

