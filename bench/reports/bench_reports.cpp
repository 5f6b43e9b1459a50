// Report engine benchmark. Prints its figures; the summary export is measured
// against a bare SQLite export of the same rows in the same run.
#include "database.h"
#include "formula.h"
#include "pagelayout.h"
#include "reportcontrol.h"
#include "reporterror.h"
#include "reportrunner.h"
#include "reporttemplate.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <string>

using namespace qm;
using namespace qm::report;

namespace {

const int kOrders = 100000;

QString templatePath(const char *name) { return QStringLiteral(QM_SOURCE_DIR "/reports/templates/") + QString::fromLatin1(name); }

long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The baseline: the same statement on the engine's own API, each row written
// as comma separated text with the least work that still quotes correctly.
qint64 bareExport(const QString &dbPath, const QString &sql, const QVariantList &values, const QString &out, long *rows)
{
    QElapsedTimer t;
    t.start();
    sqlite3 *h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_stmt *st = nullptr;
    const QByteArray q = sql.toUtf8();
    sqlite3_prepare_v2(h, q.constData(), int(q.size()), &st, nullptr);
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray v = values[i].toString().toUtf8();
        sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    FILE *f = std::fopen(QFile::encodeName(out).constData(), "wb");
    std::string line;
    *rows = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        line.clear();
        for (int c = 0; c < n; ++c) {
            if (c)
                line += ',';
            const char *txt = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            if (!txt)
                continue;
            const std::string s(txt);
            if (s.find_first_of(",\"\r\n") != std::string::npos) {
                line += '"';
                for (char ch : s) {
                    if (ch == '"')
                        line += '"';
                    line += ch;
                }
                line += '"';
            } else {
                line += s;
            }
        }
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), f);
        ++*rows;
    }
    std::fclose(f);
    sqlite3_finalize(st);
    sqlite3_close(h);
    return t.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("orders.mdb"));

    std::printf("report engine: making %d purchase orders of 3 lines ...\n", kOrders);
    std::fflush(stdout);
    QElapsedTimer t;
    t.start();
    const int rc = QProcess::execute(QStringLiteral(QM_BIN_DIR "/makedb"),
                                     {QStringLiteral("--items"), QStringLiteral("500"), QStringLiteral("--parties"), QStringLiteral("300"),
                                      QStringLiteral("--orders"), QString::number(kOrders), QStringLiteral("--lines"), QStringLiteral("3"), db});
    if (rc != 0) {
        std::fprintf(stderr, "makedb failed\n");
        return 1;
    }
    std::printf("  data made in %.1f s\n", t.elapsed() / 1000.0);

    try {
        // The summary as the print program asks for it: a date range around all orders.
        const QString formula = QStringLiteral("{pohdr.orderdate}>=date(2000,01,01) and {pohdr.orderdate}<=date(2099,12,31)");
        const ReportTemplate tpl = ReportTemplate::load(templatePath("buyrollup.rpt"));
        QString sql;
        QVariantList values;
        {
            auto d = Database::open(db);
            const SelectionFormula sel = SelectionFormula::parse(formula, *tpl.table);
            ReportRunner probe(tpl, *d, sel);
            sql = probe.mainSql();
            values = probe.mainValues();
        }
        // Warm the file cache for both sides alike.
        long rows = 0;
        bareExport(db, sql, values, dir.filePath(QStringLiteral("warm.csv")), &rows);

        long bareRows = 0;
        const qint64 bare = bareExport(db, sql, values, dir.filePath(QStringLiteral("bare.csv")), &bareRows);

        ReportControl control;
        control.Destination = ToFile;
        control.PrintFileType = QStringLiteral("4");
        control.PrintFileName = dir.filePath(QStringLiteral("buyrollup.csv"));
        control.SelectionFormula = formula;
        control.DataFiles = QStringList{db};
        control.ReportFileName = templatePath("buyrollup.rpt");
        t.restart();
        if (!control.setAction(1)) {
            std::fprintf(stderr, "%s\n", qPrintable(control.LastErrorString));
            return 1;
        }
        const qint64 engine = t.elapsed();
        const double ratio = bare > 0 ? double(engine) / double(bare) : 0;
        std::printf("purchase order summary, %ld orders to comma separated:\n", bareRows);
        std::printf("  bare SQLite export  %7lld ms\n", static_cast<long long>(bare));
        std::printf("  report engine       %7lld ms  (%.2f x the bare export; target within 3 x: %s)\n",
                    static_cast<long long>(engine), ratio, ratio <= 3.0 ? "met" : "NOT MET");
        std::printf("  file %.1f MB; peak memory of the process so far %ld MB\n",
                    QFileInfo(control.PrintFileName).size() / 1e6, peakRssKb() / 1024);
        std::fflush(stdout);

        // The same summary laid out for the report window: the pages hold
        // the lines' texts only; the window paints one page at a time.
        {
            t.restart();
            auto d = Database::open(db);
            const SelectionFormula sel = SelectionFormula::parse(formula, *tpl.table);
            LaidOutReport pages;
            ReportRunner runner(tpl, *d, sel);
            runner.run(pages);
            const qint64 ms = t.elapsed();
            t.restart();
            const QImage last = renderPage(pages, pages.pageCount() - 1, 96);
            std::printf("  laid out for the window: %d pages in %lld ms (a page painted in %lld ms); peak memory %ld MB\n",
                        pages.pageCount(), static_cast<long long>(ms), static_cast<long long>(t.elapsed()), peakRssKb() / 1024);
            std::fflush(stdout);
        }

        // 1,000 purchase orders as one PDF, one order per page.
        const QString range = QStringLiteral("{pohdr.orderdate}>=date(2020,01,01) and {pohdr.orderdate}<=date(2020,01,25)");
        const ReportTemplate po = ReportTemplate::load(templatePath("porder.rpt"));
        auto d = Database::open(db);
        const SelectionFormula sel = SelectionFormula::parse(range, *po.table);
        t.restart();
        LaidOutReport pages;
        ReportRunner runner(po, *d, sel);
        runner.run(pages);
        const qint64 layout = t.elapsed();
        t.restart();
        const QString pdf = dir.filePath(QStringLiteral("porder.pdf"));
        writePdf(pages, pdf);
        const qint64 paint = t.elapsed();
        std::printf("purchase orders %s: %d documents, %d pages\n", qPrintable(range), pages.documentCount(), pages.pageCount());
        std::printf("  read and lay out    %7lld ms\n", static_cast<long long>(layout));
        std::printf("  PDF                 %7lld ms  (%.0f pages/s, %.1f MB)\n", static_cast<long long>(paint),
                    paint > 0 ? pages.pageCount() * 1000.0 / paint : 0.0, QFileInfo(pdf).size() / 1e6);
    } catch (const ReportError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
