// Report engine benchmark on the file of 100,000 purchase orders: the
// purchase order summary to a comma separated file against a bare SQLite
// export of the same rows, run in turn (target: within 3 times); the same
// summary laid out for the report window; 1,000 purchase orders as one PDF.
// Every figure is the median of alternating or repeated runs.
#include "benchkit.h"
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

QString templatePath(const char *name) { return QStringLiteral(QM_SOURCE_DIR "/reports/templates/") + QString::fromLatin1(name); }

// The baseline: the same statement on the engine's own API, each row written
// as comma separated text with the least work that still quotes correctly.
qint64 bareExport(const QString &dbPath, const QString &sql, const QVariantList &values, const QString &out, long *rows)
{
    // The clock covers opening, preparing, writing and closing, so the result is the whole export
    // in full milliseconds.
    QElapsedTimer t;
    t.start();
    sqlite3 *h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_stmt *st = nullptr;
    const QByteArray q = sql.toUtf8();
    sqlite3_prepare_v2(h, q.constData(), int(q.size()), &st, nullptr);
    // Parameters are numbered from 1 and all bound as text. SQLITE_TRANSIENT makes SQLite take its
    // own copy, which it needs because v is gone after each turn of the loop.
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray v = values[i].toString().toUtf8();
        sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    // Binary mode keeps the line ends exactly as written below, without translation on Windows.
    FILE *f = std::fopen(QFile::encodeName(out).constData(), "wb");
    std::string line;
    *rows = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        line.clear();
        for (int c = 0; c < n; ++c) {
            if (c)
                line += ',';
            // A NULL column gives a null pointer and becomes an empty field. Its comma has already
            // been added, so the later columns keep their places.
            const char *txt = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            if (!txt)
                continue;
            const std::string s(txt);
            // Only a field holding a comma, a quote or a line break is quoted, with quotes inside
            // it doubled: 5" pipe, steel becomes "5"" pipe, steel".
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
    // Closing flushes what is still buffered, and it happens before the clock is read, so those
    // writes are counted.
    std::fclose(f);
    sqlite3_finalize(st);
    sqlite3_close(h);
    return t.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set
    // before. The offscreen platform lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Number and date formatting that goes through the default locale then does not depend on the
    // machine's settings.
    QLocale::setDefault(QLocale::c());
    bench::Report report("report engine");
    const QString db = bench::database({1000, 500, 100000, 100000, 3}, report);
    if (db.isEmpty())
        return report.finish();
    QTemporaryDir dir;
    try {
        // The summary as the print program asks for it: a date range around all orders.
        const QString formula = QStringLiteral("{pohdr.orderdate}>=date(2000,01,01) and {pohdr.orderdate}<=date(2099,12,31)");
        // Loaded once and shared by the probe and the window layouts below. The timed export names
        // the template by its path instead.
        const ReportTemplate tpl = ReportTemplate::load(templatePath("buyrollup.rpt"));
        QString sql;
        QVariantList values;
        {
            // The probe runner is only asked for its statement and bound values, so that the
            // baseline executes the same query as the engine. The block ends its use of the
            // database before any timing starts.
            auto d = Database::open(db);
            const SelectionFormula sel = SelectionFormula::parse(formula, *tpl.table);
            ReportRunner probe(tpl, *d, sel);
            sql = probe.mainSql();
            values = probe.mainValues();
        }
        int run = 0;
        long bareRows = 0;
        QString lastFile;
        // The first function measures the engine and the second the bare export. Each returns its
        // own time in milliseconds, so the setup and the file removal inside them stay out of the
        // figures, apart from what bareExport times itself.
        const bench::Pair summary = bench::alternate(
            [&] {
                ReportControl control;
                control.Destination = ToFile;
                control.PrintFileType = qm::report::FileType::CommaSeparated;
                // The counter gives each run a new file name, so no run writes over an earlier
                // output.
                lastFile = dir.filePath(QStringLiteral("buyrollup%1.csv").arg(++run));
                control.PrintFileName = lastFile;
                control.SelectionFormula = formula;
                control.DataFiles = QStringList{db};
                control.ReportFileName = templatePath("buyrollup.rpt");
                QElapsedTimer t;
                t.start();
                // A failed export is reported, but its time is still returned to the measuring
                // loop.
                if (!control.setAction(1))
                    report.failure(control.LastErrorString);
                const double elapsed = bench::ms(t);
                QFile::remove(lastFile);
                return elapsed;
            },
            [&] {
                const QString out = dir.filePath(QStringLiteral("bare.csv"));
                const double elapsed = double(bareExport(db, sql, values, out, &bareRows));
                QFile::remove(out);
                return elapsed;
            });
        report.line(QStringLiteral("purchase order summary of %1 orders to comma separated:").arg(bareRows));
        report.figure(QStringLiteral("report engine"), summary.project, "ms");
        report.figure(QStringLiteral("bare SQLite export"), summary.baseline, "ms");
        report.target(QStringLiteral("report engine / bare export"), summary.ratio(), 3);
        // The date range is meant to take in all 100,000 orders made above. With fewer rows, both
        // sides would have been timed on a smaller load than the target is stated for.
        if (bareRows < 100000)
            report.failure(QStringLiteral("the summary selected %1 orders").arg(bareRows));

        // The same summary laid out for the report window: the pages hold
        // the lines' texts only; the window paints one page at a time.
        int pageCount = 0;
        // Overwritten in each run, so the painting time printed below is that of the last run and
        // not a median.
        double paintMs = 0;
        const bench::Figures window = bench::repeat([&] {
            QElapsedTimer t;
            t.start();
            // Opening the database and parsing the selection fall inside the measured time here,
            // unlike in the purchase order runs further down.
            auto d = Database::open(db);
            const SelectionFormula sel = SelectionFormula::parse(formula, *tpl.table);
            LaidOutReport pages;
            ReportRunner runner(tpl, *d, sel);
            runner.run(pages);
            const double elapsed = bench::ms(t);
            t.restart();
            // Paints the last page, whose index is one less than the count. The clock was
            // restarted, so painting is not part of the layout time.
            renderPage(pages, pages.pageCount() - 1, 96);
            paintMs = bench::ms(t);
            pageCount = pages.pageCount();
            return elapsed;
        });
        report.figure(QStringLiteral("laid out for the window, %1 pages").arg(pageCount), window, "ms");
        report.line(QStringLiteral("a page painted in %1 ms").arg(paintMs, 0, 'f', 1));

        // 1,000 purchase orders as one PDF, one order per page.
        const QString range = QStringLiteral("{pohdr.orderdate}>=date(2020,01,01) and {pohdr.orderdate}<=date(2020,01,25)");
        const ReportTemplate po = ReportTemplate::load(templatePath("porder.rpt"));
        // Opened once outside the runs, along with the parsed selection, so the layout figure
        // holds only the runner's reading and laying out.
        auto d = Database::open(db);
        const SelectionFormula sel = SelectionFormula::parse(range, *po.table);
        int documents = 0;
        pageCount = 0;
        // Each run yields two times but can return only one. The layout time is returned, and the
        // PDF time is collected here on the side.
        bench::Figures pdfMs;
        const bench::Figures layout = bench::repeat([&] {
            QElapsedTimer t;
            t.start();
            LaidOutReport pages;
            ReportRunner runner(po, *d, sel);
            runner.run(pages);
            const double elapsed = bench::ms(t);
            t.restart();
            const QString pdf = dir.filePath(QStringLiteral("porder.pdf"));
            writePdf(pages, pdf);
            pdfMs.values.push_back(bench::ms(t));
            QFile::remove(pdf);
            documents = pages.documentCount();
            pageCount = pages.pageCount();
            return elapsed;
        });
        // The function stores a PDF time on every call, so the first one has to be taken out by
        // hand. This needs at least one call to have been made, since erasing from an empty list
        // is undefined.
        pdfMs.values.erase(pdfMs.values.begin()); // the warm-up's
        report.line(QStringLiteral("purchase orders %1: %2 documents, %3 pages").arg(range).arg(documents).arg(pageCount));
        report.figure(QStringLiteral("read and lay out"), layout, "ms");
        report.figure(QStringLiteral("PDF"), pdfMs, "ms");
        // Pages times 1000 over milliseconds gives pages per second: 1,000 pages in 500 ms are
        // 2,000 pages/s.
        report.line(QStringLiteral("%1 pages/s").arg(pageCount * 1000.0 / pdfMs.median(), 0, 'f', 0));
        if (documents != 1000)
            report.failure(QStringLiteral("%1 purchase orders in the range, not 1,000").arg(documents));
    } catch (const ReportError &e) {
        // An exception skips the measurements still to come, but the memory line and the report's
        // finish are reached all the same.
        report.failure(e.text());
    } catch (const DbError &e) {
        report.failure(e.description());
    }
    report.line(QStringLiteral("peak memory %1 MB").arg(bench::peakMemoryMb(), 0, 'f', 0));
    return report.finish();
}
