#pragma once
// What every benchmark of the suite shares: each figure is the median of
// alternating runs of the suite and its baseline after a warm-up, printed
// with its minimum and maximum; each target is printed, and a missed one
// makes the benchmark exit non-zero; large databases are made by makedb
// once, checked, and kept in a cache folder between runs.
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qm::bench {

struct Figures {
    std::vector<double> values;
    double median() const;
    double min() const;
    double max() const;
    // "12.30 ms (min 11.90, max 13.00 of 5 runs)"
    QString text(const char *unit) const;
};

struct Pair {
    Figures project, baseline;
    double ratio() const { return project.median() / baseline.median(); }
};

constexpr int Runs = 5;

// One warm-up of each, then rounds of project, baseline, project, ...; each
// function measures one run and returns its figure.
Pair alternate(const std::function<double()> &project, const std::function<double()> &baseline, int runs = Runs);
// Runs of one side alone, after a warm-up.
Figures repeat(const std::function<double()> &run, int runs = Runs);

class Report {
public:
    explicit Report(const char *title);
    void line(const QString &text);
    void figure(const QString &label, const Figures &f, const char *unit);
    // Prints the figure against its limit; a miss is counted.
    bool target(const QString &label, double value, double limit);
    // A run or data failure: printed, and counted as a miss.
    void failure(const QString &why);
    bool failed() const { return m_misses > 0; }
    // Prints the outcome; the exit status of the benchmark.
    int finish();

private:
    QString m_title;
    int m_targets = 0;
    int m_misses = 0;
};

// The sizes given to makedb.
struct DataSize {
    int items = 1000;
    int parties = 500;
    int orders = 0;
    int sales = 0;
    int lines = 3;
    QString text() const;
};

// The folder large databases are kept in: $QM_BENCH_DATA, else
// ~/.cache/quillmark-bench.
QString cacheFolder();
// A database of the given size: taken from the cache when one made by the
// same schema is there, else made by makedb (its exit status checked). Its
// row counts are checked against the sizes and what it is gets printed.
// Empty, with the failure reported, when it cannot be had.
QString database(const DataSize &size, Report &report);
// A copy of a database as orders.mdb in dir, for runs that change it.
bool copyDatabase(const QString &from, const QString &dir, Report &report);
// Row counts of the order tables, "POHDR 10, PODET 30, QTHDR 10, QTDET 30".
QString orderCounts(const QString &path);

double ms(const QElapsedTimer &t);
double peakMemoryMb(); // of this process so far

// This benchmark run again as a process of its own with the given
// arguments (for figures such as peak memory that need a fresh process).
// Its output is "key=value" words on its last line; empty on failure.
QHash<QString, double> runChild(const QStringList &args, Report &report);
// In such a child: prints the figures for the parent.
void childResult(const QHash<QString, double> &figures);

} // namespace qm::bench
