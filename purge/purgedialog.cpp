#include "purgedialog.h"

#include "busycursor.h"
#include "messagebox.h"
#include "twips.h"

#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <optional>
#include <vector>

// What differs between the purchase pass and the sales pass.
struct PurgePass {
    QString label;       // progress text before the count
    QString postedType;  // the only type purged, compared exactly
    QString headersSql;  // every header in table order
    QString linesSql;    // deletes the lines of a header that still qualifies
    QString headerSql;   // deletes the header if it still qualifies
};

namespace {

// The progress line is repainted at most this often (and at the end of each
// pass), so painting never slows a run over a large file.

const PurgePass &purchasePass()
{
    static const PurgePass p{
        QStringLiteral("Processing Purchase Orders:   "),
        QStringLiteral("PO"),
        QStringLiteral("SELECT rowid, ORDERNO, ORDERTYPE, ORDERDATE FROM POHDR ORDER BY rowid"),
        QStringLiteral("DELETE FROM PODET WHERE ORDERNO = "
                       "(SELECT ORDERNO FROM POHDR WHERE rowid = ? AND ORDERTYPE = ? COLLATE BINARY AND ORDERDATE <= ?)"),
        QStringLiteral("DELETE FROM POHDR WHERE rowid = ? AND ORDERTYPE = ? COLLATE BINARY AND ORDERDATE <= ?"),
    };
    return p;
}

const PurgePass &salesPass()
{
    static const PurgePass p{
        QStringLiteral("Processing Sales Orders:   "),
        QStringLiteral("IV"),
        QStringLiteral("SELECT rowid, ORDERNO, ORDERTYPE, ORDERDATE FROM QTHDR ORDER BY rowid"),
        QStringLiteral("DELETE FROM QTDET WHERE ORDERNO = "
                       "(SELECT ORDERNO FROM QTHDR WHERE rowid = ? AND ORDERTYPE = ? COLLATE BINARY AND ORDERDATE <= ?)"),
        QStringLiteral("DELETE FROM QTHDR WHERE rowid = ? AND ORDERTYPE = ? COLLATE BINARY AND ORDERDATE <= ?"),
    };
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

} // namespace

PurgeDialog::PurgeDialog(QWidget *parent)
    : qm::BatchWindow(parent)
{
    setObjectName(QStringLiteral("PurgeDialog"));
    setWindowTitle(QStringLiteral("Purge Purchase Orders and Sales Orders"));
    // The design's size is the inside of the window; placeTwips takes the
    // outer size, title bar and borders included.
    qm::placeTwips(this, 2430, 960, 7080 + 120, 4860 + 400);

    Label1 = new QLabel(QStringLiteral("Purge Purchase Orders and Sales Orders"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont titleFont(QStringLiteral("Sans Serif"));
    titleFont.setStyleHint(QFont::SansSerif);
    titleFont.setPointSize(12);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    qm::placeTwips(Label1, 945, 495, 5070, 375);
    qm::shrinkToFit(Label1);

    Label2 = new QLabel(QStringLiteral("Warning: This will delete records from Purchase Order and Sales Order files. "
                                       "Backup Orders.mdb file prior to purging records. You should also print a "
                                       "current Inventory Analysis report to enter Beginning Inventory."),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    qm::placeTwips(Label2, 1005, 870, 5145, 705);
    qm::shrinkToFit(Label2);

    Label3 = new QLabel(QStringLiteral("&Cut-Off Date:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    qm::placeTwips(Label3, 1890, 1770, 1065, 270);
    qm::shrinkToFit(Label3);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    qm::placeTwips(Text1, 3195, 1725, 1725, 315);
    Label3->setBuddy(Text1);

    Label4 = new QLabel(QStringLiteral("Ex: 1995,12,31  YYYY,MM,DD"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    qm::placeTwips(Label4, 2040, 2325, 2895, 255);
    qm::shrinkToFit(Label4);

    CmdPost = new QPushButton(QStringLiteral("&Purge Files"), this);
    CmdPost->setObjectName(QStringLiteral("CmdPost"));
    qm::placeTwips(CmdPost, 2040, 2745, 2835, 420);

    CmdExit = new QPushButton(QStringLiteral("&Exit"), this);
    CmdExit->setObjectName(QStringLiteral("CmdExit"));
    qm::placeTwips(CmdExit, 2025, 3330, 2835, 420);

    setTabOrder(Text1, CmdPost);
    setTabOrder(CmdPost, CmdExit);
    Text1->setFocus();

    connect(CmdPost, &QPushButton::clicked, this, &PurgeDialog::CmdPost_Click);
    connect(CmdExit, &QPushButton::clicked, this, &PurgeDialog::CmdExit_Click);

    Form_Load();
}

PurgeDialog::~PurgeDialog() = default;

void PurgeDialog::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void PurgeDialog::Form_Activate() { Text1->setFocus(); }

// The cut-off is compared with each header's date text character by
// character, which selects by date only for text in the form YYYY,MM,DD; any
// other text (1995-12-31, 12/31/1995, a day that does not exist) is refused
// before anything is deleted. An empty cut-off is let through: it selects
// nothing.
bool PurgeDialog::CheckCutOff()
{
    const QString text = Text1->text();
    if (text.isEmpty())
        return true;
    static const QRegularExpression form(QStringLiteral("^[0-9]{4},[0-9]{2},[0-9]{2}$"));
    QString message;
    if (!form.match(text).hasMatch())
        message = QStringLiteral("The cut-off date must be typed as YYYY,MM,DD, for example 1995,12,31. "
                                 "Nothing has been purged.");
    else if (!QDate::fromString(text, QStringLiteral("yyyy,MM,dd")).isValid())
        message = QStringLiteral("%1 is not a date. Type the cut-off date as YYYY,MM,DD, for example 1995,12,31. "
                                 "Nothing has been purged.")
                      .arg(text);
    if (message.isEmpty())
        return true;
    qm::msgBox(this, message);
    Text1->setFocus();
    Text1->selectAll();
    return false;
}

void PurgeDialog::CmdPost_Click()
{
    if (!CheckCutOff())
        return;
    const QString cutOff = Text1->text();
    qm::cursor::busy();
    CmdPost->setEnabled(false);
    CmdExit->setEnabled(false);
    try {
        openSources();
        PurgeOrders(purchasePass(), cutOff);
        PurgeOrders(salesPass(), cutOff);
        showLine(QStringLiteral("Files have been Purged."));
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
    Text1->setFocus();
}

void PurgeDialog::CmdExit_Click() { close(); }

// One pass over a header table: every header is counted; a header of the
// purged type dated on or before the cut-off is deleted with its lines.
//
// Each order is deleted inside a savepoint of its own, so its lines and its
// header go together or not at all: a run that stops part-way, however it
// stops, never leaves an order with only some of its lines. The orders are
// committed in groups, each time before the progress line is repainted
// (a commit per order would cost several times the deleting itself); what the
// progress line has shown is purged for good. An engine error stops the run
// with the failing order whole and every order before it purged; a run killed
// outright may leave the orders of its last group unpurged, whole, for the next
// run to take.
void PurgeDialog::PurgeOrders(const PurgePass &pass, const QString &cutOff)
{
    std::vector<Header> headers;
    {
        QSqlQuery q = m_db->exec(pass.headersSql, {}, "read order headers");
        while (q.next())
            headers.push_back({q.value(0).toLongLong(), q.value(2).toString(), dateText(q.value(3))});
    }
    const qint64 m = qint64(headers.size());
    if (m == 0)
        return;
    const QString of = QStringLiteral("  Of  ") + QString::number(m);
    // The cut-off in the file's own date form, for the check made as each
    // order is deleted (the same selection as the date texts').
    const QString isoCutOff = QString(cutOff).replace(QLatin1Char(','), QLatin1Char('-'));

    QSqlQuery deleteLines = m_db->prepare(pass.linesSql, "purge order lines");
    QSqlQuery deleteHeader = m_db->prepare(pass.headerSql, "purge order header");
    QSqlQuery orderBegins = m_db->prepare(QStringLiteral("SAVEPOINT purge_order"), "purge order");
    QSqlQuery orderDone = m_db->prepare(QStringLiteral("RELEASE purge_order"), "purge order");
    QSqlQuery orderUndone = m_db->prepare(QStringLiteral("ROLLBACK TO purge_order"), "purge order");

    std::optional<qm::Database::Transaction> group;
    auto commitGroup = [&] {
        if (group) {
            group->commit();
            group.reset();
        }
    };
    // Another program may have changed the order since the headers were
    // read: both statements take it only if it still qualifies now.
    auto purgeOrder = [&](const Header &h) {
        for (QSqlQuery *q : {&deleteLines, &deleteHeader}) {
            q->bindValue(0, h.rowid);
            q->bindValue(1, pass.postedType);
            q->bindValue(2, isoCutOff);
        }
        m_db->exec(deleteLines, "purge order lines");
        m_db->exec(deleteHeader, "purge order header");
    };

    qint64 n = 0;
    for (const Header &h : headers) {
        ++n;
        if (n == 1 || progressDue()) {
            commitGroup();
            showLine(pass.label + QString::number(n) + of);
        }
        if (h.type != pass.postedType || h.dateText.isEmpty() || cutOff.isEmpty()
            || QString::compare(h.dateText, cutOff, Qt::CaseSensitive) > 0)
            continue;
        if (!group)
            group.emplace(*m_db);
        try {
            m_db->exec(orderBegins, "purge order");
            purgeOrder(h);
            m_db->exec(orderDone, "purge order");
        } catch (const qm::DbError &) {
            // The failing order is put back whole; the orders before it stay purged.
            orderUndone.exec();
            orderDone.exec();
            commitGroup();
            throw;
        }
    }
    commitGroup();
    showLine(pass.label + QString::number(n) + of); // the pass's final count
}

