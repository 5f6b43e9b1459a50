// Compact Files without the window: the compaction sequence on real files,
// with another process holding the database and with the last step failing.
#include "compaction.h"
#include "dberror.h"
#include "fixture.h"
#include "menutest.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using menutest::bytesOf;

// Each test fills a database, closes it and then calls compactOrders on the folder, judging the
// result by the files left there and their bytes. Closing comes first because the compaction
// refuses a database that is still open elsewhere.
class TestCompaction : public QObject {
    Q_OBJECT

private:
    // A database whose deleted items left free pages for the compaction to
    // give back; `kept` items stay.
    static void fillAndThin(qmtest::Fixture &fx, int kept)
    {
        const QString pad(300, QLatin1Char('x'));
        qm::Database::Transaction tx(*fx.db);
        // The numbers are padded to five digits so that text order equals number order. With kept
        // = 25 the delete starts at I00025 and leaves I00000 to I00024, which is 25 items. This
        // holds for kept from 0 to 400.
        for (int i = 0; i < 400; ++i)
            fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, ITEMDESC1, ITEMDESC2) VALUES (?, ?, ?)"),
                    {QStringLiteral("I%1").arg(i, 5, 10, QLatin1Char('0')), pad.left(40), pad.left(40)});
        fx.exec(QStringLiteral("DELETE FROM INVENT WHERE ITEMCODE >= ?"),
                {QStringLiteral("I%1").arg(kept, 5, 10, QLatin1Char('0'))});
        tx.commit();
    }

    // Opens a connection of its own for one query and closes it on return, so it leaves nothing
    // open that would block a later compaction. A query without rows gives an invalid QVariant.
    static QVariant valueIn(const QString &path, const QString &sql)
    {
        auto db = qm::Database::open(path);
        qm::Statement q = db->exec(sql, {}, "test");
        return q.next() ? q.value(0) : QVariant();
    }

    // Hidden files are listed too, and the names are sorted, so comparing with an exact list also
    // catches a forgotten temporary copy or journal.
    static QStringList filesIn(const QString &dir)
    {
        QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

private Q_SLOTS:
    void compactsWithoutBackup()
    {
        qmtest::Fixture fx;
        fillAndThin(fx, 25);
        fx.db.reset();
        const QString dir = fx.dir.path();
        const qint64 sizeBefore = QFileInfo(fx.path).size();
        QVERIFY(!QFileInfo::exists(qm::backupPathIn(dir)));

        qm::compactOrders(dir);

        QCOMPARE(filesIn(dir), QStringList({QStringLiteral("ordbkp.mdb"), QStringLiteral("orders.mdb")}));
        // The backup equals the new database byte for byte: it is a copy of the compacted file,
        // not of the file as it was before.
        QCOMPARE(bytesOf(qm::backupPathIn(dir)), bytesOf(fx.path));
        QVERIFY(QFileInfo(fx.path).size() < sizeBefore);
        QCOMPARE(valueIn(fx.path, QStringLiteral("SELECT COUNT(*) FROM INVENT")).toInt(), 25);
        // No free pages are left, so the smaller size comes from giving back the space of the
        // deleted items, while the 25 kept ones are still there.
        QCOMPARE(valueIn(fx.path, QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
        QCOMPARE(valueIn(fx.path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    void compactsTwiceInARow()
    {
        qmtest::Fixture fx;
        fillAndThin(fx, 10);
        fx.db.reset();
        const QString dir = fx.dir.path();

        qm::compactOrders(dir);
        {
            // The block closes this connection before the second run, which would otherwise be
            // refused.
            auto db = qm::Database::open(fx.path);
            db->exec(QStringLiteral("INSERT INTO VENDOR (VENDORCODE, VENDORNAME) VALUES (?, ?)"),
                     {QStringLiteral("V1"), QStringLiteral("O'Neil Supply")}, "test");
        }
        qm::compactOrders(dir);

        // The second run replaced the first run's backup with a copy of the
        // database as it is now.
        QCOMPARE(bytesOf(qm::backupPathIn(dir)), bytesOf(fx.path));
        QCOMPARE(valueIn(fx.path, QStringLiteral("SELECT VENDORNAME FROM VENDOR")).toString(), QStringLiteral("O'Neil Supply"));
        QCOMPARE(valueIn(fx.path, QStringLiteral("SELECT COUNT(*) FROM INVENT")).toInt(), 10);
        QCOMPARE(filesIn(dir), QStringList({QStringLiteral("ordbkp.mdb"), QStringLiteral("orders.mdb")}));
    }

    void deletesOldBackupInAnyLetterCase_data()
    {
        QTest::addColumn<QString>("oldBackupName");
        // Where file names are case-sensitive, ORDBKP.MDB and ordbkp.mdb are two files. The old
        // one must go whatever its case, or the folder would end up with two backups.
        QTest::newRow("lower case") << QStringLiteral("ordbkp.mdb");
        QTest::newRow("capitals") << QStringLiteral("ORDBKP.MDB");
        QTest::newRow("mixed") << QStringLiteral("OrdBkp.Mdb");
    }
    void deletesOldBackupInAnyLetterCase()
    {
        QFETCH(QString, oldBackupName);
        qmtest::Fixture fx;
        fillAndThin(fx, 5);
        fx.db.reset();
        const QString dir = fx.dir.path();
        menutest::writeFile(qm::Database::pathIn(dir, oldBackupName), QByteArray("an old backup"));

        qm::compactOrders(dir);

        QCOMPARE(filesIn(dir), QStringList({QStringLiteral("ordbkp.mdb"), QStringLiteral("orders.mdb")}));
        QCOMPARE(bytesOf(qm::backupPathIn(dir)), bytesOf(fx.path));
    }

    void refusedWhileAnotherProgramHasItOpen()
    {
        qmtest::Fixture fx;
        fillAndThin(fx, 5);
        fx.db.reset();
        const QString dir = fx.dir.path();
        menutest::writeFile(qm::backupPathIn(dir), QByteArray("the backup of last month"));
        {
            // The destructor at the end of the block closes the helper's input and waits for it to
            // exit, so the compaction after the block finds the database released.
            menutest::DbHolder other(fx.path);
            QVERIFY(other.waitUntilOpen());
            const QByteArray before = bytesOf(fx.path);

            QVERIFY_THROWS_EXCEPTION(qm::DbError, qm::compactOrders(dir));

            QCOMPARE(bytesOf(fx.path), before);
            // The old backup has to survive a refusal, so it may be deleted only once the database
            // is known to be free.
            QCOMPARE(bytesOf(qm::backupPathIn(dir)), QByteArray("the backup of last month"));
        }
        // Once the other program has closed the database, it compacts.
        qm::compactOrders(dir);
        QCOMPARE(bytesOf(qm::backupPathIn(dir)), bytesOf(fx.path));
    }

    void replaceStepFailingLeavesOldDatabaseWhole()
    {
        qmtest::Fixture fx;
        fillAndThin(fx, 30);
        fx.db.reset();
        const QString dir = fx.dir.path();
        const QByteArray before = bytesOf(fx.path);

        // The step sees the moment just before the replacement: the old
        // database still whole in place, the copy complete beside it and no
        // journal of the old database left to be applied to the new file.
        bool stepRan = false;
        QString tempSeen;
        // Stands in for the step that puts the new file in place of the old one. Returning false
        // reports failure, which compactOrders must turn into a DbError.
        qm::ReplaceStep failing = [&](const QString &from, const QString &to) {
            stepRan = true;
            tempSeen = from;
            // QCOMPARE and QVERIFY leave the enclosing function with a plain return, which does
            // not compile in one that returns bool. The inner lambda takes that return, so after a
            // failed check the step still goes on to return false.
            [&] {
                QCOMPARE(QFileInfo(to).canonicalFilePath(), QFileInfo(fx.path).canonicalFilePath());
                QCOMPARE(QFileInfo(from).absolutePath(), QFileInfo(fx.path).absolutePath());
                QCOMPARE(bytesOf(to), before);
                // The backup is already written when the replacement starts, and it matches the
                // new copy.
                QCOMPARE(bytesOf(from), bytesOf(qm::backupPathIn(dir)));
                QVERIFY(!QFileInfo::exists(fx.path + QStringLiteral("-wal")));
                QVERIFY(!QFileInfo::exists(fx.path + QStringLiteral("-shm")));
            }();
            return false;
        };

        QVERIFY_THROWS_EXCEPTION(qm::DbError, qm::compactOrders(dir, failing));

        QVERIFY(stepRan);
        // A check that failed inside the step only ended the inner lambda, so the test has to ask
        // for it here and stop.
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(bytesOf(fx.path), before);
        QVERIFY2(!QFileInfo::exists(tempSeen), "the temporary copy was left behind");
        QCOMPARE(valueIn(fx.path, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(valueIn(fx.path, QStringLiteral("SELECT COUNT(*) FROM INVENT")).toInt(), 30);
    }

    void missingDatabaseIsRefused()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(qm::DbError, qm::compactOrders(dir.path()));
        // The refusal must not create anything: opening a missing database may not leave an empty
        // file behind.
        QCOMPARE(filesIn(dir.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCompaction)
#include "tst_compaction.moc"
