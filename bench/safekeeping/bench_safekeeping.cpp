// Benchmark of moving data in and keeping it safe, each against a baseline
// measured in the same run:
//  - importing 100,000 items from a CSV file (reading, checking, storing in
//    one transaction) should take at most 3x a bare SQLite insert of the
//    same rows in one transaction;
//  - a checked backup of a 1,000,000-order file should take at most 2x
//    SQLite's VACUUM INTO of the same file.
#include "backup.h"
#include "csvtransfer.h"
#include "database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Sets both the number of rows generated and the count that suiteImport expects to be stored, so
// the two cannot drift apart.
constexpr int Items = 100000;
constexpr int Orders = 1000000;

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// One row of test data, used for both sides of the import comparison. bareInsert binds these byte
// arrays without copying, so the items must outlive its loop.
struct Item {
    QByteArray code, desc1, desc2, unit, category, vendor;
    double cost, price;
};

// Builds the same rows on each run from the index alone. Codes are unique through the zero-padded
// number: 42 gives I0000042. Costs step in eighths and prices in quarters, which a double holds
// exactly: item 1234 costs 1.25 + 234 / 8 = 30.5 and sells at 2.5 + 234 / 4 = 61. The comma in the
// first description makes the import deal with a quoted field.
std::vector<Item> makeItems()
{
    std::vector<Item> v;
    v.reserve(Items);
    for (int i = 0; i < Items; ++i)
        v.push_back({QByteArray("I") + QByteArray::number(i).rightJustified(7, '0'),
                     "Item number " + QByteArray::number(i) + ", standard", "Second line " + QByteArray::number(i % 977), "EA",
                     "Cat" + QByteArray::number(i % 50), "V" + QByteArray::number(i % 400), 1.25 + (i % 1000) / 8.0,
                     2.5 + (i % 1000) / 4.0});
    return v;
}

// Only the first description is quoted, because it is the only generated field with a comma, and
// none contains a quote that would need doubling. A change to makeItems must keep to this.
// Seventeen significant digits are enough to bring any double back unchanged.
QByteArray csvOf(const std::vector<Item> &items)
{
    QByteArray out = "ITEMCODE,ITEMDESC1,ITEMDESC2,UNITTYPE,UNITCOST,SELLPRICE,CATAGORY,VENDORCODE\r\n";
    for (const Item &it : items)
        out += it.code + ",\"" + it.desc1 + "\"," + it.desc2 + ',' + it.unit + ',' + QByteArray::number(it.cost, 'g', 17) + ','
               + QByteArray::number(it.price, 'g', 17) + ',' + it.category + ',' + it.vendor + "\r\n";
    return out;
}

// Prints a failing statement with SQLite's message and frees that message; the caller decides
// whether to go on.
bool run(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, err);
        sqlite3_free(err);
        return false;
    }
    return true;
}

// The baseline: the same rows through one prepared statement of the engine's
// own API, in one transaction, into a fresh database of the suite.
double bareInsert(const QString &path, const std::vector<Item> &items)
{
    qm::Database::create(path);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // Set before the clock starts. In WAL mode with synchronous NORMAL, SQLite does not sync the
    // log at each commit.
    run(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
    QElapsedTimer t;
    t.start();
    // One transaction for all rows; without it each insert would commit on its own, and the
    // baseline would mostly measure commits.
    run(db, "BEGIN");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO INVENT (ITEMCODE, ITEMDESC1, ITEMDESC2, UNITTYPE, UNITCOST, SELLPRICE, CATAGORY, VENDORCODE) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    for (const Item &it : items) {
        // SQLITE_STATIC leaves SQLite reading the caller's memory. That holds here because the
        // items are const and stay in place until the statement is finalized.
        sqlite3_bind_text(st, 1, it.code.constData(), int(it.code.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, it.desc1.constData(), int(it.desc1.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 3, it.desc2.constData(), int(it.desc2.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 4, it.unit.constData(), int(it.unit.size()), SQLITE_STATIC);
        sqlite3_bind_double(st, 5, it.cost);
        sqlite3_bind_double(st, 6, it.price);
        sqlite3_bind_text(st, 7, it.category.constData(), int(it.category.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 8, it.vendor.constData(), int(it.vendor.size()), SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE)
            std::fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(db));
        // The statement must be reset before the next row can be bound. The old bindings survive a
        // reset, but all eight are overwritten each time.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    run(db, "COMMIT");
    // Read after COMMIT, so that the cost of making the rows permanent is included.
    const double elapsed = ms(t);
    sqlite3_close(db);
    return elapsed;
}

// Creating and opening the database is left out of the time, as in bareInsert, while constructing
// the importer from the CSV text is counted. A wrong row count is printed, but the time is still
// returned.
double suiteImport(const QString &path, const QByteArray &csv)
{
    qm::Database::create(path);
    auto db = qm::Database::open(path);
    QElapsedTimer t;
    t.start();
    qm::CsvImport imp(db, *qm::transferTable(QStringLiteral("INVENT")), csv);
    const qm::CsvImport::Result r = imp.run();
    const double elapsed = ms(t);
    if (r.added != Items)
        std::fprintf(stderr, "import stored %d of %d items\n", r.added, Items);
    return elapsed;
}

double vacuumInto(const QString &src, const QString &dst)
{
    // VACUUM INTO refuses a target file that already has content, so the copy of the round before
    // is removed first, outside the measured time.
    QFile::remove(dst);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(src).constData(), &db);
    sqlite3_stmt *st = nullptr;
    QElapsedTimer t;
    t.start();
    sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &st, nullptr);
    const QByteArray d = QFile::encodeName(dst);
    // Bound without a copy, so d has to live until the statement is finalized.
    sqlite3_bind_text(st, 1, d.constData(), int(d.size()), SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE)
        std::fprintf(stderr, "VACUUM INTO failed: %s\n", sqlite3_errmsg(db));
    sqlite3_finalize(st);
    const double elapsed = ms(t);
    sqlite3_close(db);
    return elapsed;
}

double suiteBackup(const QString &src, const QString &dst)
{
    QFile::remove(dst);
    QElapsedTimer t;
    t.start();
    qm::backupDatabase(src, dst);
    return ms(t);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const auto file = [&](const char *name) { return QDir(dir.path()).filePath(QString::fromLatin1(name)); };

    const std::vector<Item> items = makeItems();
    const QByteArray csv = csvOf(items);
    // Starts far above any real time, so the first round always replaces it. The smallest time is
    // kept because disturbances from other work on the machine only add to a run.
    double bare = 1e300, ours = 1e300;
    for (int round = 0; round < 3; ++round) {
        bare = std::min(bare, bareInsert(file("bare.mdb"), items));
        ours = std::min(ours, suiteImport(file("import.mdb"), csv));
        // The -wal and -shm files belong to the database beside them, so they are removed with it
        // and the next round creates its file from nothing.
        for (const char *f : {"bare.mdb", "import.mdb"})
            for (const char *s : {"", "-wal", "-shm"})
                QFile::remove(file(f) + QLatin1String(s));
    }
    std::printf("import of %d items: bare insert %.0f ms, CSV import %.0f ms, ratio %.2f (target <= 3)\n", Items, bare, ours,
                ours / bare);

    QProcess p;
    p.start(QStringLiteral(QM_BIN_DIR "/makedb"), {QStringLiteral("--orders"), QString::number(Orders), QStringLiteral("--lines"),
                                                   QStringLiteral("0"), file("big.mdb")});
    // Waits up to 600,000 ms, ten minutes, for the file to be built. By then the import result is
    // already printed, so a failure here loses only the backup comparison.
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "makedb failed: %s\n", p.readAllStandardError().constData());
        return 1;
    }
    double vacuum = 1e300, backup = 1e300;
    // Both copies read the same source in turn, and each function removes its own old target.
    for (int round = 0; round < 2; ++round) {
        vacuum = std::min(vacuum, vacuumInto(file("big.mdb"), file("vacuum.mdb")));
        backup = std::min(backup, suiteBackup(file("big.mdb"), file("backup.mdb")));
    }
    // The size is in millions of bytes. The ratio compares the best time of each side; the target
    // is printed for the reader and does not affect the exit code.
    std::printf("copy of a %d-order file (%.0f MB): VACUUM INTO %.0f ms, checked backup %.0f ms, ratio %.2f (target <= 2)\n",
                Orders, QFileInfo(file("big.mdb")).size() / 1e6, vacuum, backup, backup / vacuum);
    return 0;
}
