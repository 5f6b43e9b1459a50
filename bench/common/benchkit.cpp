/*
 * Takes timings in alternating runs, makes and checks the cached databases they run on, and prints
 * figures and targets whose misses decide the exit status. A Report is passed into the data and
 * process helpers, which note a failure on it and return something empty or false, so a caller
 * tests the result and ends with finish(). database() names each file after its sizes and a
 * fingerprint, makes it when that name is absent, and counts its rows on each call. runChild()
 * starts the same executable again and parses the line childResult() printed there.
 */
#include "benchkit.h"
#include "database.h"
#include "schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace qm::bench {

namespace {
// Bumped when makedb's synthetic data change, so that cached files made by an
// older makedb are made afresh.
constexpr int SyntheticDataVersion = 1;

void print(const QString &s)
{
    std::printf("%s\n", qPrintable(s));
    // Flushed line by line, so that progress shows during long runs even when the output goes to a
    // pipe.
    std::fflush(stdout);
}
} // namespace

// Sorts a copy, so values stays in run order. An even count gives the mean of the middle two: 1,
// 2, 4, 9 gives 3. No values give NaN, which target() counts as a miss.
double Figures::median() const
{
    if (values.empty())
        return std::nan("");
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Figures::min() const { return values.empty() ? std::nan("") : *std::min_element(values.begin(), values.end()); }
double Figures::max() const { return values.empty() ? std::nan("") : *std::max_element(values.begin(), values.end()); }

QString Figures::text(const char *unit) const
{
    // Fewer decimals as the value grows: 9.5 prints as 9.500, 12.34 as 12.3 and 1234.6 as 1235.
    auto num = [](double v) { return QString::number(v, 'f', v < 10 ? 3 : (v < 1000 ? 1 : 0)); };
    return QStringLiteral("%1 %2 (min %3, max %4 of %5 runs)")
        .arg(num(median()), QString::fromLatin1(unit), num(min()), num(max()))
        .arg(values.size());
}

// Each function is called runs + 1 times, which matters to callers whose lambdas carry state from
// call to call. Within a round project comes first, and bench_recordset relies on that order.
Pair alternate(const std::function<double()> &project, const std::function<double()> &baseline, int runs)
{
    project(); // warm-up: caches, fonts, the engine's pages
    baseline();
    Pair p;
    // Taking turns spreads a slow drift of the machine over both sides instead of loading it on
    // one.
    for (int i = 0; i < runs; ++i) {
        p.project.values.push_back(project());
        p.baseline.values.push_back(baseline());
    }
    return p;
}

Figures repeat(const std::function<double()> &run, int runs)
{
    // The warm-up's figure is dropped.
    run();
    Figures f;
    for (int i = 0; i < runs; ++i)
        f.values.push_back(run());
    return f;
}

Report::Report(const char *title) : m_title(QString::fromLatin1(title)) { print(QStringLiteral("== ") + m_title); }

void Report::line(const QString &text) { print(QStringLiteral("  ") + text); }

void Report::figure(const QString &label, const Figures &f, const char *unit)
{
    line(label + QStringLiteral(": ") + f.text(unit));
}

bool Report::target(const QString &label, double value, double limit)
{
    ++m_targets;
    // A value equal to the limit is met. NaN or infinity, from a side without runs or a zero
    // baseline, is a miss.
    const bool met = std::isfinite(value) && value <= limit;
    if (!met)
        ++m_misses;
    line(QStringLiteral("target %1: %2 <= %3 %4")
             .arg(label, QString::number(value, 'f', 2), QString::number(limit),
                  met ? QStringLiteral("met") : QStringLiteral("MISSED")));
    return met;
}

void Report::failure(const QString &why)
{
    // Raises the misses but not the targets, so misses can outnumber targets.
    ++m_misses;
    line(QStringLiteral("FAILED: ") + why);
}

int Report::finish()
{
    // The larger count serves as the total: three failures and one target met read "3 of 3", not
    // "3 of 1".
    print(QStringLiteral("== %1: %2")
              .arg(m_title,
                   m_misses ? QStringLiteral("%1 of %2 targets missed or failed").arg(m_misses).arg(std::max(m_misses, m_targets))
                            : QStringLiteral("all %1 targets met").arg(m_targets)));
    return m_misses ? 1 : 0;
}

// Serves both as report text and as makedb's arguments: database() splits it at the spaces, so no
// value may contain one.
QString DataSize::text() const
{
    return QStringLiteral("--items %1 --parties %2 --orders %3 --sales %4 --lines %5")
        .arg(items)
        .arg(parties)
        .arg(orders)
        .arg(sales)
        .arg(lines);
}

QString cacheFolder()
{
    const QString env = qEnvironmentVariable("QM_BENCH_DATA");
    // A variable that is set but empty counts as unset.
    return env.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache/quillmark-bench") : env;
}

namespace {

QHash<QString, qint64> tableCounts(const QString &path)
{
    QHash<QString, qint64> out;
    auto db = Database::open(path);
    for (const char *t : {"POHDR", "PODET", "QTHDR", "QTDET", "INVENT", "VENDOR", "CUSTOMER"}) {
        Statement q = db->exec(QStringLiteral("SELECT count(*) FROM ") + schema::quoteIdent(QString::fromLatin1(t)), {}, "bench");
        // -1 stands for a query that gave no row; it can't equal an expected count.
        out.insert(QString::fromLatin1(t), q.next() ? q.int64(0) : -1);
    }
    return out;
}

// Goes into the file name, so a change of the schema or of the data version makes database() look
// for a name that isn't there yet.
QString fingerprint()
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(schema::createStatements().join(QLatin1Char('\n')).toUtf8());
    h.addData(QByteArray::number(SyntheticDataVersion));
    return QString::fromLatin1(h.result().toHex().left(10));
}

} // namespace

QString database(const DataSize &s, Report &report)
{
    const QString dir = cacheFolder();
    QDir().mkpath(dir);
    const QString stem =
        QStringLiteral("orders-i%1-p%2-o%3-s%4-l%5").arg(s.items).arg(s.parties).arg(s.orders).arg(s.sales).arg(s.lines);
    const QString path = dir + QLatin1Char('/') + stem + QLatin1Char('-') + fingerprint() + QStringLiteral(".mdb");
    if (!QFileInfo::exists(path)) {
        // Files of an older schema or makedb are of no more use.
        for (const QString &old : QDir(dir).entryList({stem + QStringLiteral("-*.mdb*")}, QDir::Files))
            QFile::remove(dir + QLatin1Char('/') + old);
        // Built under a name of this process's own and renamed when complete, so an interrupted
        // makedb leaves nothing at path that a later run would take for a finished file.
        const QString part = path + QStringLiteral(".part%1").arg(::getpid());
        QElapsedTimer t;
        t.start();
        QProcess makedb;
        QStringList args = s.text().split(QLatin1Char(' '));
        args << part;
        makedb.start(QStringLiteral(QM_BIN_DIR "/makedb"), args);
        // -1 waits without a time limit, since a large database can take longer than the default
        // wait.
        if (!makedb.waitForFinished(-1) || makedb.exitStatus() != QProcess::NormalExit || makedb.exitCode() != 0) {
            report.failure(QStringLiteral("makedb %1 failed (exit %2): %3")
                               .arg(s.text())
                               .arg(makedb.exitCode())
                               .arg(QString::fromLocal8Bit(makedb.readAllStandardError()).trimmed()));
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(part + suffix);
            return {};
        }
        {
            // Everything into the file itself, so that a copy of it is whole.
            auto db = Database::open(part);
            // Moves what is still in the write-ahead log into the main file and empties the log.
            // The scope closes the connection before the side files are removed and the file is
            // renamed.
            db->prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), "bench").run();
        }
        QFile::remove(part + QStringLiteral("-wal"));
        QFile::remove(part + QStringLiteral("-shm"));
        // QFile::rename does not overwrite. If another process has put its file at path meanwhile,
        // that one is used and this part is removed below.
        if (!QFile::rename(part, path) && !QFileInfo::exists(path)) {
            report.failure(QStringLiteral("could not keep %1").arg(path));
            return {};
        }
        QFile::remove(part);
        report.line(QStringLiteral("made %1 in %2 s").arg(QFileInfo(path).fileName()).arg(t.elapsed() / 1000.0, 0, 'f', 1));
    }
    QHash<QString, qint64> counts;
    // Counted for cached files too; an engine error becomes a reported failure instead of ending
    // the benchmark.
    try {
        counts = tableCounts(path);
    } catch (const DbError &e) {
        report.failure(QStringLiteral("%1: %2").arg(path, e.description()));
        return {};
    }
    // Detail rows are headers times lines: 100,000 orders of 3 lines make 300,000 in PODET. The
    // cast comes before the multiplication, so the product can't overflow an int.
    const QHash<QString, qint64> expected{
        {QStringLiteral("POHDR"), s.orders},    {QStringLiteral("PODET"), qint64(s.orders) * s.lines},
        {QStringLiteral("QTHDR"), s.sales},     {QStringLiteral("QTDET"), qint64(s.sales) * s.lines},
        {QStringLiteral("INVENT"), s.items},    {QStringLiteral("VENDOR"), s.parties},
        {QStringLiteral("CUSTOMER"), s.parties}};
    // A file with wrong counts stays in place, so later runs fail as well until it is removed.
    if (counts != expected) {
        report.failure(QStringLiteral("%1 does not hold what makedb %2 makes; remove it to have it made again").arg(path, s.text()));
        return {};
    }
    report.line(QStringLiteral("data: makedb %1 (%2; %3 MB)")
                    .arg(s.text(), orderCounts(path))
                    .arg(QFileInfo(path).size() / 1048576.0, 0, 'f', 0));
    return path;
}

bool copyDatabase(const QString &from, const QString &dir, Report &report)
{
    QDir().mkpath(dir);
    const QString to = Database::pathIn(dir);
    // QFile::copy does not overwrite, and a log left from an earlier copy must not be paired with
    // the new file.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(to + suffix);
    if (!QFile::copy(from, to)) {
        report.failure(QStringLiteral("could not copy %1 to %2").arg(from, to));
        return false;
    }
    // The copy takes over the source's permissions; the runs need to write to it.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

QString orderCounts(const QString &path)
{
    const auto c = tableCounts(path);
    return QStringLiteral("POHDR %1, PODET %2, QTHDR %3, QTDET %4")
        .arg(c.value(QStringLiteral("POHDR")))
        .arg(c.value(QStringLiteral("PODET")))
        .arg(c.value(QStringLiteral("QTHDR")))
        .arg(c.value(QStringLiteral("QTDET")));
}

// Goes through nanoseconds to keep fractions of a millisecond, which elapsed() would drop.
double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

double peakMemoryMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return std::nan("");
    // Linux gives the peak resident size in kB: "VmHWM: 20480 kB" yields 20. The mark does not
    // fall when memory is freed, hence the separate processes.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return std::nan("");
}

QHash<QString, double> runChild(const QStringList &args, Report &report)
{
    QProcess p;
    // Only standard output is captured for parsing; the child's messages go straight to this
    // process's standard error.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    QHash<QString, double> out;
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        report.failure(QStringLiteral("run %1 failed (exit %2)").arg(args.join(QLatin1Char(' '))).arg(p.exitCode()));
        return out;
    }
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    // Just the last line counts, so a child may print other text before it. "ms=12.5 mb=80" gives
    // two entries; a word without a key and "=" is skipped.
    for (const QByteArray &word : lines.value(lines.size() - 1).split(' ')) {
        const int eq = int(word.indexOf('='));
        if (eq > 0)
            out.insert(QString::fromLatin1(word.left(eq)), word.mid(eq + 1).toDouble());
    }
    if (out.isEmpty())
        report.failure(QStringLiteral("run %1 gave no figures").arg(args.join(QLatin1Char(' '))));
    return out;
}

void childResult(const QHash<QString, double> &figures)
{
    QStringList words;
    for (auto it = figures.begin(); it != figures.end(); ++it)
        words << QStringLiteral("%1=%2").arg(it.key()).arg(it.value(), 0, 'g', 12);
    // The leading newline gives the figures a line of their own even after unfinished output. Keys
    // must hold no space or "=", or runChild() would split them wrongly.
    std::printf("\n%s\n", qPrintable(words.join(QLatin1Char(' '))));
    std::fflush(stdout);
}

} // namespace qm::bench
