// The purchase order list on large files: the first screen on 1,000,000
// headers against 10, a header click that sorts all 1,000,000 headers
// against the bare query of the same first screen in the same order, how
// that click grows from 100,000 to 1,000,000 headers, a search, and the
// peak memory. Every figure is the median of alternating runs. Then the
// first screens and the search on a server database holding the same rows (a
// PostgreSQL server the benchmark starts for itself, as the tests do).
#include "application.h"
#include "benchkit.h"
#include "database.h"
#include "frmsearch.h"
#include "messagebox.h"
#include "orderlistform.h"
#include "pgserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

using namespace qm::bench;

namespace {

constexpr int VendorNameColumn = 4;

// A list window open on the file in dir, painted once.
struct OpenList {
    QString old = QDir::currentPath();
    std::unique_ptr<qm::orders::OrderProgram> program;
    std::unique_ptr<qm::orders::OrderListForm> list;
    explicit OpenList(const QString &dir)
    {
        QDir::setCurrent(dir);
        program = std::make_unique<qm::orders::OrderProgram>(qm::orders::purchaseSide());
        list = std::make_unique<qm::orders::OrderListForm>(*program);
        list->show();
        list->grab();
    }
    ~OpenList()
    {
        list.reset();
        program.reset();
        QDir::setCurrent(old);
    }
};

double openListMs(const QString &dir)
{
    QElapsedTimer t;
    t.start();
    OpenList open(dir);
    return ms(t);
}

// The click on a header through to the painted first screen.
double headClickMs(qm::orders::OrderListForm &list, int column)
{
    QElapsedTimer t;
    t.start();
    list.DBGrid1_HeadClick(column);
    list.grab();
    return ms(t);
}

// The click on a header through to the first screen's texts as the grid
// shows them, not yet painted.
double headClickDataMs(qm::orders::OrderListForm &list, int column, int rows)
{
    QElapsedTimer t;
    t.start();
    list.DBGrid1_HeadClick(column);
    auto *m = list.DBGrid1->model();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            m->data(m->index(r, c), Qt::DisplayRole);
    return ms(t);
}

// Painting the screen the list shows, unchanged.
double repaintMs(qm::orders::OrderListForm &list)
{
    QElapsedTimer t;
    t.start();
    list.grab();
    return ms(t);
}

// Rows the list shows on its first screen.
int screenRows(qm::orders::OrderListForm &list)
{
    auto *view = list.DBGrid1->view();
    return std::max(1, view->viewport()->height() / std::max(1, view->rowHeight(0)) + 1);
}

// The bare engine reading rows with every field as text, on a connection
// opened beforehand.
struct Bare {
    sqlite3 *db = nullptr;
    explicit Bare(const QString &path) { sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr); }
    ~Bare() { sqlite3_close(db); }
    double queryMs(const char *sql, int rows = -1) const
    {
        QElapsedTimer t;
        t.start();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        int n = 0;
        while ((rows < 0 || n < rows) && sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sqlite3_column_text(st, c);
            ++n;
        }
        sqlite3_finalize(st);
        return ms(t);
    }
};

// Answers the search dialog the list opens with the pattern.
void answerSearch(const QString &pattern)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pattern] {
        if (auto *d = qobject_cast<qm::FrmSearch *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            d->Criteria->setText(pattern);
            d->Filter->click();
        }
    });
    timer->start(1);
}

// A bare libpq query of a server database, every value read as text, on a
// connection opened beforehand.
struct BareServer {
    PGconn *c = nullptr;
    explicit BareServer(const QString &conninfo) : c(PQconnectdb(conninfo.toUtf8().constData())) {}
    ~BareServer() { PQfinish(c); }
    double queryMs(const char *sql) const
    {
        QElapsedTimer t;
        t.start();
        PGresult *r = PQexec(c, sql);
        for (int i = 0; i < PQntuples(r); ++i)
            for (int col = 0; col < PQnfields(r); ++col)
                PQgetvalue(r, i, col);
        PQclear(r);
        return ms(t);
    }
};

// dir/orders.conn naming a new server database with the rows of the file at
// source, copied by makedb --copy; the connection line, empty on a failure.
QString serverCopy(const QString &source, const QString &dir, Report &report)
{
    QDir().mkpath(dir);
    QFile::remove(qm::Database::pathIn(dir));
    const QString info = qmtest::PgServer::instance().createDatabase();
    QFile conn(dir + QStringLiteral("/orders.conn"));
    if (info.isEmpty() || !conn.open(QIODevice::WriteOnly)) {
        report.failure(QStringLiteral("no server database: ") + qmtest::PgServer::instance().error());
        return {};
    }
    conn.write(info.toUtf8() + "\n");
    conn.close();
    QProcess p;
    p.start(QStringLiteral(QM_BIN_DIR "/makedb"), {QStringLiteral("--copy"), source, conn.fileName()});
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        report.failure(QStringLiteral("makedb --copy: ") + QString::fromLocal8Bit(p.readAllStandardError()));
        return {};
    }
    return info;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qm::initApplication(app);
    Report report("order list");
    qm::setMessageAnswerer([&](const qm::MessageRequest &r) {
        report.failure(QStringLiteral("unexpected message: ") + r.text);
        return QMessageBox::Ok;
    });
    DataSize bigSize{1000, 500, 1000000, 1000000, 3};
    DataSize midSize{1000, 500, 100000, 100000, 3};
    DataSize smallSize{1000, 500, 10, 10, 3};
    const QString big = database(bigSize, report), mid = database(midSize, report), small = database(smallSize, report);
    if (big.isEmpty() || mid.isEmpty() || small.isEmpty())
        return report.finish();
    const QString bigDir = QFileInfo(big).absolutePath() + QStringLiteral("/list-big");
    const QString midDir = QFileInfo(big).absolutePath() + QStringLiteral("/list-mid");
    const QString smallDir = QFileInfo(big).absolutePath() + QStringLiteral("/list-small");
    // The list opens orders.mdb of its folder: links to the cached files.
    for (const auto &[file, dir] : {std::pair{big, bigDir}, std::pair{mid, midDir}, std::pair{small, smallDir}}) {
        QDir().mkpath(dir);
        QFile::remove(qm::Database::pathIn(dir));
        QFile::link(file, qm::Database::pathIn(dir));
    }

    // The list in table order: 1,000,000 headers against 10.
    const Pair open = alternate([&] { return openListMs(bigDir); }, [&] { return openListMs(smallDir); });
    report.figure(QStringLiteral("first screen, 1,000,000 headers"), open.project, "ms");
    report.figure(QStringLiteral("first screen, 10 headers"), open.baseline, "ms");
    report.target(QStringLiteral("first screen, 1,000,000 headers / 10 headers"), open.ratio(), 2);

    // A header click sorts all 1,000,000 headers by vendor name. The
    // baseline is the bare query of the same first screen in the same order,
    // with the painting of that screen, which any list needs as well.
    OpenList bigList(bigDir);
    const int rows = screenRows(*bigList.list);
    const QByteArray firstScreen = "SELECT * FROM POHDR ORDER BY VENDORNAME, rowid LIMIT " + QByteArray::number(rows);
    {
        Bare bare(big);
        const Pair sort = alternate([&] { return headClickMs(*bigList.list, VendorNameColumn); },
                                    [&] { return bare.queryMs(firstScreen.constData()) + repaintMs(*bigList.list); });
        report.figure(QStringLiteral("header click sorting by vendor name, through the painted first screen of %1 rows").arg(rows),
                      sort.project, "ms");
        report.figure(QStringLiteral("bare query of that first screen, and painting it"), sort.baseline, "ms");
        report.target(QStringLiteral("header click / bare first screen"), sort.ratio(), 2);
        const Pair data = alternate([&] { return headClickDataMs(*bigList.list, VendorNameColumn, rows); },
                                    [&] { return bare.queryMs(firstScreen.constData()); });
        report.figure(QStringLiteral("header click through the first screen's texts, unpainted"), data.project, "ms");
        report.figure(QStringLiteral("bare query of that first screen"), data.baseline, "ms");
        report.line(QStringLiteral("ratio %1 (no target: the list reads a page of 64 rows and formats each field)")
                        .arg(data.ratio(), 0, 'f', 2));
        const Figures noIndex = repeat([&] {
            return bare.queryMs(
                QByteArray("SELECT * FROM POHDR ORDER BY VENDORNAME || '', rowid LIMIT " + QByteArray::number(rows)).constData());
        });
        report.figure(QStringLiteral("for comparison, bare first screen sorting the table without an index"), noIndex, "ms");
        const Pair all = alternate(
            [&] {
                QElapsedTimer t;
                t.start();
                bigList.list->DBGrid1_HeadClick(VendorNameColumn);
                const int n = bigList.list->Data1->recordset().recordCount();
                if (n != 1000000)
                    report.failure(QStringLiteral("the sorted list holds %1 headers").arg(n));
                return ms(t);
            },
            [&] { return bare.queryMs("SELECT rowid FROM POHDR ORDER BY VENDORNAME, rowid"); });
        report.figure(QStringLiteral("every key of the sorted list read"), all.project, "ms");
        report.figure(QStringLiteral("bare query of every key in that order"), all.baseline, "ms");
        report.line(QStringLiteral("ratio %1 (no target: the list reads the rest as it is scrolled)").arg(all.ratio(), 0, 'f', 2));
    }
    {
        OpenList midList(midDir);
        const Pair growth = alternate([&] { return headClickMs(*bigList.list, VendorNameColumn); },
                                      [&] { return headClickMs(*midList.list, VendorNameColumn); });
        report.figure(QStringLiteral("header click on 1,000,000 headers"), growth.project, "ms");
        report.figure(QStringLiteral("header click on 100,000 headers"), growth.baseline, "ms");
        report.target(QStringLiteral("header click, 1,000,000 / 100,000 headers"), growth.ratio(), 1.5);
    }

    // A search: its first screen, against the bare query of those rows.
    {
        Bare bare(big);
        const QByteArray searchScreen = "SELECT * FROM POHDR WHERE VENDORNAME LIKE 'vendor 1%' LIMIT " + QByteArray::number(rows);
        const Pair search = alternate(
            [&] {
                answerSearch(QStringLiteral("vendor 1*"));
                QElapsedTimer t;
                t.start();
                bigList.list->CmdSearch_Click();
                bigList.list->grab();
                return ms(t);
            },
            [&] { return bare.queryMs(searchScreen.constData()); });
        report.figure(QStringLiteral("search vendor 1*, first screen"), search.project, "ms");
        report.figure(QStringLiteral("bare query of that first screen"), search.baseline, "ms");
        report.line(QStringLiteral("ratio %1 (the search includes its dialog)").arg(search.ratio(), 0, 'f', 2));
    }

    // The same on a server database: the first screens, and the search's
    // first screen against the bare query of those rows on the same server.
    qmtest::PgServer &server = qmtest::PgServer::instance();
    if (!server.isUp()) {
        report.failure(QStringLiteral("the server did not start: ") + server.error());
        return report.finish();
    }
    const QString srvBigDir = bigDir + QStringLiteral("-server"), srvSmallDir = smallDir + QStringLiteral("-server");
    QElapsedTimer made;
    made.start();
    const QString srvBig = serverCopy(big, srvBigDir, report), srvSmall = serverCopy(small, srvSmallDir, report);
    if (srvBig.isEmpty() || srvSmall.isEmpty())
        return report.finish();
    report.line(QStringLiteral("server database: the same rows, copied by makedb --copy in %1 s").arg(ms(made) / 1000, 0, 'f', 1));
    const Pair srvOpen = alternate([&] { return openListMs(srvBigDir); }, [&] { return openListMs(srvSmallDir); });
    report.figure(QStringLiteral("server: first screen, 1,000,000 headers"), srvOpen.project, "ms");
    report.figure(QStringLiteral("server: first screen, 10 headers"), srvOpen.baseline, "ms");
    report.target(QStringLiteral("server: first screen, 1,000,000 headers / 10 headers"), srvOpen.ratio(), 2);
    report.line(QStringLiteral("server / file, first screen on 1,000,000 headers: %1")
                    .arg(srvOpen.project.median() / open.project.median(), 0, 'f', 2));
    {
        OpenList srvList(srvBigDir);
        BareServer bare(srvBig);
        const QByteArray searchScreen =
            "SELECT * FROM pohdr WHERE qm_like('vendor 1*', vendorname) ORDER BY rowid LIMIT " + QByteArray::number(rows);
        const Pair search = alternate(
            [&] {
                answerSearch(QStringLiteral("vendor 1*"));
                QElapsedTimer t;
                t.start();
                srvList.list->CmdSearch_Click();
                srvList.list->grab();
                return ms(t);
            },
            [&] { return bare.queryMs(searchScreen.constData()); });
        report.figure(QStringLiteral("server: search vendor 1*, first screen"), search.project, "ms");
        report.figure(QStringLiteral("server: bare query of that first screen"), search.baseline, "ms");
        report.line(QStringLiteral("server: ratio %1 (the search includes its dialog)").arg(search.ratio(), 0, 'f', 2));
    }
    report.line(QStringLiteral("peak memory: %1 MB").arg(peakMemoryMb(), 0, 'f', 1));
    report.target(QStringLiteral("peak memory in MB"), peakMemoryMb(), 200);
    return report.finish();
}
