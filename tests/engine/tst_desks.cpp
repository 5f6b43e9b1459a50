// Two desks on one database, each a program of its own: on the file both
// work in one folder; on the server each works in a folder of its own whose
// connection file names the same database. What one desk meets from the
// other is the same on both: a conflicting update is refused, the
// compaction waits until the other desk is gone (however it ends), and a
// purge while the other desk has the order open leaves that desk a deleted
// record.
#include "compaction.h"
#include "connectionfile.h"
#include "database.h"
#include "dbcopy.h"
#include "fixture.h"
#include "recordset.h"
#include "schema.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace qm;

namespace {

// The other desk: engine_peer in its own folder.
struct OtherDesk {
    QProcess p;
    QString line;
    OtherDesk(const QStringList &args, const QString &folder)
    {
        p.setWorkingDirectory(folder);
        p.start(QStringLiteral(ENGINE_PEER), args);
        if (p.waitForStarted(5000) && p.waitForReadyRead(20000))
            line = QString::fromUtf8(p.readLine()).trimmed();
    }
    ~OtherDesk() { end(); }
    void end()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill(); // no clean-up of any kind: the lock must go by itself
            p.waitForFinished(5000);
        }
    }
};

// The second desk's folder: the fixture's own on the file, else a folder
// with a copy of the fixture's connection file.
struct Desks {
    qmtest::Fixture f;
    QTemporaryDir other;
    QString otherFolder;
    QString otherPath;
    Desks()
    {
        otherFolder = f.dir.path();
        if (f.onServer()) {
            otherFolder = other.path();
            QFile::copy(f.dir.filePath(QStringLiteral("orders.conn")), other.filePath(QStringLiteral("orders.conn")));
        }
        otherPath = Database::pathIn(otherFolder);
    }
};

QStringList everyRow(Database &db)
{
    QStringList out;
    for (const auto &t : schema::tables()) {
        Statement q = db.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(schema::quoteIdent(t.name)), {}, "rows");
        while (q.next()) {
            QStringList row{t.name};
            for (int i = 0; i < int(t.fields.size()); ++i)
                row << (q.isNull(i) ? QStringLiteral("null") : q.text(i));
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

} // namespace

class TestDesks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { qmtest::bothEngines(); }
    void init() { qmtest::takeEngineOfRow(); }
    void conflictingUpdateFromAnotherDeskIsRefused();
    void compactionWaitsUntilTheOtherDeskIsGone();
    void purgeWhileAnotherDeskHasTheOrderOpen();
    void serverCompactionNeedsTheTablesOwner();
};

void TestDesks::conflictingUpdateFromAnotherDeskIsRefused()
{
    Desks d;
    d.f.exec(QStringLiteral("INSERT INTO VENDOR (VENDORCODE, VENDORNAME) VALUES ('V1', 'Acme')"));
    auto rs = Recordset::open(d.f.db, RecordSource::ofTable(QStringLiteral("VENDOR")));
    rs->moveFirst();
    QCOMPARE(rs->value(QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Acme"));

    OtherDesk other({QStringLiteral("retype"), d.otherPath, QStringLiteral("V1"), QStringLiteral("Acme West")}, d.otherFolder);
    QCOMPARE(other.line, QStringLiteral("updated"));

    rs->edit();
    rs->setValue(QStringLiteral("VENDORNAME"), QStringLiteral("Acme East"));
    try {
        rs->update();
        QFAIL("a lost update was stored");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrWriteConflict));
    }
    QCOMPARE(rs->value(QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Acme West"));
    // Seen the other change, the desk may store its own.
    rs->edit();
    rs->setValue(QStringLiteral("VENDORNAME"), QStringLiteral("Acme East"));
    rs->update();
    QCOMPARE(d.f.scalar(QStringLiteral("SELECT VENDORNAME FROM VENDOR")).toString(), QStringLiteral("Acme East"));
}

void TestDesks::compactionWaitsUntilTheOtherDeskIsGone()
{
    Desks d;
    d.f.exec(QStringLiteral("INSERT INTO VENDOR (VENDORCODE, VENDORNAME) VALUES ('V1', 'Acme')"));
    d.f.exec(
        QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERDATE, ORDERTYPE, ORDERTOTAL) VALUES ('1', '2024-03-01', 'PO', 12.5)"));
    const QStringList rows = everyRow(*d.f.db);
    d.f.db.reset(); // the menu holds no database open

    OtherDesk other({QStringLiteral("open"), d.otherPath}, d.otherFolder);
    QCOMPARE(other.line, QStringLiteral("open"));
    try {
        compactOrders(d.f.dir.path());
        QFAIL("compacted while another desk had the database open");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrLocked));
    }
    QVERIFY(!QFile::exists(backupPathIn(d.f.dir.path())));

    other.end(); // killed: its lock goes with it
    compactOrders(d.f.dir.path());
    auto db = Database::open(d.f.path);
    QCOMPARE(everyRow(*db), rows);
    // The backup is an ordinary file of the suite holding every row.
    auto backup = Database::open(backupPathIn(d.f.dir.path()));
    QVERIFY(!backup->isServer());
    QCOMPARE(everyRow(*backup), rows);
}

void TestDesks::purgeWhileAnotherDeskHasTheOrderOpen()
{
    Desks d;
    d.f.exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERDATE, ORDERTYPE) VALUES ('P1', '1990-01-01', 'PO')"));
    d.f.exec(QStringLiteral("INSERT INTO PODET (ORDERNO, LINENO) VALUES ('P1', 10), ('P1', 20)"));
    auto header = Recordset::open(d.f.db, RecordSource::ofTable(QStringLiteral("POHDR")));
    header->moveFirst();
    QCOMPARE(header->value(QStringLiteral("ORDERNO")).toString(), QStringLiteral("P1"));

    OtherDesk other({QStringLiteral("purge"), d.otherPath, QStringLiteral("1995,12,31")}, d.otherFolder);
    QCOMPARE(other.line, QStringLiteral("purged"));

    header->edit();
    header->setValue(QStringLiteral("COMMENTS"), QStringLiteral("typed meanwhile"));
    try {
        header->update();
        QFAIL("a purged order was written again");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrRecordDeleted));
    }
    QCOMPARE(d.f.scalar(QStringLiteral("SELECT count(*) FROM POHDR")).toInt(), 0);
    QCOMPARE(d.f.scalar(QStringLiteral("SELECT count(*) FROM PODET")).toInt(), 0);
}

// The server passes over a table its user may not compact with a mere
// warning: the compaction is refused in words instead, before it writes
// anything, and the database is left as it was.
void TestDesks::serverCompactionNeedsTheTablesOwner()
{
    if (qmtest::currentEngine() != qmtest::Engine::Server)
        QSKIP("on the file whoever may write the folder may compact it");
    Desks d;
    d.f.exec(QStringLiteral("INSERT INTO VENDOR (VENDORCODE, VENDORNAME) VALUES ('V1', 'Acme')"));
    const QStringList rows = everyRow(*d.f.db);
    const QString name = qmtest::PgServer::databaseOf(connectionfile::read(Database::connectionFileFor(d.f.path)));
    QVERIFY(qmtest::PgServer::instance().exec(
        name, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1; "
                             "GRANT CONNECT ON DATABASE %2 TO %1")
                  .arg(qmtest::PgServer::passwordUser(), name)));
    d.f.db.reset();
    QFile conn(d.f.dir.filePath(QStringLiteral("orders.conn")));
    QVERIFY(conn.open(QIODevice::WriteOnly));
    conn.write(qmtest::PgServer::instance().conninfo(name, qmtest::PgServer::passwordUser()).toUtf8());
    conn.close();
    qputenv("PGPASSWORD", qmtest::PgServer::password().toUtf8());
    try {
        compactOrders(d.f.dir.path());
        qunsetenv("PGPASSWORD");
        QFAIL("a user that owns no table compacted them");
    } catch (const DbError &e) {
        qunsetenv("PGPASSWORD");
        QCOMPARE(e.number(), int(ErrReadOnly));
        QVERIFY2(e.description().contains(QStringLiteral("owns the tables")), qPrintable(e.description()));
    }
    QVERIFY(!QFile::exists(backupPathIn(d.f.dir.path())));
    QCOMPARE(everyRow(*Database::open(d.other.filePath(QStringLiteral("orders.mdb")))), rows);
}

QTEST_GUILESS_MAIN(TestDesks)
#include "tst_desks.moc"
