// The database file: the path rule, the nine tables and what they refuse,
// opening (never creating, never touching a foreign file), errors in the
// suite's own words, the transaction guard, the lock between programs and
// the compaction.
#include "database.h"
#include "fixture.h"
#include "recordset.h"
#include "schema.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <sqlite3.h>
#include <unistd.h>

using namespace qm;

namespace {

QStringList names(std::initializer_list<const char *> l)
{
    QStringList out;
    for (const char *s : l)
        out << QString::fromUtf8(s);
    return out;
}

// A file that cannot be read gives the same empty result as an empty file. Tests that must tell
// the two apart also ask QFile::exists.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. The data is flushed when f goes out of scope, so it is on the
// file by the time the caller goes on.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// SQL through a connection of the engine's own, as another tool would.
void rawExec(const QString &path, const char *sql)
{
    // Goes round Database altogether, so none of its checks run. The create flag lets the tests
    // make a foreign database from nothing.
    sqlite3 *h = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
             SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &err);
    // The message is copied before sqlite3_free releases it, and the handle is closed before the
    // check, since a failing QVERIFY2 returns at once. Closing the last connection also lets
    // SQLite remove the -wal and -shm files of a database in WAL mode.
    const QString msg = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    sqlite3_close(h);
    QVERIFY2(rc == SQLITE_OK, qPrintable(msg));
}

// Tells whether one of the files SQLite keeps beside a database is there: the write-ahead log, its
// shared memory or the rollback journal.
bool siblingsLeft(const QString &path)
{
    return QFile::exists(path + QStringLiteral("-wal")) || QFile::exists(path + QStringLiteral("-shm"))
           || QFile::exists(path + QStringLiteral("-journal"));
}

// Runs f and returns the DbError it throws; fails the test when none.
template <typename F>
DbError errorOf(F f)
{
    // Only DbError is caught; another exception leaves through the caller. When f throws nothing,
    // the error returned has number 0, which matches none of the codes the callers expect, so
    // their comparison fails.
    try {
        f();
    } catch (const DbError &e) {
        return e;
    }
    return DbError(0, QStringLiteral("no error"));
}

// The other program of the locking tests.
struct Peer {
    QProcess p;
    // Starts the peer and waits for its first line. The peer prints that line once it holds its
    // lock or transaction, so after a constructor that leaves ok true the test can rely on the
    // file being held. If the peer does not start or stays silent, line is empty and ok is false.
    Peer(const QStringList &args, const char *expect)
    {
        p.start(QStringLiteral(ENGINE_PEER), args);
        if (!p.waitForStarted(5000) || !p.waitForReadyRead(10000))
            return;
        line = QString::fromUtf8(p.readLine()).trimmed();
        ok = line == QString::fromLatin1(expect);
    }
    // In its "open" mode the peer sleeps in an endless loop, so it has to be killed when a test
    // leaves, also when a failed check makes it leave early.
    ~Peer()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    void killHard()
    {
        p.kill(); // SIGKILL: no clean-up of any kind in the peer
        // Waits until the process has really ended; only then are its locks sure to be gone and
        // may the caller check for that.
        p.waitForFinished(5000);
    }
    // The first line the peer printed, without its newline. After a refusal it holds the peer's
    // "error" line with the number and text, which makes it the message to show when a check
    // fails.
    QString line;
    bool ok = false;
};

} // namespace

// The class has no data members. A test that needs a database makes its own, through a Fixture or
// in a QTemporaryDir, so the tests do not depend on the order they run in.
class TestDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathRule_data();
    void pathRule();
    void defaultPathIsInTheWorkingDirectory();
    void nineTablesWithTheirFields();
    void keysAndIndexes();
    void refusedValues_data();
    void refusedValues();
    void acceptedValues();
    void duplicateKeysIgnoreCase_data();
    void duplicateKeysIgnoreCase();
    void missingFileIsNotCreated_data();
    void missingFileIsNotCreated();
    void foreignFileIsRefusedAndLeftUnchanged_data();
    void foreignFileIsRefusedAndLeftUnchanged();
    void openedFileIsInWalMode();
    void pathWithSpecialCharacters();
    void fullDiskIsToldInOwnWords();
    void readOnlyIsToldInOwnWords();
    void readOnlyFile();
    void lockedDatabaseIsToldAfterTheBusyTimeout();
    void busyTimeoutWaitsForAnotherProgram();
    void transactionRollsBackOnException();
    void transactionCommits();
    void failedInnerStepRollsBackTheWhole();
    void createRefusesAnExistingFile();
    void lockIsHeldByEveryOpenDatabase();
    void lockGoesWithAKilledProcess();
    void openWaitsWhileACompactionRuns();
    void compactIntoANewFile();
    void compactIsRefused_data();
    void compactIsRefused();
};

void TestDatabase::pathRule_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("path");
    QTest::newRow("root") << "/"
                          << "/orders.mdb";
    QTest::newRow("folder") << "/srv/shop"
                            << "/srv/shop/orders.mdb";
    // A folder given with its separator must not end up with two of them; the root folder above is
    // the same case.
    QTest::newRow("folder with separator") << "/srv/shop/"
                                           << "/srv/shop/orders.mdb";
    QTest::newRow("blank in name") << "/srv/my shop"
                                   << "/srv/my shop/orders.mdb";
}

// Compares text only: the folders named in the rows need not exist.
void TestDatabase::pathRule()
{
    QFETCH(QString, dir);
    QFETCH(QString, path);
    QCOMPARE(Database::pathIn(dir), path);
}

void TestDatabase::defaultPathIsInTheWorkingDirectory()
{
    QTemporaryDir dir;
    qmtest::InDir in(dir.path());
    QCOMPARE(Database::defaultPath(), QDir::currentPath() + QStringLiteral("/orders.mdb"));
    // An empty folder name stands for the working directory.
    QCOMPARE(Database::pathIn(QString()), Database::defaultPath());
    {
        // At the root, currentPath() already ends in a slash, so plain joining would give
        // "//orders.mdb". The inner block puts the working directory back before the outer guard
        // ends.
        qmtest::InDir root(QStringLiteral("/"));
        QCOMPARE(Database::defaultPath(), QStringLiteral("/orders.mdb"));
    }
}

void TestDatabase::nineTablesWithTheirFields()
{
    qmtest::Fixture f;
    // The star stands for the party of the order: "*CODE" becomes VENDORCODE in POHDR and
    // CUSTOMERCODE in QTHDR. The other fields of the two headers are the same.
    const QStringList header =
        names({"ORDERNO", "ORDERDATE", "ORDERTYPE", "*CODE", "*NAME", "SHIPTOCODE", "SHIPTONAME", "SHIPVIA", "TERMS",
               "CONTACTNAME", "COMMENTS", "ORDERTOTAL", "TAXABLETOTAL", "SALESTAX", "TAXRATE", "MISCAMOUNT", "SHIPPING"});
    const QStringList line = names(
        {"ORDERNO", "LINENO", "ITEMCODE", "ORDERQTY", "UNITTYPE", "ITEMDESC1", "ITEMDESC2", "ITEMPRICE", "EXTENDAMT", "TAXABLE"});
    const QStringList party = names({"*CODE", "*NAME", "ADDRESS", "CITY", "ST", "ZIPCODE", "PHONE", "FAX", "CONTACT"});
    // Takes the list by value, so header and party keep their stars for the second use.
    auto with = [](QStringList l, const char *prefix) {
        for (QString &s : l)
            s.replace(QLatin1Char('*'), QString::fromLatin1(prefix));
        return l;
    };
    // The lists are in column order, and the comparison below is by position: a field moved within
    // its table fails the test just as a missing one does.
    const QList<std::pair<QString, QStringList>> expected = {
        {QStringLiteral("POHDR"), with(header, "VENDOR")},
        {QStringLiteral("PODET"), line},
        {QStringLiteral("QTHDR"), with(header, "CUSTOMER")},
        {QStringLiteral("QTDET"), line},
        {QStringLiteral("INVENT"),
         names({"ITEMCODE", "ITEMDESC1", "ITEMDESC2", "UNITTYPE", "UNITCOST", "MARKUP", "SUGGESTED", "SELLPRICE", "PROFIT",
                "MARGIN", "CATAGORY", "VENDORCODE", "INVENTQTY", "INVENTVALUE", "INVENTCOST"})},
        {QStringLiteral("VENDOR"), with(party, "VENDOR")},
        {QStringLiteral("CUSTOMER"), with(party, "CUSTOMER")},
        {QStringLiteral("Company"), names({"CompanyName", "Address", "City", "ST", "ZipCode", "Phone", "Fax", "SalesTax"})},
        {QStringLiteral("Catagory"), names({"CatagoryDesc"})},
    };
    // Guards against additional tables, which the loop below would not notice. Tables that SQLite
    // adds for itself, such as sqlite_sequence, would be counted too.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table'")).toInt(), 9);
    for (const auto &[table, fields] : expected) {
        qm::Statement q = f.db->exec(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table}, "test");
        QStringList got;
        while (q.next()) {
            got << q.value(0).toString();
            const QString name = q.value(0).toString().toUpper();
            const QString type = q.value(1).toString();
            // Looks the field up by its upper-case name, so CatagoryDesc is asked for as
            // CATAGORYDESC. This ties the type in the file to the type in the schema's own
            // description.
            const FieldDef *def = schema::table(table).field(name);
            QVERIFY(def);
            QCOMPARE(type, def->type == FieldType::Number ? QStringLiteral("REAL") : QStringLiteral("TEXT"));
        }
        QCOMPARE(got, fields);
    }
}

void TestDatabase::keysAndIndexes()
{
    qmtest::Fixture f;
    // field -> unique?, for every index of the file
    QHash<QString, bool> indexed;
    // The joins give one row for each column of each index. The word "unique" is quoted because it
    // is an SQL keyword.
    qm::Statement q = f.db->exec(QStringLiteral("SELECT m.name, il.\"unique\", ii.name FROM sqlite_schema m "
                                                "JOIN pragma_index_list(m.name) il JOIN pragma_index_info(il.name) ii "
                                                "WHERE m.type = 'table'"),
                                 {}, "test");
    // Builds keys such as "POHDR.ORDERNO" in capitals, so the spelling in the file does not
    // matter. If two indexes cover one field, the later row replaces the earlier.
    while (q.next())
        indexed.insert(q.value(0).toString().toUpper() + QLatin1Char('.') + q.value(2).toString().toUpper(),
                       q.value(1).toInt() != 0);
    // The default of false makes a missing index fail in the same way as one that is not unique.
    for (const char *key : {"POHDR.ORDERNO", "QTHDR.ORDERNO", "INVENT.ITEMCODE", "VENDOR.VENDORCODE", "CUSTOMER.CUSTOMERCODE"})
        QVERIFY2(indexed.value(QString::fromLatin1(key), false), key);
    for (const char *plain : {"PODET.ORDERNO", "QTDET.ORDERNO"}) {
        // Presence is asked for separately, because value() also gives false for a field without
        // an index and the next check alone would then pass.
        QVERIFY2(indexed.contains(QString::fromLatin1(plain)), plain);
        QVERIFY2(!indexed.value(QString::fromLatin1(plain)), plain);
    }
    QVERIFY(!indexed.contains(QStringLiteral("PODET.LINENO")));
    // Two lines of one order may carry one line number; POHDR and QTHDR
    // numbers are independent.
    f.exec(QStringLiteral("INSERT INTO PODET (ORDERNO, LINENO) VALUES ('1', 10), ('1', 10)"));
    // The lines of order 1 went in before this header, so a line must be accepted while its order
    // has no header yet.
    f.exec(QStringLiteral("INSERT INTO POHDR (ORDERNO) VALUES ('1')"));
    f.exec(QStringLiteral("INSERT INTO QTHDR (ORDERNO) VALUES ('1')"));
}

// Each row is one value that the file itself must refuse, with the error number and the exact text
// the user is to read.
void TestDatabase::refusedValues_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    const QString longNo = QStringLiteral("The text given for ORDERNO is too long; the field holds at most 7 characters.");
    const QString badDate = QStringLiteral("The value given for ORDERDATE is not a valid date.");
    const QString badQty = QStringLiteral("The value given for ORDERQTY is not a number; the field takes numbers only.");
    // Eight characters against a limit of seven, the shortest text that is too long.
    QTest::newRow("order number too long") << "POHDR"
                                           << "ORDERNO" << QVariant(QStringLiteral("12345678")) << int(ErrTooLong) << longNo;
    QTest::newRow("taxable flag too long") << "PODET"
                                           << "TAXABLE" << QVariant(QStringLiteral("TT")) << int(ErrTooLong)
                                           << "The text given for TAXABLE is too long; the field holds at most 1 characters.";
    // The form is right but the day does not exist, so checking the pattern of digits and dashes
    // is not enough.
    QTest::newRow("30 February") << "POHDR"
                                 << "ORDERDATE" << QVariant(QStringLiteral("2023-02-30")) << int(ErrConversion) << badDate;
    QTest::newRow("short date in the file") << "POHDR"
                                            << "ORDERDATE" << QVariant(QStringLiteral("01/02/2024")) << int(ErrConversion)
                                            << badDate;
    QTest::newRow("date without zeros") << "POHDR"
                                        << "ORDERDATE" << QVariant(QStringLiteral("2024-1-2")) << int(ErrConversion) << badDate;
    QTest::newRow("year 0") << "POHDR"
                            << "ORDERDATE" << QVariant(QStringLiteral("0000-01-01")) << int(ErrConversion) << badDate;
    // A bare number is refused even though its digits read as a date; only text of the form
    // YYYY-MM-DD passes.
    QTest::newRow("date as a number") << "POHDR"
                                      << "ORDERDATE" << QVariant(20240102) << int(ErrConversion) << badDate;
    QTest::newRow("date with time") << "POHDR"
                                    << "ORDERDATE" << QVariant(QStringLiteral("2024-01-02 10:00")) << int(ErrConversion)
                                    << badDate;
    QTest::newRow("letters for a number") << "PODET"
                                          << "ORDERQTY" << QVariant(QStringLiteral("abc")) << int(ErrConversion) << badQty;
    QTest::newRow("separators for a number") << "PODET"
                                             << "ORDERQTY" << QVariant(QStringLiteral("1,234")) << int(ErrConversion) << badQty;
    // Empty text is not the same as no value: it is refused as not being a number and is not
    // turned into 0.
    QTest::newRow("empty text for a number") << "PODET"
                                             << "ORDERQTY" << QVariant(QStringLiteral("")) << int(ErrConversion) << badQty;
    // A QByteArray reaches the engine as a blob. The length is given explicitly, so the bytes are
    // taken by count and not as a C string.
    QTest::newRow("bytes for text") << "VENDOR"
                                    << "VENDORNAME" << QVariant(QByteArray("\x01\x02", 2)) << int(ErrConversion)
                                    << "The value given for VENDORNAME is not text.";
    QTest::newRow("bytes for text without width")
        << "POHDR"
        << "VENDORCODE" << QVariant(QByteArray("\x01", 1)) << int(ErrConversion) << "The value given for VENDORCODE is not text.";
}

void TestDatabase::refusedValues()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, number);
    QFETCH(QString, description);
    qmtest::Fixture f;
    // Table and field come from this test's own fixed table.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(schema::quoteIdent(table), schema::quoteIdent(field));
    const DbError e = errorOf([&] { f.db->exec(sql, {value}, "insert"); });
    QCOMPARE(e.number(), number);
    QCOMPARE(e.description(), description);
    // The last argument given to exec comes back as the error's where().
    QCOMPARE(e.where(), QStringLiteral("insert"));
    // A refused insert must leave no row behind, not even one with the field empty.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(schema::quoteIdent(table))).toInt(), 0);
}

void TestDatabase::acceptedValues()
{
    qmtest::Fixture f;
    // Values close to the limits: seven characters for ORDERNO, and 29 February in a leap year.
    // The name is 40 characters but 80 bytes in UTF-8, so a width counted in bytes would come out
    // twice as large.
    f.exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERDATE, VENDORNAME, ORDERTOTAL) VALUES (?, ?, ?, ?)"),
           {QStringLiteral("1234567"), QStringLiteral("2024-02-29"), QString(40, QChar(0x00E9)), QStringLiteral("12.5")});
    // The amount was given as the text "12.5" and the quantity below as the integer 3. Both must
    // be stored as real numbers, so that later arithmetic and comparison do not depend on how a
    // value was handed in.
    QCOMPARE(f.scalar(QStringLiteral("SELECT typeof(ORDERTOTAL) || ' ' || ORDERTOTAL FROM POHDR")).toString(),
             QStringLiteral("real 12.5"));
    f.exec(QStringLiteral("INSERT INTO PODET (ORDERNO, ORDERQTY) VALUES (?, ?)"), {QStringLiteral("1"), 3});
    QCOMPARE(f.scalar(QStringLiteral("SELECT typeof(ORDERQTY) FROM PODET")).toString(), QStringLiteral("real"));
}

void TestDatabase::duplicateKeysIgnoreCase_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::newRow("purchase order number") << "POHDR"
                                           << "ORDERNO";
    QTest::newRow("sales order number") << "QTHDR"
                                        << "ORDERNO";
    QTest::newRow("item code") << "INVENT"
                               << "ITEMCODE";
    QTest::newRow("vendor id") << "VENDOR"
                               << "VENDORCODE";
    QTest::newRow("customer id") << "CUSTOMER"
                                 << "CUSTOMERCODE";
}

// Stores "a100" and then tries "A100", which must count as the same key. The error has to name the
// field, so the text is built from the row's field.
void TestDatabase::duplicateKeysIgnoreCase()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    qmtest::Fixture f;
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(schema::quoteIdent(table), schema::quoteIdent(field));
    f.exec(sql, {QStringLiteral("a100")});
    const DbError e = errorOf([&] { f.db->exec(sql, {QStringLiteral("A100")}, "insert"); });
    QCOMPARE(e.number(), int(ErrDuplicateKey));
    QCOMPARE(e.description(), QStringLiteral("Another record already has this %1; each record needs its own.").arg(field));
    // A longer key that merely begins with an existing one is a different key and must go in.
    f.exec(sql, {QStringLiteral("a1000")});
}

void TestDatabase::missingFileIsNotCreated_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("in the folder") << "orders.mdb";
    QTest::newRow("in a missing folder") << "gone/orders.mdb";
}

// Opening must fail without leaving a trace. The empty listing at the end also shows that the
// missing folder "gone" was not made on the way.
void TestDatabase::missingFileIsNotCreated()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    const QString path = dir.filePath(relative);
    const DbError e = errorOf([&] { Database::open(path); });
    QCOMPARE(e.number(), int(ErrFileNotFound));
    QVERIFY2(e.description().contains(path), qPrintable(e.description()));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!siblingsLeft(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestDatabase::foreignFileIsRefusedAndLeftUnchanged_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description"); // %1: the path
    const QString notOurs = QStringLiteral("'%1' is not an order database (unrecognized file format).");
    QTest::newRow("empty file") << "empty" << int(ErrNotADatabase) << "'%1' is empty: it is not an order database.";
    QTest::newRow("text file") << "text" << int(ErrNotADatabase) << notOurs;
    QTest::newRow("short file") << "short" << int(ErrNotADatabase) << notOurs;
    QTest::newRow("another program's database")
        << "foreign" << int(ErrNotADatabase) << "'%1' is a database of another program, not an order database.";
    QTest::newRow("another program's database in wal mode")
        << "foreign-wal" << int(ErrNotADatabase) << "'%1' is a database of another program, not an order database.";
    QTest::newRow("made by a newer version")
        << "newer" << int(ErrNotADatabase) << "'%1' was made by a newer version of the suite and cannot be opened by this one.";
    QTest::newRow("a table missing") << "no-table" << int(ErrNotADatabase) << "'%1' is damaged: its table Catagory is missing.";
    QTest::newRow("a field missing") << "no-field" << int(ErrNotADatabase)
                                     << "'%1' is damaged: its table Catagory has no field CatagoryDesc.";
    QTest::newRow("damaged schema page") << "damaged" << int(ErrNotADatabase)
                                         << "The database '%1' is damaged or is not an order database.";
    QTest::newRow("truncated") << "truncated" << int(ErrNotADatabase)
                               << "The database '%1' is damaged or is not an order database.";
    QTest::newRow("a folder") << "folder" << int(ErrNotADatabase) << "'%1' is not a file.";
}

// Builds the file its row names, tries to open it, and compares the bytes before and after. The
// last branch starts from a real database and spoils it in one respect, so each check made on
// opening is met by itself.
void TestDatabase::foreignFileIsRefusedAndLeftUnchanged()
{
    QFETCH(QString, kind);
    QFETCH(int, number);
    QFETCH(QString, description);
    QTemporaryDir dir;
    const QString path = Database::pathIn(dir.path());
    if (kind == QStringLiteral("empty")) {
        writeFile(path, {});
    } else if (kind == QStringLiteral("text")) {
        writeFile(path, QByteArrayLiteral("ORDERNO,VENDORNAME\n1001,Smith\n"));
    } else if (kind == QStringLiteral("short")) {
        // These are the 15 characters a SQLite file starts with, but without the zero byte that
        // ends them and the rest of the 100-byte header.
        writeFile(path, QByteArrayLiteral("SQLite format 3"));
    } else if (kind == QStringLiteral("foreign")) {
        rawExec(path, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');");
    } else if (kind == QStringLiteral("foreign-wal")) {
        // The table carries a name the suite uses too, so one matching table is not enough to
        // accept a file. The WAL mode matters because reading such a database can create files
        // beside it.
        rawExec(path, "PRAGMA journal_mode = WAL; CREATE TABLE POHDR (ORDERNO TEXT); INSERT INTO POHDR VALUES ('1');");
    } else if (kind == QStringLiteral("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else {
        Database::create(path);
        if (kind == QStringLiteral("newer")) {
            // 99 stands for a version above the one this program knows.
            rawExec(path, "PRAGMA user_version = 99;");
        } else if (kind == QStringLiteral("no-table")) {
            rawExec(path, "DROP TABLE Catagory;");
        } else if (kind == QStringLiteral("no-field")) {
            rawExec(path, "ALTER TABLE Catagory RENAME COLUMN CatagoryDesc TO Other;");
        } else {
            QByteArray bytes = contents(path);
            // Both kinds of damage below need a file longer than two pages of 4096 bytes; with a
            // shorter one they would hit something else or nothing.
            QVERIFY(bytes.size() > 8192);
            // Overwrites bytes 100 to 3999. The 100-byte header before them stays whole, so the
            // file still passes for SQLite and the damage shows only when the schema is read. The
            // other case keeps 4096 + 512 = 4608 bytes, so the file ends within its second page.
            if (kind == QStringLiteral("damaged"))
                bytes.replace(100, 3900, QByteArray(3900, '\xA5'));
            else
                bytes.truncate(4096 + 512);
            writeFile(path, bytes);
        }
    }
    // No side files may exist before the attempt; otherwise those found afterwards could not be
    // put down to open().
    QVERIFY(!siblingsLeft(path));
    const QByteArray before = contents(path);
    const DbError e = errorOf([&] { Database::open(path); });
    QCOMPARE(e.number(), number);
    QCOMPARE(e.description(), description.arg(path));
    // For the folder row contents() is empty both times, so there the comparison adds nothing; the
    // error number and text carry that row.
    QCOMPARE(contents(path), before);
    QVERIFY(!siblingsLeft(path));
    // The refusal leaves no lock behind.
    QVERIFY(!isOpenElsewhere(path));
}

void TestDatabase::openedFileIsInWalMode()
{
    qmtest::Fixture f;
    QCOMPARE(f.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

void TestDatabase::pathWithSpecialCharacters()
{
    QTemporaryDir dir;
    // The characters #, ?, %, & and = have a meaning in the URI form of a SQLite file name, and
    // %25 would be decoded to a single %. The quotes and the semicolon would upset a path pasted
    // into SQL.
    const QString folder = dir.filePath(QStringLiteral("shop #1 ?%25&=; 'x'"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = Database::pathIn(folder);
    Database::create(path);
    {
        // The inner block closes this database, so the row read below has come back from the file
        // at that path and not from an open connection.
        auto db = Database::open(path);
        db->exec(QStringLiteral("INSERT INTO Catagory VALUES ('Paint')"), {}, "add");
    }
    auto again = Database::open(path);
    qm::Statement q = again->exec(QStringLiteral("SELECT CatagoryDesc FROM Catagory"), {}, "read");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Paint"));
    // Nothing was made under a name cut at one of the characters.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QFileInfo(folder).fileName()});
}

void TestDatabase::fullDiskIsToldInOwnWords()
{
    qmtest::Fixture f;
    // The engine's own cap on the file's size stands in for a full disk.
    const int pages = f.scalar(QStringLiteral("PRAGMA page_count")).toInt();
    // The cap is the present number of pages, so the file cannot grow. The 2000 rows below hold
    // 20,000 bytes of text alone, more than the room left in the existing pages.
    f.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    const DbError e = errorOf([&] {
        // The guard makes the count of 0 below possible: the rows that still fitted before the
        // failure are rolled back with it.
        Database::Transaction tx(*f.db);
        for (int i = 0; i < 2000; ++i)
            f.db->exec(QStringLiteral("INSERT INTO Catagory (CatagoryDesc) VALUES (?)"), {QStringLiteral("0123456789")}, "add");
        tx.commit();
    });
    QCOMPARE(e.number(), int(ErrDiskFull));
    QCOMPARE(e.description(), QStringLiteral("The disk is full; the change was not stored."));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Catagory")).toInt(), 0);
}

void TestDatabase::readOnlyIsToldInOwnWords()
{
    qmtest::Fixture f;
    // Makes this connection alone refuse writes. File permissions play no part, so the case is
    // covered for the superuser too, where readOnlyFile is skipped.
    f.exec(QStringLiteral("PRAGMA query_only = 1"));
    const DbError e = errorOf([&] { f.db->exec(QStringLiteral("INSERT INTO Catagory VALUES ('x')"), {}, "add"); });
    QCOMPARE(e.number(), int(ErrReadOnly));
    QCOMPARE(e.description(), QStringLiteral("The database '%1' is read-only; changes cannot be stored.").arg(f.path));
}

void TestDatabase::readOnlyFile()
{
    if (::geteuid() == 0)
        QSKIP("file permissions do not bind the superuser");
    QTemporaryDir dir;
    const QString path = Database::pathIn(dir.path());
    Database::create(path);
    // Done after create(), which has to write. Opening and reading the file must still work; only
    // storing a change may fail.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    auto db = Database::open(path);
    auto rs = Recordset::open(db, RecordSource::ofTable(QStringLiteral("Catagory")));
    QCOMPARE(rs->recordCount(), 0);
    rs->addNew();
    rs->setValue(QStringLiteral("CatagoryDesc"), QStringLiteral("Paint"));
    // Only update() is wrapped. An error already thrown by addNew() or setValue() would leave the
    // test as an uncaught exception, so the refusal has to come at the moment of storing.
    const DbError e = errorOf([&] { rs->update(); });
    QCOMPARE(e.number(), int(ErrReadOnly));
}

void TestDatabase::lockedDatabaseIsToldAfterTheBusyTimeout()
{
    qmtest::Fixture f;
    // A second connection in this same process is enough here: SQLite allows one writer at a time,
    // whichever connection it is.
    auto other = Database::open(f.path);
    Database::Transaction holding(*other);
    other->exec(QStringLiteral("INSERT INTO Catagory VALUES ('x')"), {}, "hold");
    // A short timeout, so that the two refusals below do not each wait for the full default.
    f.db->setBusyTimeout(50);
    const DbError e = errorOf([&] { f.db->exec(QStringLiteral("INSERT INTO Catagory VALUES ('y')"), {}, "add"); });
    QCOMPARE(e.number(), int(ErrLocked));
    QCOMPARE(e.description(), QStringLiteral("The data is locked by another program of the suite; try again in a moment."));
    // The guard itself must fail, before a statement is run in it. A transaction that took the
    // write lock only at its first write would get past this point.
    const DbError begin = errorOf([&] { Database::Transaction tx(*f.db); });
    QCOMPARE(begin.number(), int(ErrLocked));
    // After a failed start nothing may be left open, or later statements would run in a
    // transaction that nobody ends.
    QVERIFY(!f.db->inTransaction());
    // Readers are not held up by the writer.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Catagory")).toInt(), 0);
}

void TestDatabase::busyTimeoutWaitsForAnotherProgram()
{
    qmtest::Fixture f;
    // The constructor returns once the peer has printed "writing", so its insert is done and its
    // transaction still open when ours begins to wait.
    Peer peer({QStringLiteral("write"), f.path, QStringLiteral("300")}, "writing");
    QVERIFY2(peer.ok, qPrintable(peer.line));
    // The default timeout outlasts the other program's short transaction.
    f.exec(QStringLiteral("INSERT INTO Catagory VALUES ('mine')"));
    QVERIFY(peer.p.waitForFinished(5000));
    QCOMPARE(peer.p.exitCode(), 0);
    // One row from the peer and one from here: neither program's insert was lost.
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Catagory")).toInt(), 2);
}

void TestDatabase::transactionRollsBackOnException()
{
    qmtest::Fixture f;
    try {
        Database::Transaction tx(*f.db);
        f.db->exec(QStringLiteral("INSERT INTO Catagory VALUES ('a')"), {}, "add");
        QVERIFY(f.db->inTransaction());
        throw std::runtime_error("stop");
    } catch (const std::runtime_error &) {}
    // The exception destroys tx before the handler runs, and a guard that goes without commit()
    // rolls back.
    QVERIFY(!f.db->inTransaction());
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Catagory")).toInt(), 0);
    // A refused value inside the guard takes the rows before it along.
    const DbError e = errorOf([&] {
        Database::Transaction tx(*f.db);
        f.db->exec(QStringLiteral("INSERT INTO POHDR (ORDERNO) VALUES ('1')"), {}, "add");
        // The same number again is refused. The first insert was valid by itself but must go as
        // well, since commit() is not reached.
        f.db->exec(QStringLiteral("INSERT INTO POHDR (ORDERNO) VALUES ('1')"), {}, "add");
        tx.commit();
    });
    QCOMPARE(e.number(), int(ErrDuplicateKey));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM POHDR")).toInt(), 0);
}

void TestDatabase::transactionCommits()
{
    qmtest::Fixture f;
    {
        Database::Transaction outer(*f.db);
        {
            // The guards nest on one connection. Each level has to be committed, and the outer
            // commit ends the transaction.
            Database::Transaction inner(*f.db);
            f.db->exec(QStringLiteral("INSERT INTO Catagory VALUES ('a')"), {}, "add");
            inner.commit();
        }
        outer.commit();
    }
    // Opened only after the commit, so the query also runs on a connection that had no part in the
    // transaction.
    auto other = Database::open(f.path);
    QCOMPARE(other->exec(QStringLiteral("SELECT count(*) FROM Catagory"), {}, "count").next(), true);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Catagory")).toInt(), 1);
}

void TestDatabase::failedInnerStepRollsBackTheWhole()
{
    qmtest::Fixture f;
    const DbError e = errorOf([&] {
        Database::Transaction outer(*f.db);
        f.db->exec(QStringLiteral("INSERT INTO Catagory VALUES ('a')"), {}, "add");
        try {
            // The inner guard is destroyed without a commit. That spoils the outer transaction as
            // well, although the handler below swallows the exception.
            Database::Transaction inner(*f.db);
            f.db->exec(QStringLiteral("INSERT INTO Catagory VALUES ('b')"), {}, "add");
            throw std::runtime_error("inner step fails");
        } catch (const std::runtime_error &) {
            // caught by a caller that carries on
        }
        // This commit must throw ErrInnerFailed. Storing "a" without "b" would leave half of what
        // belongs together, with nobody told.
        outer.commit();
    });
    QCOMPARE(e.number(), int(ErrInnerFailed));
    QVERIFY(!f.db->inTransaction());
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Catagory")).toInt(), 0);
    // The next transaction is a fresh one.
    Database::Transaction tx(*f.db);
    // The failure mark must not outlive the transaction it belongs to: this row is stored, and the
    // count is 1.
    f.db->exec(QStringLiteral("INSERT INTO Catagory VALUES ('c')"), {}, "add");
    tx.commit();
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Catagory")).toInt(), 1);
}

void TestDatabase::createRefusesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = Database::pathIn(dir.path());
    // The content is no database at all, so the refusal must rest on the file being there and not
    // on what it holds.
    writeFile(path, QByteArrayLiteral("precious"));
    const DbError e = errorOf([&] { Database::create(path); });
    QCOMPARE(e.number(), int(ErrFileExists));
    QCOMPARE(contents(path), QByteArrayLiteral("precious"));
}

void TestDatabase::lockIsHeldByEveryOpenDatabase()
{
    qmtest::Fixture f;
    // Our own open database does not count as another program...
    QVERIFY(!isOpenElsewhere(f.path));
    // ...but keeps the compaction out all the same.
    QCOMPARE(errorOf([&] { ExclusiveLock::acquire(f.path); }).number(), int(ErrLocked));
    {
        // With POSIX record locks, closing one descriptor of a file drops all the locks the
        // process has on it. Opening and closing a second database checks that the first one's
        // lock survives this.
        auto second = Database::open(f.path);
        QVERIFY(!isOpenElsewhere(f.path));
    }
    // The first database still holds the lock after the second one went.
    Peer peer({QStringLiteral("exclusive"), f.path, QStringLiteral("0")}, "locked");
    // Here the peer is meant to fail. Its first line is then "error", the number and the text, and
    // the number must be the one for a locked file.
    QVERIFY(!peer.ok);
    QVERIFY2(peer.line.startsWith(QStringLiteral("error %1").arg(int(ErrLocked))), qPrintable(peer.line));
    // Gives up the last open database of this process; only then can the exclusive lock be had.
    f.db.reset();
    auto lock = ExclusiveLock::acquire(f.path);
    QVERIFY(lock);
    // The exclusive lock also shuts out an open from the same process. Since it is held to the end
    // of the test, open() gives up with its own error number, distinct from ErrLocked.
    QCOMPARE(errorOf([&] { Database::open(f.path); }).number(), int(ErrCompacting));
}

void TestDatabase::lockGoesWithAKilledProcess()
{
    qmtest::Fixture f;
    // Closes the test's own database, so that the peer is the only holder and the results below
    // speak of it alone.
    f.db.reset();
    Peer peer({QStringLiteral("open"), f.path}, "open");
    QVERIFY2(peer.ok, qPrintable(peer.line));
    QVERIFY(isOpenElsewhere(f.path));
    const DbError e = errorOf([&] { ExclusiveLock::acquire(f.path); });
    QCOMPARE(e.number(), int(ErrLocked));
    QCOMPARE(e.description(), QStringLiteral("'%1' is open in another program of the suite.").arg(f.path));
    const QString dst = QFileInfo(f.path).dir().filePath(QStringLiteral("ordbkp.mdb"));
    // The compaction is held off by the same lock, and must find that out before it makes the
    // destination.
    QCOMPARE(errorOf([&] { Database::compactDatabase(f.path, dst); }).number(), int(ErrLocked));
    QVERIFY(!QFile::exists(dst));
    peer.killHard();
    // The killed peer had no chance to tidy up, so the lock must be one that ends with its process
    // and not a mark left in the folder.
    QVERIFY(!isOpenElsewhere(f.path));
    auto lock = ExclusiveLock::acquire(f.path);
    QVERIFY(lock);
}

void TestDatabase::openWaitsWhileACompactionRuns()
{
    qmtest::Fixture f;
    f.db.reset();
    Peer peer({QStringLiteral("exclusive"), f.path, QStringLiteral("400")}, "locked");
    QVERIFY2(peer.ok, qPrintable(peer.line));
    // The clock starts only after the peer's line has been read, so some of its 400 ms are already
    // gone. Asking for 200 leaves room for that and still shows that open() waited.
    QElapsedTimer t;
    t.start();
    auto db = Database::open(f.path);
    QVERIFY(db);
    QVERIFY(t.elapsed() >= 200);
}

void TestDatabase::compactIntoANewFile()
{
    qmtest::Fixture f;
    {
        // One transaction for the 3000 rows; committing each by itself would be far slower.
        Database::Transaction tx(*f.db);
        for (int i = 0; i < 3000; ++i)
            f.db->exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, COMMENTS) VALUES (?, ?)"),
                       {QString::number(i), QString(50, QLatin1Char('x'))}, "fill");
        tx.commit();
    }
    // Leaves the orders 0 to 9, ten rows. ORDERNO is text, so without the cast the comparison
    // would go by characters, where "9" comes after "10". The deleted rows leave free pages in the
    // file, which is why the compacted copy must be smaller.
    f.exec(QStringLiteral("DELETE FROM POHDR WHERE CAST(ORDERNO AS INTEGER) >= 10"));
    // The compaction needs the exclusive lock, which an open database of this same process would
    // refuse it.
    f.db.reset();
    const QString dst = QFileInfo(f.path).dir().filePath(QStringLiteral("ordbkp.mdb"));
    Database::compactDatabase(f.path, dst);
    QVERIFY(QFileInfo(dst).size() < QFileInfo(f.path).size());
    QVERIFY(!siblingsLeft(dst));
    // Nothing of the old file lingers beside it that could be read into a
    // copy put in its place.
    QVERIFY(!siblingsLeft(f.path));
    auto copy = Database::open(dst);
    QCOMPARE(copy->exec(QStringLiteral("SELECT count(*) FROM POHDR"), {}, "count").next(), true);
    qm::Statement q = copy->exec(QStringLiteral("SELECT count(*) FROM POHDR"), {}, "count");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 10);
    // The copy is still one of ours: keys and checks came along.
    QCOMPARE(errorOf([&] { copy->exec(QStringLiteral("INSERT INTO POHDR (ORDERNO) VALUES ('1')"), {}, "add"); }).number(),
             int(ErrDuplicateKey));
    QCOMPARE(errorOf([&] { copy->exec(QStringLiteral("INSERT INTO POHDR (ORDERDATE) VALUES ('x')"), {}, "add"); }).number(),
             int(ErrConversion));
}

// In each row the compaction must give up with its own error number and leave both files as they
// were.
void TestDatabase::compactIsRefused_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("number");
    QTest::newRow("destination exists") << "dst-exists" << int(ErrFileExists);
    QTest::newRow("source open here") << "open-here" << int(ErrLocked);
    QTest::newRow("source missing") << "no-source" << int(ErrFileNotFound);
    QTest::newRow("source not ours") << "foreign" << int(ErrNotADatabase);
}

void TestDatabase::compactIsRefused()
{
    QFETCH(QString, situation);
    QFETCH(int, number);
    QTemporaryDir dir;
    const QString src = Database::pathIn(dir.path());
    const QString dst = Database::pathIn(dir.path(), QStringLiteral("ordbkp.mdb"));
    // Declared outside the branch that fills it, so in the "open-here" row the database stays
    // open, and its lock held, until the test ends.
    std::shared_ptr<Database> open;
    if (situation == QStringLiteral("foreign"))
        writeFile(src, QByteArrayLiteral("not a database"));
    else if (situation != QStringLiteral("no-source"))
        Database::create(src);
    if (situation == QStringLiteral("dst-exists"))
        writeFile(dst, QByteArrayLiteral("old backup"));
    if (situation == QStringLiteral("open-here"))
        open = Database::open(src);
    // Taken after everything is set up. A missing file reads as empty, both now and afterwards.
    const QByteArray srcBefore = contents(src);
    const QByteArray dstBefore = contents(dst);
    QCOMPARE(errorOf([&] { Database::compactDatabase(src, dst); }).number(), number);
    QCOMPARE(contents(src), srcBefore);
    QCOMPARE(contents(dst), dstBefore);
    // The byte comparison cannot tell an empty destination from none. This check does: the file
    // may exist only where the test put it there itself.
    QCOMPARE(QFile::exists(dst), situation == QStringLiteral("dst-exists"));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
