// Keeping the database safe, on real files: a backup taken while another
// program writes, restores refused and restores stopped part way, the
// integrity check, and damage never taken for a deletion.
#include "backup.h"
#include "damagedfile.h"
#include "dberror.h"
#include "fixture.h"
#include "recordset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>

using namespace qm;

namespace {

// Turns a thrown DbError into a return value, so that a test can compare its number and text. A
// call that does not throw yields number 0, which makes a comparison with an expected error fail.
// Exceptions of other types pass through.
template <typename F>
DbError errorOf(F f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e;
    }
    return DbError(0, QStringLiteral("no error"));
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns from this helper, not from its caller: after a failed open the failure is
// recorded, but the test runs on.
void writeBytes(const QString &path, const QByteArray &b)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

// Hidden files are listed too, so a leftover with a leading dot would show. Sorting lets two
// listings be compared as whole lists.
QStringList filesIn(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A database of the suite at `path` whose company is named `company`, with
// `orders` purchase orders.
void makeDatabase(const QString &path, const QString &company, int orders = 0)
{
    Database::create(path);
    auto db = Database::open(path);
    Database::Transaction tx(*db);
    db->exec(QStringLiteral("INSERT INTO Company (CompanyName) VALUES (?)"), {company}, "fixture");
    // Numbers start at 100001 and keep six digits for the sizes used here, so their order as text
    // is their numeric order; 600 orders run from 100001 to 100600. The 50-character comment adds
    // bulk to each row, which spreads the table over more of the file.
    for (int i = 1; i <= orders; ++i)
        db->exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, VENDORNAME, ORDERDATE, COMMENTS) VALUES (?, ?, '2024-01-02', ?)"),
                 {QString::number(100000 + i), QStringLiteral("Vendor %1").arg(i), QString(50, QLatin1Char('c'))}, "fixture");
    tx.commit();
}

// Opens a connection of its own, so it reads what is stored in the file at that moment. Without a
// Company row the result is an empty string; a failing open throws DbError.
QString companyOf(const QString &path)
{
    auto db = Database::open(path);
    auto q = db->exec(QStringLiteral("SELECT CompanyName FROM Company"), {}, "test");
    return q.next() ? q.value(0).toString() : QString();
}

// A second program of the suite, ended when the test is done with it.
class Peer {
public:
    // start() returns before the program is running; waitFor() does the waiting, and also finds
    // out if the start failed.
    explicit Peer(const QStringList &args)
    {
        m_p.setProgram(QStringLiteral(SAFEKEEPING_DRIVER));
        m_p.setArguments(args);
        m_p.start();
    }
    // True if the next line the program prints is exactly `word`, apart from white space at its
    // ends. A program that does not start, or stays silent for ten seconds, gives false.
    bool waitFor(const QByteArray &word)
    {
        if (!m_p.waitForStarted(5000))
            return false;
        // Output may arrive in pieces, so the loop goes on until a whole line is buffered. No
        // event loop runs here; waitForReadyRead is what takes in the data.
        while (!m_p.canReadLine())
            if (!m_p.waitForReadyRead(10000))
                return false;
        return m_p.readLine().trimmed() == word;
    }
    // Ends the program and returns its exit code, or -1 if it did not exit normally. A driver that
    // raises SIGKILL on itself gives -1, and so does one killed here for taking too long.
    int finish()
    {
        // Closing its standard input is the request to stop: the driver's write and hold commands
        // run until they see the end of input.
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(20000))
            m_p.kill();
        m_p.waitForFinished(2000);
        return m_p.exitStatus() == QProcess::NormalExit ? m_p.exitCode() : -1;
    }
    QByteArray errors() { return m_p.readAllStandardError(); }
    // Gives the program no chance to close its database, so its journal stays on the disk as after
    // a crash.
    void kill()
    {
        m_p.kill();
        m_p.waitForFinished(5000);
    }
    // Covers a test that returns early on a failed check: the program is still told to stop and
    // waited for. After an earlier finish() or kill() there is no running process left to wait
    // for.
    ~Peer() { finish(); }

private:
    QProcess m_p;
};

} // namespace

// Qt Test calls a slot named with _data first and then runs the slot of the same name once per
// row. Each test makes its own temporary folders, so the tests share no files and need no order.
class TestSafekeeping : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backupWhileAnotherProgramWritesIsWholeAndConsistent();
    void failedBackupLeavesNoFile_data();
    void failedBackupLeavesNoFile();
    void restoreReplacesAndKeepsTheOldDatabase();
    void restoreIntoAFolderWithoutDatabase();
    void restoreKeepsWhatACrashedProgramLeftInItsJournal();
    void restoreIsRefused_data();
    void restoreIsRefused();
    void restoreKilledPartWayLeavesAWholeDatabase_data();
    void restoreKilledPartWayLeavesAWholeDatabase();
    void integrityCheckFindsDamage();
    void damagedPageIsNotReportedAsDeletion_data();
    void damagedPageIsNotReportedAsDeletion();
};

void TestSafekeeping::backupWhileAnotherProgramWritesIsWholeAndConsistent()
{
    QTemporaryDir dir;
    const QString orders = Database::pathIn(dir.path());
    // Large enough that the copy takes several steps while the writer commits.
    makeDatabase(orders, QStringLiteral("Live"), 40000);
    const int rowsPerBatch = 25;
    Peer writer({QStringLiteral("write"), orders, QString::number(rowsPerBatch)});
    // The word "go" comes after the first commit, so every copy made below must hold at least one
    // batch.
    QVERIFY(writer.waitFor("go"));

    for (int round = 0; round < 3; ++round) {
        const QString target = QDir(dir.path()).filePath(QStringLiteral("copy%1.mdb").arg(round));
        qint64 steps = 0;
        backupDatabase(orders, target, [&](qint64, qint64) {
            ++steps;
            QThread::msleep(5); // give the writer time to commit between the steps
            return true;
        });
        // More than two progress calls show that the copy was made in steps with pauses between
        // them. A copy made in one go would leave the writer no room to interfere and prove
        // little.
        QVERIFY(steps > 2);
        checkSuiteFile(target);
        // Each batch of the writer is all in the copy or all out.
        auto copy = Database::open(target);
        // All rows of one batch carry the same ITEMDESC1, such as "batch 7", so each group is one
        // transaction of the writer. A transaction copied in part would show as a group of fewer
        // than 25 rows.
        auto q = copy->exec(QStringLiteral("SELECT ITEMDESC1, count(*) FROM INVENT GROUP BY ITEMDESC1"), {}, "test");
        int batches = 0;
        while (q.next()) {
            ++batches;
            QCOMPARE(q.value(1).toInt(), rowsPerBatch);
        }
        QVERIFY(batches >= 1);
        QCOMPARE(companyOf(target), QStringLiteral("Live"));
    }
    // The driver returns 1 on a DbError, so 0 also shows that the backups did not make any of the
    // writer's statements fail.
    QCOMPARE(writer.finish(), 0);
    QVERIFY(!filesIn(dir.path()).join(QLatin1Char(' ')).contains(QStringLiteral("part")));
}

void TestSafekeeping::failedBackupLeavesNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("number");
    QTest::newRow("a folder that does not exist") << "no-folder" << int(ErrReadOnly);
    QTest::newRow("the database itself") << "itself" << int(ErrFileExists);
    // The -1 is not compared with anything: this case runs in a second program, where only the
    // exit code and the error output are looked at.
    QTest::newRow("the file fills the space there is") << "full" << -1;
    QTest::newRow("a damaged database") << "damaged" << int(ErrNotADatabase);
}

void TestSafekeeping::failedBackupLeavesNoFile()
{
    QFETCH(QString, kind);
    QFETCH(int, number);
    QTemporaryDir dir;
    const QString orders = Database::pathIn(dir.path());
    makeDatabase(orders, QStringLiteral("Live"), 3000);
    if (kind == QLatin1String("damaged"))
        QVERIFY(qmtest::damageFirstPageOf(orders) > 0);
    // Taken after the damage is done, so the last check compares the damaged file with itself and
    // shows that the backup did not touch it.
    const QByteArray before = bytesOf(orders);
    const QStringList filesBefore = filesIn(dir.path());
    if (kind == QLatin1String("full")) {
        const QString target = QDir(dir.path()).filePath(QStringLiteral("copy.mdb"));
        // A file size limit holds for the whole process, hence the separate program. Half the
        // database's size lets the copy begin and then fail on a write; a database of 400000 bytes
        // would give a limit of 200000.
        Peer backup({QStringLiteral("backup"), orders, target, QString::number(before.size() / 2)});
        // Exit code 1 means that the driver caught a DbError; 0 would be a finished backup and 2 a
        // command it did not understand.
        QCOMPARE(backup.finish(), 1);
        QVERIFY(!backup.errors().isEmpty());
    } else {
        const QString target = kind == QLatin1String("itself")    ? orders
                               : kind == QLatin1String("damaged") ? dir.filePath(QStringLiteral("copy.mdb"))
                                                                  : dir.filePath(QStringLiteral("none/copy.mdb"));
        QCOMPARE(errorOf([&] { backupDatabase(orders, target); }).number(), number);
    }
    QCOMPARE(filesIn(dir.path()), filesBefore);
    QCOMPARE(bytesOf(orders), before);
}

void TestSafekeeping::restoreReplacesAndKeepsTheOldDatabase()
{
    QTemporaryDir dir;
    const QString orders = Database::pathIn(dir.path());
    makeDatabase(orders, QStringLiteral("Old"), 10);
    const QByteArray old = bytesOf(orders);
    QTemporaryDir elsewhere;
    const QString backup = QDir(elsewhere.path()).filePath(QStringLiteral("orders-2026-03-01.mdb"));
    makeDatabase(backup, QStringLiteral("New"), 20);
    // A fixed time makes the name of the kept file predictable.
    const QDateTime when(QDate(2026, 3, 4), QTime(9, 30));

    const QString kept = restoreDatabase(dir.path(), backup, when);
    QCOMPARE(QFileInfo(kept).fileName(), QStringLiteral("orders-replaced-2026-03-04-0930.mdb"));
    // Equal bytes, not just equal contents: the old database is kept exactly as it was.
    QCOMPARE(bytesOf(kept), old);
    QCOMPARE(companyOf(orders), QStringLiteral("New"));
    QCOMPARE(checkDatabaseFile(orders).outcome, IntegrityResult::Whole);

    // A second restore within the same minute keeps the first one's file.
    const QString second = restoreDatabase(dir.path(), backup, when);
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("orders-replaced-2026-03-04-0930-2.mdb"));
    QCOMPARE(bytesOf(kept), old);
    // The second restore sets aside what the first one put in place, so its kept file holds "New"
    // although the backup is the same.
    QCOMPARE(companyOf(second), QStringLiteral("New"));
    // A hyphen sorts before a full stop, which puts "-0930-2.mdb" ahead of "-0930.mdb" and both
    // ahead of "orders.mdb". The exact list also rules out leftover journals and temporary files.
    QCOMPARE(filesIn(dir.path()),
             QStringList({QStringLiteral("orders-replaced-2026-03-04-0930-2.mdb"),
                          QStringLiteral("orders-replaced-2026-03-04-0930.mdb"), QStringLiteral("orders.mdb")}));
}

void TestSafekeeping::restoreIntoAFolderWithoutDatabase()
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString backup = QDir(elsewhere.path()).filePath(QStringLiteral("backup.mdb"));
    makeDatabase(backup, QStringLiteral("New"), 5);
    QCOMPARE(restoreDatabase(dir.path(), backup), QString()); // nothing to keep
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("orders.mdb")});
    QCOMPARE(companyOf(Database::pathIn(dir.path())), QStringLiteral("New"));
}

void TestSafekeeping::restoreKeepsWhatACrashedProgramLeftInItsJournal()
{
    QTemporaryDir dir;
    const QString orders = Database::pathIn(dir.path());
    makeDatabase(orders, QStringLiteral("Old"), 5);
    {
        Peer writer({QStringLiteral("write"), orders, QStringLiteral("25")});
        QVERIFY(writer.waitFor("go"));
        writer.kill(); // its committed rows are in the journal only
    }
    // Makes sure the test has its subject: with an empty journal there would be nothing for the
    // restore to lose.
    QVERIFY(QFileInfo(orders + QStringLiteral("-wal")).size() > 0);
    QTemporaryDir elsewhere;
    const QString backup = QDir(elsewhere.path()).filePath(QStringLiteral("backup.mdb"));
    makeDatabase(backup, QStringLiteral("New"), 5);

    const QString kept = restoreDatabase(dir.path(), backup);
    auto db = Database::open(kept);
    auto q = db->exec(QStringLiteral("SELECT count(*) FROM INVENT"), {}, "test");
    QVERIFY(q.next());
    const int rows = q.value(0).toInt();
    // The first batch of 25 was committed before "go", and a batch counts in full or not at all.
    // So 25 or 75 rows pass, while 60 would mean a transaction kept in part.
    QVERIFY(rows >= 25);
    QCOMPARE(rows % 25, 0);
    QCOMPARE(companyOf(orders), QStringLiteral("New"));
}

void TestSafekeeping::restoreIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("number");
    // The kind "held" has no branch of its own in the test; it is what the last else handles.
    QTest::newRow("another program has the database open") << "held" << int(ErrLocked);
    QTest::newRow("a text file") << "text" << int(ErrNotADatabase);
    QTest::newRow("a database of another program") << "foreign" << int(ErrNotADatabase);
    QTest::newRow("a damaged backup") << "damaged" << int(ErrNotADatabase);
    QTest::newRow("a backup cut short") << "truncated" << int(ErrNotADatabase);
    QTest::newRow("the database itself") << "itself" << int(ErrFileExists);
}

void TestSafekeeping::restoreIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(int, number);
    QTemporaryDir dir;
    const QString orders = Database::pathIn(dir.path());
    makeDatabase(orders, QStringLiteral("Old"), 10);
    QTemporaryDir elsewhere;
    QString backup = QDir(elsewhere.path()).filePath(QStringLiteral("backup.mdb"));
    const QByteArray before = bytesOf(orders);
    const QStringList filesBefore = filesIn(dir.path());
    // Stays empty for the kinds that need no second program; the reset() further down then does
    // nothing.
    std::unique_ptr<Peer> holder;
    if (kind == QLatin1String("text")) {
        writeBytes(backup, "ITEMCODE,ITEMDESC1\nA1,Widget\n");
    } else if (kind == QLatin1String("foreign")) {
        // A database file like ours but marked as another program's.
        makeDatabase(backup, QStringLiteral("New"), 10);
        QByteArray b = bytesOf(backup);
        // These four header bytes are where SQLite keeps the application id. Four bytes replace
        // four, so nothing else in the file moves and the mark is the only difference.
        b.replace(68, 4, QByteArray("\x12\x34\x56\x78", 4));
        writeBytes(backup, b);
    } else if (kind == QLatin1String("damaged")) {
        makeDatabase(backup, QStringLiteral("New"), 600);
        QVERIFY(qmtest::damageFirstPageOf(backup) > 0);
    } else if (kind == QLatin1String("truncated")) {
        makeDatabase(backup, QStringLiteral("New"), 600);
        QByteArray b = bytesOf(backup);
        // The first half keeps the file header, so the file still begins like a database although
        // its later pages are gone.
        b.truncate(b.size() / 2);
        writeBytes(backup, b);
    } else if (kind == QLatin1String("itself")) {
        backup = orders;
    } else {
        makeDatabase(backup, QStringLiteral("New"), 10);
        holder = std::make_unique<Peer>(QStringList{QStringLiteral("hold"), orders});
        // Without this wait the restore could run before the other program has opened the
        // database, and would then not be refused.
        QVERIFY(holder->waitFor("open"));
    }
    const DbError e = errorOf([&] { restoreDatabase(dir.path(), backup); });
    QCOMPARE(e.number(), number);
    QVERIFY(!e.description().isEmpty());
    // Ends the holding program before the folder is listed, because an open database may have
    // journal files beside it.
    holder.reset();
    QCOMPARE(filesIn(dir.path()), filesBefore);
    QCOMPARE(bytesOf(orders), before);
}

void TestSafekeeping::restoreKilledPartWayLeavesAWholeDatabase_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("company");
    QTest::newRow("locked") << int(RestoreStep::Locked) << "Old";
    QTest::newRow("copied") << int(RestoreStep::Copied) << "Old";
    QTest::newRow("checked") << int(RestoreStep::Checked) << "Old";
    QTest::newRow("old kept") << int(RestoreStep::OldKept) << "Old";
    QTest::newRow("journals removed") << int(RestoreStep::JournalsRemoved) << "Old";
    // Replacing the file is the point where the result changes: killed at any step before it, the
    // restore leaves the old company in place.
    QTest::newRow("replaced") << int(RestoreStep::Replaced) << "New";
}

void TestSafekeeping::restoreKilledPartWayLeavesAWholeDatabase()
{
    QFETCH(int, step);
    QFETCH(QString, company);
    QTemporaryDir dir;
    const QString orders = Database::pathIn(dir.path());
    makeDatabase(orders, QStringLiteral("Old"), 300);
    QTemporaryDir elsewhere;
    const QString backup = QDir(elsewhere.path()).filePath(QStringLiteral("backup.mdb"));
    makeDatabase(backup, QStringLiteral("New"), 500);

    Peer restore({QStringLiteral("restore"), dir.path(), backup, QString::number(step)});
    // If the step were not reached, the driver would run to its end and return 0, so this also
    // proves that the kill took place.
    QCOMPARE(restore.finish(), -1); // killed

    QCOMPARE(checkDatabaseFile(orders).outcome, IntegrityResult::Whole);
    QCOMPARE(companyOf(orders), company);
    // Once the old database was kept, it is whole under its new name.
    const QString kept = Database::pathIn(dir.path(), QStringLiteral("orders-replaced-2026-03-04-0930.mdb"));
    // Relies on the values of RestoreStep rising in the order of the steps; the driver compares
    // the same integers to find where to stop.
    if (step >= int(RestoreStep::OldKept)) {
        QCOMPARE(checkDatabaseFile(kept).outcome, IntegrityResult::Whole);
        QCOMPARE(companyOf(kept), QStringLiteral("Old"));
    }
    // A restore after the crash goes through.
    restoreDatabase(dir.path(), backup, QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    QCOMPARE(companyOf(orders), QStringLiteral("New"));
}

void TestSafekeeping::integrityCheckFindsDamage()
{
    QTemporaryDir dir;
    const QString orders = Database::pathIn(dir.path());
    makeDatabase(orders, QStringLiteral("Live"), 600);
    QCOMPARE(checkDatabaseFile(orders).outcome, IntegrityResult::Whole);
    // The flag is set before the check begins. A stopped check has to report NotChecked, not
    // Whole, since it has not seen the entire file.
    std::atomic_bool stop{true};
    QCOMPARE(checkDatabaseFile(orders, &stop).outcome, IntegrityResult::NotChecked);

    QVERIFY(qmtest::damageFirstPageOf(orders) > 0);
    const IntegrityResult r = checkDatabaseFile(orders);
    QCOMPARE(r.outcome, IntegrityResult::Damaged);
    // The detail has to name the damaged table, which is POHDR because makeDatabase puts nearly
    // all its rows there.
    QVERIFY2(r.detail.contains(QStringLiteral("POHDR")), qPrintable(r.detail));
    // A file that is not there is not damage: the programs report it themselves.
    QCOMPARE(checkDatabaseFile(Database::pathIn(dir.path(), QStringLiteral("none.mdb"))).outcome, IntegrityResult::NotChecked);
}

void TestSafekeeping::damagedPageIsNotReportedAsDeletion_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("number");
    QTest::newRow("a damaged page") << true << int(ErrNotADatabase);
    QTest::newRow("a row deleted by another program") << false << int(ErrRecordDeleted);
}

void TestSafekeeping::damagedPageIsNotReportedAsDeletion()
{
    QFETCH(bool, damaged);
    QFETCH(int, number);
    QTemporaryDir dir;
    const QString orders = Database::pathIn(dir.path());
    makeDatabase(orders, QStringLiteral("Live"), 600);
    if (damaged)
        QVERIFY(qmtest::damageFirstPageOf(orders) > 0);
    auto db = Database::open(orders);
    RecordSource byNumber = RecordSource::ofTable(QStringLiteral("POHDR"));
    // Puts order 100001 at position 0, the very row the other case deletes.
    byNumber.orderBy = QStringLiteral("ORDERNO");
    // The first order in number order sits on the damaged page, or is
    // deleted by another program once the set is open.
    const DbError e = errorOf([&] {
        auto rs = Recordset::open(db, byNumber);
        if (!damaged)
            Database::open(orders)->exec(QStringLiteral("DELETE FROM POHDR WHERE ORDERNO = '100001'"), {}, "test");
        // Moving to the position makes the set fetch the row. Opening and moving share one errorOf
        // call, so an error from either is caught.
        rs->setAbsolutePosition(0);
    });
    QCOMPARE(e.number(), number);
    if (damaged) {
        // The text is checked as well as the number, since it is the wording that would lead a
        // user to take damage for a deletion.
        QVERIFY2(e.description().contains(QStringLiteral("damaged")), qPrintable(e.description()));
        QVERIFY(!e.description().contains(QStringLiteral("deleted")));
    }
}

// Makes a main() with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestSafekeeping)
#include "tst_safekeeping.moc"
