// The server database: the connection file and what it refuses, failures to
// reach the server in the suite's words, the nine tables' refusals and case
// rules on the server, the marker, and the open-lock between desks.
#include "backup.h"
#include "connectionfile.h"
#include "database.h"
#include "dberror.h"
#include "fixture.h"
#include "pgconnection.h"
#include "pgserver.h"
#include "recordset.h"
#include "serveropen.h"
#include "serverschema.h"

#include <QFile>
#include <bit>
#include <cmath>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace qm;
using qmtest::PgServer;

namespace {

// A fresh database of the test server with the suite's nine tables.
std::unique_ptr<PgConnection> suiteDatabase(QString *conninfoOut = nullptr)
{
    const QString info = PgServer::instance().createDatabase();
    if (info.isEmpty())
        return nullptr;
    auto c = std::make_unique<PgConnection>(info);
    serveropen::makeTables(*c);
    if (conninfoOut)
        *conninfoOut = info;
    return c;
}

int errorOf(PgConnection &c, const QByteArray &sql, const QVariantList &values, QString *text = nullptr)
{
    try {
        c.exec(sql, values, "test");
    } catch (const DbError &e) {
        if (text)
            *text = e.description();
        return e.number();
    }
    return 0;
}

} // namespace

class TestServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QM_REQUIRE_SERVER(); }

    void connectionFileRules_data();
    void connectionFileRules();
    void connectionFileIsReadFromItsFolder();
    void unreachableServerIsToldInPlainWords_data();
    void unreachableServerIsToldInPlainWords();
    void refusals_data();
    void refusals();
    void textKeysIgnoreCaseAndSortAsText();
    void patterns_data();
    void patterns();
    void foreignDatabaseIsRefusedAndLeftAlone();
    void openLockSharedByDesksExcludesCompaction();
    void tablesAreMadeOnlyInAnEmptyDatabase();
    void tablesNeedTheFilesCaseRules();
    void marksOutsideQuotesAreNumbered_data();
    void marksOutsideQuotesAreNumbered();
    void backupOfAServerDatabaseIsASuiteFile();
    void lostConnectionIsToldAndTheRetryStores();
    void lostConnectionInATransactionStoresNothing();
    void fileDialectInTheServersWords_data();
    void fileDialectInTheServersWords();
    void valuesOfEveryKindReadAsOnTheFile_data();
    void valuesOfEveryKindReadAsOnTheFile();
};

void TestServer::connectionFileRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("conninfo"); // empty: refused
    QTest::addColumn<QString>("why");      // part of the refusal
    QTest::newRow("one line") << "host=db.example port=5432 dbname=orders user=clerk sslmode=prefer\n"
                              << "host=db.example port=5432 dbname=orders user=clerk sslmode=prefer"
                              << "";
    QTest::newRow("comments and blanks") << "# the shop's server\n\n  dbname=orders host=/run/db  \n# end\n"
                                         << "dbname=orders host=/run/db"
                                         << "";
    QTest::newRow("uri") << "postgresql://clerk@db.example/orders"
                         << "postgresql://clerk@db.example/orders"
                         << "";
    QTest::newRow("password keyword") << "dbname=orders password=hunter2"
                                      << ""
                                      << "password";
    QTest::newRow("quoted password") << "dbname=orders password='a b'"
                                     << ""
                                     << "password";
    QTest::newRow("password in uri") << "postgresql://clerk:hunter2@db.example/orders"
                                     << ""
                                     << "password";
    QTest::newRow("empty password still named") << "dbname=orders password=''"
                                                << ""
                                                << "password";
    QTest::newRow("two lines") << "dbname=orders\nhost=db.example\n"
                               << ""
                               << "2 connection lines";
    QTest::newRow("only comments") << "# nothing here\n\n"
                                   << ""
                                   << "names no database";
    QTest::newRow("empty file") << ""
                                << ""
                                << "names no database";
    QTest::newRow("not a connection string") << "dbname='orders"
                                             << ""
                                             << "not a valid connection line";
    QTest::newRow("unknown keyword") << "dbname=orders colour=blue"
                                     << ""
                                     << "not a valid connection line";
}

void TestServer::connectionFileRules()
{
    QFETCH(QString, text);
    QFETCH(QString, conninfo);
    QFETCH(QString, why);
    try {
        QCOMPARE(connectionfile::parse(text, QStringLiteral("orders.conn")), conninfo);
        QVERIFY2(!conninfo.isEmpty(), "the file was taken");
    } catch (const DbError &e) {
        QVERIFY2(conninfo.isEmpty(), qPrintable(e.description()));
        QVERIFY2(e.description().contains(why), qPrintable(e.description()));
        QVERIFY(e.description().contains(QStringLiteral("orders.conn")));
        QVERIFY2(!e.description().contains(QStringLiteral("hunter2")), "the refusal repeats no password");
    }
}

void TestServer::connectionFileIsReadFromItsFolder()
{
    QTemporaryDir dir;
    QVERIFY(!connectionfile::existsIn(dir.path()));
    QFile f(connectionfile::pathIn(dir.path()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("# desk 2\ndbname=orders user=clerk\n");
    f.close();
    QVERIFY(connectionfile::existsIn(dir.path()));
    QCOMPARE(connectionfile::pathIn(dir.path()), dir.path() + QStringLiteral("/orders.conn"));
    QCOMPARE(connectionfile::read(connectionfile::pathIn(dir.path())), QStringLiteral("dbname=orders user=clerk"));
}

void TestServer::unreachableServerIsToldInPlainWords_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<QString>("words");
    QTest::newRow("server down") << "down"
                                 << "cannot be reached";
    QTest::newRow("no such database") << "nodb"
                                      << "has no database 'qm_missing'";
    QTest::newRow("wrong password") << "badpw"
                                    << "refused the password";
    QTest::newRow("no password given") << "nopw"
                                       << "refused the password";
    QTest::newRow("no rights to connect") << "norights"
                                          << "does not let this user open";
}

void TestServer::unreachableServerIsToldInPlainWords()
{
    QFETCH(QString, case_);
    QFETCH(QString, words);
    PgServer &s = PgServer::instance();
    QString info;
    qputenv("PGPASSWORD", PgServer::password().toUtf8());
    if (case_ == QLatin1String("down")) {
        QTemporaryDir empty;
        info = QStringLiteral("host=%1 dbname=orders user=%2").arg(empty.path(), PgServer::user());
    } else if (case_ == QLatin1String("nodb")) {
        info = s.conninfo(QStringLiteral("qm_missing"));
    } else if (case_ == QLatin1String("badpw")) {
        qputenv("PGPASSWORD", "wrong");
        info = s.conninfo(QStringLiteral("postgres"), PgServer::passwordUser());
    } else if (case_ == QLatin1String("nopw")) {
        qunsetenv("PGPASSWORD");
        info = s.conninfo(QStringLiteral("postgres"), PgServer::passwordUser()) + QStringLiteral(" passfile=/nonexistent");
    } else {
        QString name;
        s.createDatabase(&name);
        QVERIFY(s.exec(QStringLiteral("postgres"), QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM PUBLIC").arg(name)));
        info = s.conninfo(name, PgServer::passwordUser());
    }
    try {
        PgConnection c(info);
        qunsetenv("PGPASSWORD");
        QFAIL("the connection was made");
    } catch (const DbError &e) {
        qunsetenv("PGPASSWORD");
        QCOMPARE(e.number(), int(ErrConnection));
        QVERIFY2(e.description().contains(words), qPrintable(e.description()));
        QVERIFY2(!e.description().contains(PgServer::password()), "the message repeats no password");
    }
}

void TestServer::refusals_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("error"); // 0: stored
    QTest::addColumn<QString>("field");
    const QByteArray hdr = "INSERT INTO \"POHDR\" (\"ORDERNO\", \"ORDERDATE\", \"ORDERTOTAL\", \"COMMENTS\") VALUES (?, ?, ?, ?)";
    QTest::newRow("a whole header") << hdr << QVariantList{"A1", "2024-02-29", 12.5, "fine"} << 0 << "";
    QTest::newRow("order number at its width") << hdr << QVariantList{"1234567", {}, {}, {}} << 0 << "";
    QTest::newRow("order number too wide") << hdr << QVariantList{"12345678", {}, {}, {}} << int(ErrTooLong) << "ORDERNO";
    QTest::newRow("width counts characters") << hdr << QVariantList{"ÄÖÜäöüß", {}, {}, {}} << 0 << "";
    QTest::newRow("comment too wide") << hdr << QVariantList{"A2", {}, {}, QString(51, QLatin1Char('x'))} << int(ErrTooLong)
                                      << "COMMENTS";
    QTest::newRow("text in a number") << hdr << QVariantList{"A3", {}, "twelve", {}} << int(ErrConversion) << "";
    QTest::newRow("NaN in a number") << hdr << QVariantList{"A4", {}, "NaN", {}} << int(ErrConversion) << "ORDERTOTAL";
    QTest::newRow("infinity in a number") << hdr << QVariantList{"A5", {}, "Infinity", {}} << int(ErrConversion) << "ORDERTOTAL";
    QTest::newRow("30 February") << hdr << QVariantList{"A6", "2023-02-30", {}, {}} << int(ErrConversion) << "";
    QTest::newRow("year 10000") << hdr << QVariantList{"A7", "10000-01-01", {}, {}} << int(ErrConversion) << "ORDERDATE";
    QTest::newRow("year before 1") << hdr << QVariantList{"A8", "0044-03-15 BC", {}, {}} << int(ErrConversion) << "ORDERDATE";
    QTest::newRow("not a date") << hdr << QVariantList{"A9", "soon", {}, {}} << int(ErrConversion) << "";
    QTest::newRow("taxable flag one character") << QByteArray("INSERT INTO \"PODET\" (\"ORDERNO\", \"TAXABLE\") VALUES (?, ?)")
                                                << QVariantList{"A1", "TT"} << int(ErrTooLong) << "TAXABLE";
    QTest::newRow("category width") << QByteArray("INSERT INTO \"Catagory\" (\"CatagoryDesc\") VALUES (?)")
                                    << QVariantList{"Hardware and more"} << int(ErrTooLong) << "CatagoryDesc";
}

void TestServer::refusals()
{
    QFETCH(QByteArray, sql);
    QFETCH(QVariantList, values);
    QFETCH(int, error);
    QFETCH(QString, field);
    auto c = suiteDatabase();
    QVERIFY(c);
    QString text;
    QCOMPARE(errorOf(*c, sql, values, &text), error);
    QVERIFY2(text.contains(field), qPrintable(text));
    const qint64 rows = c->exec("SELECT (SELECT count(*) FROM \"POHDR\") + (SELECT count(*) FROM \"PODET\") + "
                                "(SELECT count(*) FROM \"Catagory\")",
                                {}, "test")
                            .int64(0, 0);
    QCOMPARE(rows, error ? 0 : 1);
}

void TestServer::textKeysIgnoreCaseAndSortAsText()
{
    auto c = suiteDatabase();
    QVERIFY(c);
    const QByteArray ins = "INSERT INTO \"POHDR\" (\"ORDERNO\") VALUES (?)";
    for (const char *n : {"A100", "9999", "10000", "b7", "Émile"})
        c->exec(ins, {QString::fromUtf8(n)}, "test");
    QString text;
    QCOMPARE(errorOf(*c, ins, {"a100"}, &text), int(ErrDuplicateKey));
    QVERIFY2(text.contains(QStringLiteral("ORDERNO")), qPrintable(text));
    QCOMPARE(errorOf(*c, ins, {QStringLiteral("ÉMILE")}), int(ErrDuplicateKey));
    // As on the file, letters outside ASCII keep their case in keys.
    QCOMPARE(errorOf(*c, ins, {QStringLiteral("émile")}), 0);
    QCOMPARE(c->exec("SELECT count(*) FROM \"POHDR\" WHERE \"ORDERNO\" = ?", {"a100"}, "test").int64(0, 0), 1);
    PgResult r = c->exec("SELECT \"ORDERNO\" FROM \"POHDR\" ORDER BY \"ORDERNO\"", {}, "test");
    QStringList order;
    for (int i = 0; i < r.rows(); ++i)
        order << r.value(i, 0).toString();
    QCOMPARE(order, QStringList({"10000", "9999", "A100", "b7", QStringLiteral("Émile"), QStringLiteral("émile")}));
}

void TestServer::patterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("match");
    QTest::newRow("star matches all") << "*"
                                      << "anything" << true;
    QTest::newRow("prefix any case") << "smith*"
                                     << "Smithfield Farms" << true;
    QTest::newRow("prefix not inside") << "smith*"
                                       << "Joe Smith" << false;
    QTest::newRow("question one char") << "s?ith"
                                       << "Smith" << true;
    QTest::newRow("question not zero chars") << "s?ith"
                                             << "Sith" << false;
    QTest::newRow("percent literal") << "100%"
                                     << "100%" << true;
    QTest::newRow("percent not wild") << "100%"
                                      << "1000" << false;
    QTest::newRow("underscore not wild") << "a_b"
                                         << "axb" << false;
    QTest::newRow("backslash literal") << "a\\b*"
                                       << "A\\B c" << true;
    QTest::newRow("quote literal") << "o'neil*"
                                   << "O'Neil Supply" << true;
    QTest::newRow("accents any case") << "école*"
                                      << "ÉCOLE NORMALE" << true;
    QTest::newRow("accents differ") << "ecole"
                                    << "école" << false;
    QTest::newRow("decomposed accent") << QString::fromUtf8("e\u0301cole") << "École" << true;
    QTest::newRow("sharp s and SS") << "straße"
                                    << "STRASSE" << true;
    QTest::newRow("greek") << "σοφία"
                           << "ΣΟΦΊΑ" << true;
    QTest::newRow("question one astral char") << "a?b" << QString::fromUtf8("a\U0001F600b") << true;
    QTest::newRow("empty field never matches") << "*" << QString() << false;
}

void TestServer::patterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, value);
    QFETCH(bool, match);
    static std::unique_ptr<PgConnection> c = suiteDatabase();
    QVERIFY(c);
    QCOMPARE(c->exec("SELECT qm_like(?, ?)", {pattern, value}, "test").value(0, 0).toBool(), match);
}

void TestServer::foreignDatabaseIsRefusedAndLeftAlone()
{
    QString name;
    const QString info = PgServer::instance().createDatabase(&name);
    QVERIFY(!info.isEmpty());
    QVERIFY(PgServer::instance().exec(name, QStringLiteral("CREATE TABLE \"POHDR\" (x integer)")));
    PgConnection c(info);
    try {
        serveropen::checkDatabase(c);
        QFAIL("a foreign database was taken");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrNotADatabase));
        QVERIFY2(e.description().contains(QStringLiteral("not an order database")), qPrintable(e.description()));
    }
    QCOMPARE(PgServer::instance().scalar(name, QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                                              "WHERE table_schema = 'public'")),
             QStringLiteral("1"));

    // The suite's database passes; one missing a field is damaged.
    QString suiteInfo;
    auto s = suiteDatabase(&suiteInfo);
    QVERIFY(s);
    serveropen::checkDatabase(*s);
    s->execScript("ALTER TABLE \"INVENT\" DROP COLUMN \"MARGIN\"", "test");
    try {
        serveropen::checkDatabase(*s);
        QFAIL("a damaged database was taken");
    } catch (const DbError &e) {
        QVERIFY2(e.description().contains(QStringLiteral("MARGIN")), qPrintable(e.description()));
    }
}

void TestServer::openLockSharedByDesksExcludesCompaction()
{
    QString info;
    auto a = suiteDatabase(&info);
    QVERIFY(a);
    auto b = std::make_unique<PgConnection>(info);
    PgConnection menu(info);
    serveropen::takeShared(*a);
    serveropen::takeShared(*b);
    QVERIFY(serveropen::heldElsewhere(menu));
    QVERIFY(!serveropen::tryExclusive(menu));
    b.reset(); // a desk ends: its lock goes with its connection
    QVERIFY(!serveropen::tryExclusive(menu));
    a.reset();
    bool taken = false;
    for (int i = 0; i < 50 && !taken; ++i) {
        taken = serveropen::tryExclusive(menu);
        if (!taken)
            QTest::qWait(100);
    }
    QVERIFY(taken);
    // While the compaction holds it, a desk that opens waits, then is told.
    PgConnection late(info);
    try {
        serveropen::takeShared(late, 300);
        QFAIL("a desk opened during the compaction");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrCompacting));
    }
    serveropen::releaseExclusive(menu);
    serveropen::takeShared(late, 0);
}

void TestServer::tablesAreMadeOnlyInAnEmptyDatabase()
{
    QString name;
    const QString info = PgServer::instance().createDatabase(&name);
    QVERIFY(!info.isEmpty());
    QVERIFY(PgServer::instance().exec(name, QStringLiteral("CREATE TABLE notes (x text); INSERT INTO notes VALUES ('keep')")));
    PgConnection c(info);
    try {
        serveropen::makeTables(c);
        QFAIL("tables were made beside another table");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrFileExists));
    }
    QCOMPARE(PgServer::instance().scalar(name, QStringLiteral("SELECT string_agg(table_name, ',') FROM "
                                                              "information_schema.tables WHERE table_schema = 'public'")),
             QStringLiteral("notes"));
    // Made once, the database is refused a second time.
    QString other;
    auto s = suiteDatabase(&other);
    QVERIFY(s);
    try {
        serveropen::makeTables(*s);
        QFAIL("tables were made twice");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrFileExists));
    }
}

// Keys compare as on the file: ASCII letters without case, others as they
// are. A database whose character type folds every letter would make "É"
// and "é" one key where the file has two: it is refused, and left empty.
void TestServer::tablesNeedTheFilesCaseRules()
{
    const QString name = QStringLiteral("unicodefolding_%1").arg(::getpid());
    QVERIFY(PgServer::instance().exec(QStringLiteral("postgres"),
                                      QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_CTYPE 'C.UTF-8' "
                                                     "LC_COLLATE 'C.UTF-8'")
                                          .arg(name)));
    PgConnection c(PgServer::instance().conninfo(name));
    try {
        serveropen::makeTables(c);
        QFAIL("tables were made in a database that folds every letter");
    } catch (const DbError &e) {
        QVERIFY2(e.description().contains(QStringLiteral("--locale=C")), qPrintable(e.description()));
    }
    QCOMPARE(serveropen::tableCount(c), 0);
}

void TestServer::marksOutsideQuotesAreNumbered_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QByteArray>("numbered");
    QTest::addColumn<int>("count");
    QTest::newRow("plain") << QByteArray("a = ? AND b = ?") << QByteArray("a = $1 AND b = $2") << 2;
    QTest::newRow("in a literal") << QByteArray("a = '?' AND b = ?") << QByteArray("a = '?' AND b = $1") << 1;
    QTest::newRow("doubled quote") << QByteArray("a = 'it''s ?' OR b = ?") << QByteArray("a = 'it''s ?' OR b = $1") << 1;
    QTest::newRow("in a name") << QByteArray("\"what?\" = ?") << QByteArray("\"what?\" = $1") << 1;
    QTest::newRow("names in lower case") << QByteArray("SELECT \"ORDERNO\" FROM \"POHDR\" WHERE x = 'ABC'")
                                         << QByteArray("SELECT \"orderno\" FROM \"pohdr\" WHERE x = 'ABC'") << 0;
}

void TestServer::marksOutsideQuotesAreNumbered()
{
    QFETCH(QByteArray, sql);
    QFETCH(QByteArray, numbered);
    QFETCH(int, count);
    int n = -1;
    QCOMPARE(PgConnection::numberedMarks(sql, &n), numbered);
    QCOMPARE(n, count);
}

namespace {

// Ends every session of the fixture's database but the caller's own, as a
// server restart or a dropped network would.
void dropConnections(const qmtest::Fixture &f)
{
    const QString name = PgServer::databaseOf(connectionfile::read(Database::connectionFileFor(f.path)));
    QVERIFY(PgServer::instance().exec(QStringLiteral("postgres"),
                                      QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                     "WHERE datname = '%1' AND pid <> pg_backend_pid()")
                                          .arg(name)));
}

} // namespace

// The menu's backup of a server database: an ordinary suite file with every
// row, which opens anywhere.
void TestServer::backupOfAServerDatabaseIsASuiteFile()
{
    qmtest::Fixture f(qmtest::Engine::Server);
    f.exec(QStringLiteral("INSERT INTO VENDOR (VENDORCODE, VENDORNAME) VALUES ('V1', 'Acme'), ('v2', 'Émile & Co')"));
    f.exec(
        QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERDATE, ORDERTYPE, ORDERTOTAL) VALUES ('A1', '2024-02-29', 'PO', 0.1)"));
    const QString target = f.dir.filePath(QStringLiteral("saved.mdb"));
    backupDatabase(f.path, target);
    auto copy = Database::open(target);
    QVERIFY(!copy->isServer());
    Statement q = copy->exec(
        QStringLiteral("SELECT group_concat(VENDORNAME, '|') FROM (SELECT VENDORNAME FROM VENDOR ORDER BY rowid)"), {}, "test");
    QVERIFY(q.next());
    QCOMPARE(q.text(0), QStringLiteral("Acme|Émile & Co"));
    Statement h = copy->exec(QStringLiteral("SELECT ORDERDATE, ORDERTOTAL FROM POHDR"), {}, "test");
    QVERIFY(h.next());
    QCOMPARE(h.text(0), QStringLiteral("2024-02-29"));
    QCOMPARE(h.number(1), 0.1);
}

// The connection goes while a desk is editing: the update is refused in the
// suite's words, the record keeps what was typed, and the retry stores it.
void TestServer::lostConnectionIsToldAndTheRetryStores()
{
    qmtest::Fixture f(qmtest::Engine::Server);
    f.exec(QStringLiteral("INSERT INTO VENDOR (VENDORCODE, VENDORNAME) VALUES ('V1', 'Acme')"));
    auto rs = Recordset::open(f.db, RecordSource::ofTable(QStringLiteral("VENDOR")));
    rs->moveFirst();
    rs->edit();
    rs->setValue(QStringLiteral("VENDORNAME"), QStringLiteral("Acme Supply"));
    dropConnections(f);
    try {
        rs->update();
        QFAIL("an update on a lost connection was reported as stored");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrConnection));
        QVERIFY2(e.description().contains(QStringLiteral("was lost")), qPrintable(e.description()));
    }
    QCOMPARE(rs->editMode(), Recordset::EditInProgress);
    QCOMPARE(rs->value(QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Acme Supply"));
    rs->update(); // the server is there again: a new connection is made
    QCOMPARE(f.scalar(QStringLiteral("SELECT VENDORNAME FROM VENDOR")).toString(), QStringLiteral("Acme Supply"));
}

// Lost in the middle of a multi-row change, none of it is stored, and the
// failure is never taken for a success.
void TestServer::lostConnectionInATransactionStoresNothing()
{
    qmtest::Fixture f(qmtest::Engine::Server);
    try {
        Database::Transaction tx(*f.db);
        f.db->exec(QStringLiteral("INSERT INTO Catagory (CatagoryDesc) VALUES ('first')"), {}, "test");
        dropConnections(f);
        f.db->exec(QStringLiteral("INSERT INTO Catagory (CatagoryDesc) VALUES ('second')"), {}, "test");
        tx.commit();
        QFAIL("a transaction on a lost connection was reported as stored");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrConnection));
    }
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Catagory")).toInt(), 0);
    f.exec(QStringLiteral("INSERT INTO Catagory (CatagoryDesc) VALUES ('again')"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Catagory")).toInt(), 1);
}

void TestServer::fileDialectInTheServersWords_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QByteArray>("server");
    QTest::newRow("numbered marks kept") << QByteArray("WHERE a = ?1 OR b = ?1 AND c = ?12")
                                         << QByteArray("WHERE a = $1 OR b = $1 AND c = $12");
    QTest::newRow("plain marks after numbered ones")
        << QByteArray("WHERE a = ?1 AND b = ?2 AND c IN (?, ?)") << QByteArray("WHERE a = $1 AND b = $2 AND c IN ($3, $4)");
    QTest::newRow("exact equality") << QByteArray("WHERE h.ORDERTYPE = ?1 COLLATE BINARY AND x = 1")
                                    << QByteArray("WHERE h.ORDERTYPE::text = $1::text AND x = 1");
    QTest::newRow("exact IS on a quoted name") << QByteArray("WHERE \"ITEMCODE\" IS ? COLLATE BINARY AND \"QTY\" IS ?")
                                               << QByteArray("WHERE \"itemcode\"::text IS NOT DISTINCT FROM $1::text AND "
                                                             "\"qty\" IS NOT DISTINCT FROM $2");
    QTest::newRow("IS NULL untouched") << QByteArray("WHERE a IS NULL AND b IS NOT NULL")
                                       << QByteArray("WHERE a IS NULL AND b IS NOT NULL");
    QTest::newRow("immediate transaction") << QByteArray("BEGIN IMMEDIATE") << QByteArray("BEGIN");
    QTest::newRow("empty fields sort first")
        << QByteArray("SELECT rowid FROM t ORDER BY \"VENDORNAME\", rowid LIMIT ?")
        << QByteArray("SELECT rowid FROM t ORDER BY \"vendorname\" NULLS FIRST, rowid LIMIT $1");
    QTest::newRow("and last when descending") << QByteArray("SELECT a FROM t ORDER BY a DESC, h.rowid")
                                              << QByteArray("SELECT a FROM t ORDER BY a DESC NULLS LAST, h.rowid");
}

void TestServer::fileDialectInTheServersWords()
{
    QFETCH(QByteArray, sql);
    QFETCH(QByteArray, server);
    QCOMPARE(PgConnection::serverSql(sql), server);
}

QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"

void TestServer::valuesOfEveryKindReadAsOnTheFile_data()
{
    // Each kind of value read as the file gives it, alone in its row and
    // beside a date.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("text");
    const QString withDate = QStringLiteral(", DATE '2024-02-29'");
    for (const QString &tail : {QString(), withDate}) {
        const char *form = tail.isEmpty() ? "alone" : "beside a date";
        auto row = [&](const char *name, const char *expr, const QVariant &v, const QByteArray &t) {
            QTest::addRow("%s %s", form, name) << QStringLiteral("SELECT %1%2").arg(QString::fromUtf8(expr), tail) << 0 << v << t;
        };
        row("double", "CAST(0.1 AS DOUBLE PRECISION) * 3", QVariant(0.1 * 3), "0.30000000000000004");
        row("large double", "CAST(-1.7976931348623157e308 AS DOUBLE PRECISION)", QVariant(-1.7976931348623157e308),
            "-1.7976931348623157e+308");
        row("float4", "CAST(0.5 AS REAL)", QVariant(0.5), "0.5");
        row("bigint", "CAST(-9007199254740993 AS BIGINT)", QVariant(qlonglong(-9007199254740993LL)), "-9007199254740993");
        row("integer", "CAST(2147483647 AS INTEGER)", QVariant(qlonglong(2147483647)), "2147483647");
        row("smallint", "CAST(-32768 AS SMALLINT)", QVariant(qlonglong(-32768)), "-32768");
        row("true", "1 = 1", QVariant(qlonglong(1)), "1");
        row("false", "1 = 2", QVariant(qlonglong(0)), "0");
        row("text", "CAST('\u00c9mile 12' AS TEXT)", QVariant(QStringLiteral("\u00c9mile 12")), "\xc3\x89mile 12");
        row("varchar", "CAST('A100' AS VARCHAR(10))", QVariant(QStringLiteral("A100")), "A100");
    }
    QTest::addRow("date") << QStringLiteral("SELECT 1.5::float8") + withDate << 1
                               << QVariant(QStringLiteral("2024-02-29")) << QByteArray("2024-02-29");
}

void TestServer::valuesOfEveryKindReadAsOnTheFile()
{
    QFETCH(QString, sql);
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    qmtest::serverDatabaseIn(dir.path());
    auto db = Database::open(Database::pathIn(dir.path()));
    // Run twice: once as a statement run once, then as one kept for reuse.
    for (int run = 0; run < 2; ++run) {
        Statement st = run == 0 ? db->prepare(sql, "test") : Statement();
        Statement &q = run == 0 ? st : db->cached(sql.toUtf8(), "test");
        Database::Reuse reuse(q);
        QVERIFY(q.next());
        QCOMPARE(q.value(column), value);
        QCOMPARE(q.utf8(column).toByteArray(), text);
        if (value.typeId() == QMetaType::Double)
            QCOMPARE(std::bit_cast<quint64>(q.number(column)), std::bit_cast<quint64>(value.toDouble()));
        if (value.typeId() == QMetaType::LongLong) {
            QCOMPARE(q.int64(column), value.toLongLong());
            QCOMPARE(q.number(column), value.toDouble());
        }
        QVERIFY(!q.next());
    }
}
