// The one statement type: values bound by kind, rows read back as the Qt
// drivers gave them, a statement run again, the first row of exec(), cached
// statements reused, and failures as DbError with the engine's own text.
#include "database.h"
#include "fixture.h"

#include <QDate>
#include <QTest>

using qmtest::Fixture;

// Qt Test runs these slots one by one, and each opens its own Fixture, so no rows or cached
// statements carry over between them. Values go in either through prepare() followed by bind() and
// then run() or next(), or through exec(), which takes them as a list and has already stepped the
// statement once when it returns. Rows come back through next() and the column readers. The _data
// slots supply rows to the slot of the same name, which runs once for each.
class TestStatement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesGoInAndComeBack_data();
    void valuesGoInAndComeBack();
    void runsAgainWithNewValues();
    void execGivesItsFirstRowFirst();
    void doneStaysDoneUntilRestarted();
    void keysReadWhole();
    void cachedStatementIsOneAndReused();
    void failuresAreDbErrors_data();
    void failuresAreDbErrors();
};

void TestStatement::valuesGoInAndComeBack_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("storedAs"); // the engine's typeof()
    QTest::addColumn<QVariant>("readBack");

    // A null comes back as a QVariant that is typed QString but holds no value. An untyped
    // QVariant() here would fail the typeId() comparison.
    QTest::newRow("null") << QVariant() << "null" << QVariant(QMetaType::fromType<QString>());
    QTest::newRow("null text") << QVariant(QString()) << "null" << QVariant(QMetaType::fromType<QString>());
    // Only isNull() tells this value from the one in the row above, so binding has to ask for
    // null, not for empty.
    QTest::newRow("empty text stays text") << QVariant(QStringLiteral("")) << "text" << QVariant(QStringLiteral(""));
    QTest::newRow("text outside ASCII") << QVariant(QStringLiteral("Äb ß €")) << "text" << QVariant(QStringLiteral("Äb ß €"));
    QTest::newRow("int") << QVariant(42) << "integer" << QVariant(qlonglong(42));
    // 1 << 40 is 1099511627776. Cut to 32 bits it would be 0, so this row fails if binding or
    // reading narrows the number.
    QTest::newRow("64-bit") << QVariant(qlonglong(1) << 40) << "integer" << QVariant(qlonglong(1) << 40);
    QTest::newRow("bool") << QVariant(true) << "integer" << QVariant(qlonglong(1));
    QTest::newRow("double") << QVariant(2.5) << "real" << QVariant(2.5);
    QTest::newRow("null date") << QVariant(QDate()) << "null" << QVariant(QMetaType::fromType<QString>());
    QTest::newRow("date as YYYY-MM-DD") << QVariant(QDate(1995, 7, 4)) << "text" << QVariant(QStringLiteral("1995-07-04"));
    // The explicit length keeps the zero byte. Without it the array would end after the "a".
    QTest::newRow("bytes as bytes") << QVariant(QByteArray("a\0b", 3)) << "blob" << QVariant(QByteArray("a\0b", 3));
}

void TestStatement::valuesGoInAndComeBack()
{
    QFETCH(QVariant, value);
    QFETCH(QString, storedAs);
    QFETCH(QVariant, readBack);
    Fixture f;
    // Both uses of ?1 share one bound value, so the row reports the storage class and the value of
    // the same binding.
    qm::Statement q = f.db->exec(QStringLiteral("SELECT typeof(?1), ?1"), {value}, "test");
    QVERIFY(q.next());
    QCOMPARE(q.text(0), storedAs);
    // The types are compared separately because QVariant equality converts between number types:
    // an int 42 equals a qlonglong 42.
    QCOMPARE(q.value(1).typeId(), readBack.typeId());
    QCOMPARE(q.value(1), readBack);
    QCOMPARE(q.isNull(1), !readBack.isValid() || readBack.isNull());
    QVERIFY(!q.next());
}

void TestStatement::runsAgainWithNewValues()
{
    Fixture f;
    // One prepared statement serves all three inserts with no reset() between them, so bind() and
    // run() must leave it ready for the next round.
    qm::Statement insert = f.db->prepare(QStringLiteral("INSERT INTO Catagory (CatagoryDesc) VALUES (?1)"), "test");
    for (const char *name : {"Tools", "Paint", "Nails"}) {
        insert.bind(1, QString::fromLatin1(name));
        insert.run();
        QCOMPARE(f.db->changes(), qint64(1));
    }
    QCOMPARE(f.scalar(QStringLiteral("SELECT group_concat(CatagoryDesc, ',') FROM Catagory")).toString(),
             QStringLiteral("Tools,Paint,Nails"));
    // A statement bound anew part-way through its rows starts again.
    qm::Statement rows =
        f.db->prepare(QStringLiteral("SELECT CatagoryDesc FROM Catagory WHERE CatagoryDesc > ?1 ORDER BY 1"), "test");
    // Sorted, the names are Nails, Paint, Tools. With 'A' the first row is Nails and two rows are
    // still unread when 'O' is bound; from 'O' on, Paint comes first.
    rows.bind(1, QStringLiteral("A"));
    QVERIFY(rows.next());
    QCOMPARE(rows.text(0), QStringLiteral("Nails"));
    rows.bind(1, QStringLiteral("O"));
    QVERIFY(rows.next());
    QCOMPARE(rows.text(0), QStringLiteral("Paint"));
}

void TestStatement::execGivesItsFirstRowFirst()
{
    Fixture f;
    // exec() runs a statement that gives no rows at once.
    f.db->exec(QStringLiteral("INSERT INTO Catagory (CatagoryDesc) VALUES (?)"), {QStringLiteral("Tools")}, "test");
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM Catagory")).toInt(), 1);
    qm::Statement q = f.db->exec(QStringLiteral("SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3"), {}, "test");
    QStringList seen;
    // exec() is already on row 1 here. The first next() must hand that row out instead of stepping
    // past it, or the list would start at "2".
    while (q.next())
        seen << q.text(0);
    QCOMPARE(seen, QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

void TestStatement::doneStaysDoneUntilRestarted()
{
    Fixture f;
    qm::Statement q = f.db->prepare(QStringLiteral("SELECT 7"), "test");
    QVERIFY(q.next());
    QVERIFY(!q.next());
    // The engine itself starts a finished query over when it is stepped again, so the statement
    // has to remember that it is done. Otherwise this call would find the 7 again.
    QVERIFY(!q.next()); // not a second run
    q.reset();
    QVERIFY(q.next());
    QCOMPARE(q.int64(0), qint64(7));
}

void TestStatement::keysReadWhole()
{
    Fixture f;
    // Fills the empty table with C1 to C2500, which get the rowids 1 to 2500.
    f.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
                          "INSERT INTO Catagory (CatagoryDesc) SELECT 'C' || i FROM n"));
    // Descending order makes the ends recognisable: 2500 first and 1 last. A row lost or doubled
    // where exec() hands over would change the size or the first key.
    qm::Statement q = f.db->exec(QStringLiteral("SELECT rowid FROM Catagory ORDER BY rowid DESC"), {}, "test");
    QList<qint64> keys;
    q.appendInt64s(keys); // from the first row exec() has read already
    QCOMPARE(keys.size(), 2500);
    QCOMPARE(keys.first(), qint64(2500));
    QCOMPARE(keys.last(), qint64(1));
    QVERIFY(!q.next());
}

void TestStatement::cachedStatementIsOneAndReused()
{
    Fixture f;
    const QByteArray sql = "SELECT ?1 * 2";
    qm::Statement &a = f.db->cached(sql, "test");
    {
        // The inner block matters: the Reuse object must be destroyed, releasing the statement and
        // its value, before the same SQL is asked for again.
        qm::Database::Reuse use(a);
        a.bind(1, qint64(21));
        QVERIFY(a.next());
        QCOMPARE(a.int64(0), qint64(42));
    }
    qm::Statement &b = f.db->cached(sql, "test");
    // Comparing addresses shows that the cache returned the same object and did not prepare a
    // second one.
    QCOMPARE(&b, &a);
    // Reuse cleared the value: the place reads as Null now.
    QVERIFY(b.next());
    // Null times 2 is Null. Had the 21 stayed bound, the column would hold 42.
    QVERIFY(b.isNull(0));
}

void TestStatement::failuresAreDbErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("engineText");

    QTest::newRow("no such table") << "SELECT * FROM NOWHERE" << int(qm::ErrEngine) << "no such table";
    QTest::newRow("not SQL") << "SELEC 1" << int(qm::ErrEngine) << "syntax error";
    // The two codes differ only in letter case, and the key treats them as equal.
    QTest::newRow("a duplicate key") << "INSERT INTO VENDOR (VENDORCODE) VALUES ('V1'), ('v1')" << int(qm::ErrDuplicateKey)
                                     << "UNIQUE constraint failed";
    // The text has 20 characters, more than the column's check allows. The engine reports a failed
    // constraint, which must be told apart from other errors as ErrTooLong.
    QTest::newRow("text too wide") << "INSERT INTO Catagory (CatagoryDesc) VALUES ('Much too long for it')" << int(qm::ErrTooLong)
                                   << "CHECK constraint failed";
}

void TestStatement::failuresAreDbErrors()
{
    QFETCH(QString, sql);
    QFETCH(int, number);
    QFETCH(QString, engineText);
    Fixture f;
    try {
        // exec() alone must raise the error, whether the SQL fails to compile or fails while
        // running; next() is not called. The last argument is the text that where() gives back.
        f.db->exec(sql, {}, "the step");
        QFAIL("no error");
    } catch (const qm::DbError &e) {
        QCOMPARE(e.number(), number);
        QCOMPARE(e.where(), QStringLiteral("the step"));
        QVERIFY2(e.engineText().contains(engineText), qPrintable(e.engineText()));
        QVERIFY(!e.description().isEmpty());
    }
    // The connection is fit for the next statement.
    QCOMPARE(f.scalar(QStringLiteral("SELECT 1 + 1")).toInt(), 2);
}

QTEST_GUILESS_MAIN(TestStatement)
#include "tst_statement.moc"
