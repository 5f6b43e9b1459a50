// Record sets as dynasets: a key set fixed at open, rows read on demand,
// moves and positions, clones and bookmarks, finds, adding, editing and
// deleting, and the refusal of an update that would lose another program's
// change.
#include "fixture.h"
#include "recordset.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>
#include <optional>

using namespace qm;

namespace {

// Runs f and hands back the DbError it throws, so a test can check number and description
// afterwards. When f throws nothing the result has number 0, which differs from the Err codes the
// tests expect, so a missing refusal fails the comparison. Other exception types pass through
// uncaught.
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

// Purchase orders 1001, 1002, ... with vendor names "Vendor 1", ...
void addOrders(qmtest::Fixture &f, int n)
{
    // One transaction covers all the inserts, and they stay in the file only through the commit at
    // the end. Order i takes position i - 1 in a set of the whole table, so 1006 stands at
    // position 5; the tests compute their positions from this.
    qm::Database::Transaction tx(*f.db);
    for (int i = 1; i <= n; ++i)
        f.exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, VENDORNAME, ORDERDATE) VALUES (?, ?, '2024-01-02')"),
               {QString::number(1000 + i), QStringLiteral("Vendor %1").arg(i)});
    tx.commit();
}

// Opens the whole table without asking for chunks, so the key set is complete on return. The
// current record is then the first one, or none when the table is empty.
std::shared_ptr<Recordset> orders(qmtest::Fixture &f)
{
    return Recordset::open(f.db, RecordSource::ofTable(QStringLiteral("POHDR")));
}

// Without a current record the value is null and this gives an empty string, so a comparison with
// an order number fails instead of throwing.
QString orderNo(const Recordset &rs) { return rs.value(QStringLiteral("ORDERNO")).toString(); }

// Writes down each callback in the order it arrives, which lets a test compare a whole sequence at
// once. The action number is kept as text in the validate entry, for instance "validate 3".
struct RecordingListener : RecordsetListener {
    QStringList events;
    void recordsetValidate(int action) override { events << QStringLiteral("validate %1").arg(action); }
    void recordsetReposition() override { events << QStringLiteral("reposition"); }
    void recordsetWriteBound(Recordset &) override { events << QStringLiteral("write"); }
    void recordsetRowsChanged() override { events << QStringLiteral("rows"); }
};

} // namespace

// Qt Test finds the private slots by name and runs them in the order declared here. A slot ending
// in _data supplies the rows for the slot of the same name without the ending. Nearly every test
// builds its own Fixture, so what it stores cannot reach the next one;
// sortedSetReadInChunksKeepsTheOrder shares one among its rows.
class TestRecordset : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows added here are global data to Qt Test: each test function runs again for every one of
    // them, multiplied by the rows of its own _data slot.
    void initTestCase_data() { qmtest::bothEngines(); }
    // Qt Test calls this before each run of a test function, data rows included, so the engine is
    // chosen before the test makes its Fixture.
    void init() { qmtest::takeEngineOfRow(); }
    void movesAndPositions();
    void emptySet();
    void keySetIsFixedRowsAreReadWhenVisited();
    void largeSetReadInChunksStaysFixed();
    void sortedSetReadInChunksKeepsTheOrder_data();
    void sortedSetReadInChunksKeepsTheOrder();
    void sortedSetReadInChunksTakesEachRowOnce();
    void olderFileGetsTheSortIndexAtTheFirstSort_data();
    void olderFileGetsTheSortIndexAtTheFirstSort();
    void refusedUpdateTakesCorrectedBoundValues();
    void deleteThenMove_data();
    void deleteThenMove();
    void addNewKeepsTheCurrentRecord();
    void addNewOnAnEmptySet();
    void refusedAddStaysInAddMode();
    void editAndUpdate();
    void refusedValues_data();
    void refusedValues();
    void conflictingUpdateIsRefused();
    void updateOfARowDeletedElsewhereIsRefused();
    void finds();
    void findsInALargeSetInAnotherOrder();
    void findAfterDelete();
    void clonesAndBookmarks();
    void closeEndsTheSet();
    void pagesOfRows();
    void dataControlEvents();
};

void TestRecordset::movesAndPositions()
{
    qmtest::Fixture f;
    addOrders(f, 12);
    auto rs = orders(f);
    QVERIFY(!rs->bof() && !rs->eof());
    QCOMPARE(rs->absolutePosition(), 0);
    QCOMPARE(orderNo(*rs), QStringLiteral("1001"));
    // A clone shares the key set but keeps its own place, so moving it to the end to count does
    // not disturb rs, which stays at position 0.
    auto counter = rs->clone();
    counter->moveLast();
    QCOMPARE(counter->recordCount(), 12);
    QCOMPARE(rs->absolutePosition(), 0); // the clone moved on its own
    rs->moveLast();
    QCOMPARE(rs->absolutePosition(), 11);
    QCOMPARE(orderNo(*rs), QStringLiteral("1012"));
    rs->movePrevious();
    QCOMPARE(rs->absolutePosition(), 10);
    // From position 10 the first move reaches 11, the last of 12 records, and the second one
    // passes the end. There the position is -1, fields read as null, and asking for a bookmark is
    // an error.
    rs->moveNext();
    rs->moveNext();
    QVERIFY(rs->eof());
    QCOMPARE(rs->absolutePosition(), -1);
    QVERIFY(rs->value(QStringLiteral("ORDERNO")).isNull());
    QCOMPARE(errorOf([&] { rs->bookmark(); }).number(), int(ErrNoCurrentRecord));
    rs->moveNext(); // past the end: stays there, nothing breaks
    QVERIFY(rs->eof());
    // Past the end counts as one place, however many times moveNext was called there: a single
    // step back gives the last record. The start behaves likewise, where one step forward from BOF
    // gives the first.
    rs->movePrevious();
    QCOMPARE(orderNo(*rs), QStringLiteral("1012"));
    rs->moveFirst();
    rs->movePrevious();
    QVERIFY(rs->bof());
    rs->moveNext();
    QCOMPARE(orderNo(*rs), QStringLiteral("1001"));
    rs->setAbsolutePosition(5);
    QCOMPARE(orderNo(*rs), QStringLiteral("1006"));
    // Positions count from 0, so with 12 records the valid ones are 0 to 11 and 12 is refused.
    QCOMPARE(errorOf([&] { rs->setAbsolutePosition(12); }).number(), int(ErrNoCurrentRecord));
}

void TestRecordset::emptySet()
{
    qmtest::Fixture f;
    auto rs = orders(f);
    QVERIFY(rs->eof() && rs->bof());
    QCOMPARE(rs->recordCount(), 0);
    QCOMPARE(rs->absolutePosition(), -1);
    // Moves in an empty set do nothing and raise no error, while edit and deleteRecord, which need
    // a record, are refused.
    rs->moveFirst();
    rs->moveNext();
    rs->moveLast();
    QVERIFY(rs->eof() && rs->bof());
    QCOMPARE(errorOf([&] { rs->edit(); }).number(), int(ErrNoCurrentRecord));
    QCOMPARE(errorOf([&] { rs->deleteRecord(); }).number(), int(ErrNoCurrentRecord));
    // A source that names no table opens as an empty set instead of failing.
    auto none = Recordset::open(f.db, RecordSource{});
    QVERIFY(none->eof() && none->bof());
}

void TestRecordset::keySetIsFixedRowsAreReadWhenVisited()
{
    qmtest::Fixture f;
    addOrders(f, 5);
    auto rs = orders(f);
    auto other = Database::open(f.path); // another program
    other->exec(QStringLiteral("INSERT INTO POHDR (ORDERNO) VALUES ('2000')"), {}, "add");
    other->exec(QStringLiteral("UPDATE POHDR SET VENDORNAME = 'Changed' WHERE ORDERNO = '1003'"), {}, "change");
    other->exec(QStringLiteral("DELETE FROM POHDR WHERE ORDERNO = '1004'"), {}, "delete");
    // The deletion of 1004 is not noticed yet, as its key is still in the set; the count falls to
    // 4 only after a move has come upon the missing row.
    QCOMPARE(rs->recordCount(), 5); // the key set as it was at open
    rs->moveNext();
    rs->moveNext();
    // The change was made after the open but before this row was visited, so the new name shows
    // that rows are read on the visit and not along with the keys.
    QCOMPARE(rs->value(QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Changed"));
    rs->moveNext(); // 1004 is gone: the move goes on to 1005
    QCOMPARE(orderNo(*rs), QStringLiteral("1005"));
    // The missing key has left the set, so 1005, at position 4 when the set was opened, now stands
    // at 3.
    QCOMPARE(rs->absolutePosition(), 3);
    QCOMPARE(rs->recordCount(), 4);
    rs->moveNext();
    QVERIFY(rs->eof());
    auto again = orders(f); // a refresh sees the new key set
    // Five again, but made up differently: 1001, 1002, 1003 and 1005, with 2000 added.
    QCOMPARE(again->recordCount(), 5);
    again->moveLast();
    QCOMPARE(orderNo(*again), QStringLiteral("2000"));
}

void TestRecordset::largeSetReadInChunksStaysFixed()
{
    qmtest::Fixture f;
    addOrders(f, 1300);
    auto rs = Recordset::open(f.db, RecordSource::ofTable(QStringLiteral("POHDR")), Recordset::Reading::InChunks);
    QVERIFY(rs->loadedCount() < 1300); // only the first rows are read at open
    QVERIFY(!rs->isComplete());
    QVERIFY(orders(f)->isComplete()); // read whole unless asked otherwise
    // The other program writes while rs has only part of its keys. The added row must not slip
    // into a chunk read later, and the deleted one must be passed over without ending the walk.
    auto other = Database::open(f.path);
    other->exec(QStringLiteral("INSERT INTO POHDR (ORDERNO) VALUES ('9999')"), {}, "add");
    other->exec(QStringLiteral("DELETE FROM POHDR WHERE ORDERNO = '2100'"), {}, "delete");
    int visited = 0;
    QString last;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        ++visited;
        last = orderNo(*rs);
    }
    QCOMPARE(visited, 1299); // the set as it was at open, less the row deleted since
    // The orders run from 1001 to 2300. Had the row added later been taken in, 9999 would come
    // last.
    QCOMPARE(last, QStringLiteral("2300"));
    QCOMPARE(rs->recordCount(), 1299);
    // A fresh set on a clone of the lazily read set finds rows past the first chunk.
    auto fresh = Recordset::open(f.db, RecordSource::ofTable(QStringLiteral("POHDR")), Recordset::Reading::InChunks);
    auto clone = fresh->clone();
    QVERIFY(clone->findFirst(Condition::equal(QStringLiteral("orderno"), QStringLiteral("2250"))));
    // 2250 is 1249 places after 1001, and one place fewer since 2100 is missing, which gives 1248.
    // The find has to read further keys to know this position.
    QCOMPARE(clone->absolutePosition(), 1248); // 2100 was gone before this set was opened
    // The clone did the reading and fresh gives the same position for the bookmark, so a place
    // found through one cursor holds for the other.
    QCOMPARE(fresh->positionOf(clone->bookmark()), 1248);
    QCOMPARE(fresh->recordCount(), 1300); // 1299 of the first set, and the one added since
}

// 1500 purchase orders whose sortable fields hold runs of equal values,
// values equal but for letter case, and empty fields.
void addSortableOrders(qmtest::Fixture &f)
{
    const QStringList names{"alpha", "Beta", "ALPHA", "gamma", "Alpha", "beta", "Delta"};
    Database::Transaction tx(*f.db);
    for (int i = 1; i <= 1500; ++i) {
        // Every fifth name is empty, 300 in all. As 3 and 7 have no common factor, i * 3 modulo 7
        // runs through all seven names: i = 1 gives index 3, "gamma", and i = 2 gives index 6,
        // "Delta".
        const QVariant name = i % 5 == 0 ? QVariant() : QVariant(names[(i * 3) % names.size()]);
        // Every fourth total is empty and the others lie between -4.75 and 19.75, so negative
        // numbers and fractions take part in the sort. For i = 1 the value is 37 / 4 - 5 = 4.25.
        const QVariant total = i % 4 == 0 ? QVariant() : QVariant(double((i * 37) % 100) / 4 - 5);
        // The remainder of i * 7 by 28 is 0, 7, 14 or 21, so only the days 01, 08, 15 and 22
        // occur, each on 375 rows. Such runs of equal dates are longer than small chunks, and a
        // border then falls inside a run.
        const QString date = QStringLiteral("2024-01-%1").arg(1 + (i * 7) % 28, 2, 10, QLatin1Char('0'));
        f.exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERTYPE, VENDORNAME, ORDERTOTAL, ORDERDATE, SHIPVIA) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {QString::number(i), i % 9 == 0 ? QStringLiteral("RQ") : QStringLiteral("PO"), name, total, date,
                i > 1400 ? QVariant(QStringLiteral("Truck")) : QVariant()});
    }
    tx.commit();
}

// Lists the bookmarks by position. The bound is asked for again on each pass, so the list follows
// the count should it change while the keys are read.
QVector<Bookmark> keysInOrder(Recordset &rs)
{
    QVector<Bookmark> out;
    for (int i = 0; i < rs.recordCount(); ++i)
        out << rs.bookmarkAt(i);
    return out;
}

void TestRecordset::sortedSetReadInChunksKeepsTheOrder_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("indexed");
    const struct {
        const char *name, *field, *filter;
    } cases[] = {
        {"text with case twins and empties", "VENDORNAME", ""},
        {"numbers with empties", "ORDERTOTAL", ""},
        {"dates", "ORDERDATE", ""},
        {"one value in long runs", "ORDERTYPE", ""},
        {"empty but for the last rows", "SHIPVIA", ""},
        {"filtered on the sort field", "VENDORNAME", "vendorname like 'a*'"},
        {"filtered on another field", "ORDERTOTAL", "ordertype = 'PO'"},
    };
    // Without its index each chunk costs the engine a sort of the table.
    const struct {
        // Number of rows asked for by each fetchMore call; the size of the first read at open does
        // not depend on it.
        int step;
        bool indexed;
    } readings[] = {{3, true}, {600, true}, {40, false}};
    // Seven cases by three readings give 21 rows. For each case the readings without the index
    // come last, after those that made sure it exists.
    for (const auto &c : cases)
        for (const auto &r : readings)
            QTest::addRow("%s, chunks of %d%s", c.name, r.step, r.indexed ? "" : ", no index")
                << QString::fromLatin1(c.field) << QString::fromLatin1(c.filter) << r.step << r.indexed;
}

// A sorted list reads its rows a chunk at a time, from the last row read on:
// whatever the chunks' borders, with or without the field's index, the rows
// come in the order the whole sorted read gives.
void TestRecordset::sortedSetReadInChunksKeepsTheOrder()
{
    QFETCH(QString, field);
    QFETCH(QString, filter);
    QFETCH(int, step);
    QFETCH(bool, indexed);
    static qmtest::Fixture f; // only read here: made once for every case
    // The comma expression fills the file and yields true, and as the initializer of a static it
    // runs once only, on the first call. It must stand after f, which it uses.
    static const bool filled = (addSortableOrders(f), true);
    Q_UNUSED(filled);
    // Without the index, and on a file that may not be written so that the
    // list cannot make it either.
    const QString index = QStringLiteral("\"POHDR_%1\"").arg(field);
    // The file is shared, so the index state carries over from row to row and is set here each
    // time. DROP INDEX has no IF EXISTS and needs the index to be there; CREATE puts back what an
    // earlier row without the index dropped. Both have to run while the connection may still
    // write.
    f.exec(indexed ? QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON POHDR (%2)").arg(index, field)
                   : QStringLiteral("DROP INDEX %1").arg(index));
    f.exec(QStringLiteral("PRAGMA query_only = %1").arg(indexed ? 0 : 1));
    // QVERIFY and QCOMPARE return from the function when they fail. Without this guard the shared
    // connection would stay read-only and the next rows could not make their index. The lambda
    // needs no capture because f is static.
    const auto writable = qScopeGuard([] { f.exec(QStringLiteral("PRAGMA query_only = 0")); });
    const auto where = filter.isEmpty() ? Condition{} : *Condition::parse(filter);
    const RecordSource source = RecordSource::filtered(QStringLiteral("POHDR"), where, field);
    auto whole = Recordset::open(f.db, source);
    auto inChunks = Recordset::open(f.db, source, Recordset::Reading::InChunks);
    QVERIFY(!inChunks->isComplete());
    // The open alone must leave rows unread, otherwise nothing would be read on from a border.
    // With step 3, hundreds of borders then fall within runs of equal values.
    while (!inChunks->isComplete())
        inChunks->fetchMore(step);
    const QVector<Bookmark> expected = keysInOrder(*whole);
    // Makes sure that the filters leave enough rows for the comparison to mean something; two
    // empty lists would be equal too.
    QVERIFY(expected.size() > 100);
    QCOMPARE(keysInOrder(*inChunks), expected);
    // Moves and bookmarks work across chunks not read yet.
    auto moving = Recordset::open(f.db, source, Recordset::Reading::InChunks);
    // The set has just been opened and the last key is not read yet, so going to this bookmark has
    // to read on until the key turns up, and its position must agree with the whole read.
    moving->setBookmark(expected.last());
    QCOMPARE(moving->absolutePosition(), int(expected.size()) - 1);
    auto walking = Recordset::open(f.db, source, Recordset::Reading::InChunks);
    int n = 0;
    for (walking->moveFirst(); !walking->eof(); walking->moveNext())
        QCOMPARE(walking->bookmark(), expected[n++]);
    // The loop compares only the records it reaches, so a walk that stops early shows up in this
    // count alone.
    QCOMPARE(n, int(expected.size()));
    // Confirms that the reading went the way the row asks: the sets opened above must not have
    // made the missing index themselves, or the case without it would have tested the indexed read
    // again.
    QCOMPARE(
        f.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"), {QStringLiteral("POHDR_") + field}).toInt(),
        indexed ? 1 : 0);
}

// Another program changes the sort field of a row already read so that it
// sorts after the rows read so far: the list still holds it once. Rows added
// since the set was opened stay out of it.
void TestRecordset::sortedSetReadInChunksTakesEachRowOnce()
{
    qmtest::Fixture f;
    addSortableOrders(f);
    const RecordSource source = RecordSource::filtered(QStringLiteral("POHDR"), {}, QStringLiteral("VENDORNAME"));
    auto rs = Recordset::open(f.db, source, Recordset::Reading::InChunks);
    QVERIFY(!rs->isComplete());
    // The 300 rows without a name come first and take positions 0 to 299, so position 400 lies
    // among the "alpha" rows. Going there makes sure this key is read before the other program
    // changes the row.
    rs->setAbsolutePosition(400);
    const Bookmark moved = rs->bookmark();
    auto other = Database::open(f.path);
    // A bookmark serves as the row's rowid here. The name 'zz' sorts after "gamma", so a chunk
    // read later by sort order meets the row a second time.
    other->exec(QStringLiteral("UPDATE POHDR SET VENDORNAME = 'zz' WHERE rowid = ?"), {moved}, "change");
    other->exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, VENDORNAME) VALUES ('new', 'zzz')"), {}, "add");
    // Asking for the count reads the keys to the end. A row taken twice or the added row taken in
    // would each make it 1501.
    QCOMPARE(rs->recordCount(), 1500);
    const QVector<Bookmark> keys = keysInOrder(*rs);
    // First and last occurrence are the same, so the moved row is in the list once, at the place
    // where it was first read.
    QCOMPARE(keys.indexOf(moved), 400);
    QCOMPARE(keys.lastIndexOf(moved), 400);
    rs->moveLast();
    // Row 1499 has a name, and 1499 * 3 leaves 3 when divided by 7, which is "gamma". Neither 'zz'
    // nor 'zzz' comes after it: the first kept position 400 and the second is not in the set.
    QCOMPARE(rs->value(QStringLiteral("ORDERNO")).toString(), QStringLiteral("1499")); // the last of the "gamma" rows
}

void TestRecordset::olderFileGetsTheSortIndexAtTheFirstSort_data()
{
    QTest::addColumn<bool>("busy");
    QTest::newRow("file free") << false;
    QTest::newRow("another program writing") << true;
}

// A file made before the lists sorted by index has none of the sort
// indexes: a list sorted on a field makes that field's index, unless another
// program is writing, in which case the list is sorted all the same without
// waiting long and the index comes with a later sort.
void TestRecordset::olderFileGetsTheSortIndexAtTheFirstSort()
{
    QFETCH(bool, busy);
    if (qmtest::currentEngine() == qmtest::Engine::Server)
        QSKIP("a file's matter: a server database is made with its sort indexes");
    qmtest::Fixture f;
    addOrders(f, 600);
    // Rowids 1 to 600 become the names V999 down to V400. All have three digits, so text order
    // equals number order, and the sort turns the rows round: order 1600 comes first.
    f.exec(QStringLiteral("UPDATE POHDR SET VENDORNAME = 'V' || (1000 - rowid)"));
    // Brings the file to the state of an older one by dropping the sort index of every sorted
    // field in the schema, not of POHDR alone.
    for (const auto &t : schema::tables())
        for (const QString &field : t.sorted)
            f.exec(QStringLiteral("DROP INDEX ") + schema::quoteIdent(schema::sortIndexName(t, field)));
    auto indexes = [&] {
        return f
            .scalar(QStringLiteral("SELECT group_concat(name) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'POHDR'"))
            .toString();
    };
    QCOMPARE(indexes(), QStringLiteral("POHDR_ORDERNO"));
    auto other = Database::open(f.path);
    // Held in an optional so that a transaction is begun only in the busy case. Declared after the
    // connection it belongs to, it is destroyed before it.
    std::optional<Database::Transaction> writing;
    if (busy) {
        writing.emplace(*other);
        // The insert stays uncommitted, so the other connection holds the right to write while the
        // list below is opened.
        other->exec(QStringLiteral("INSERT INTO Catagory VALUES ('x')"), {}, "write");
    }
    const RecordSource byName = RecordSource::filtered(QStringLiteral("POHDR"), {}, QStringLiteral("vendorname"));
    QElapsedTimer waited;
    waited.start();
    auto rs = Recordset::open(f.db, byName, Recordset::Reading::InChunks);
    // The time covers the open alone. Had the attempt to make the index waited out the default
    // busy time, the elapsed time would reach this limit.
    QVERIFY(waited.elapsed() < Database::DefaultBusyTimeoutMs);
    QCOMPARE(rs->value(QStringLiteral("ORDERNO")).toString(), QStringLiteral("1600"));
    QCOMPARE(rs->recordCount(), 600);
    QCOMPARE(indexes(), busy ? QStringLiteral("POHDR_ORDERNO") : QStringLiteral("POHDR_ORDERNO,POHDR_VENDORNAME"));
    if (busy) {
        writing->commit();
        // Opened only for its effect on the file: with the other transaction finished, this sort
        // can make the index that the earlier one went without. The set itself is dropped at once.
        Recordset::open(f.db, byName, Recordset::Reading::InChunks);
        QCOMPARE(indexes(), QStringLiteral("POHDR_ORDERNO,POHDR_VENDORNAME"));
    }
}

void TestRecordset::refusedUpdateTakesCorrectedBoundValues()
{
    qmtest::Fixture f;
    addOrders(f, 1);
    auto rs = orders(f);
    struct BoundRate : RecordingListener {
        QString rate;
        // Plays the part of a form's bound boxes: during update() the value goes in only if the
        // field was not set by code.
        void recordsetWriteBound(Recordset &r) override { r.setValueIfUnset(QStringLiteral("TAXRATE"), rate); }
    } bound;
    rs->setListener(&bound);
    bound.rate = QStringLiteral("abc");
    rs->edit();
    rs->setValue(QStringLiteral("SHIPVIA"), QStringLiteral("Truck")); // set by the save routine itself
    // The conversion fails and nothing is stored, yet the edit goes on with SHIPVIA kept. The rate
    // that came from the listener must not count as set, or setValueIfUnset would leave "abc" in
    // place at the second update and the correction would have no effect.
    QCOMPARE(errorOf([&] { rs->update(); }).number(), int(ErrConversion));
    bound.rate = QStringLiteral("0.07"); // the user corrects the box and stores again
    rs->update();
    QCOMPARE(f.scalar(QStringLiteral("SELECT TAXRATE FROM POHDR")).toDouble(), 0.07);
    QCOMPARE(f.scalar(QStringLiteral("SELECT SHIPVIA FROM POHDR")).toString(), QStringLiteral("Truck"));
    // bound is declared after rs and so is destroyed first; taking it off here keeps rs from
    // holding a pointer to a dead listener.
    rs->setListener(nullptr);
}

void TestRecordset::deleteThenMove_data()
{
    QTest::addColumn<int>("deleteAt");
    QTest::addColumn<bool>("next");
    QTest::addColumn<QString>("expected"); // empty: EOF or BOF
    // Five orders stand at positions 0 to 4, so deleting at 2 removes 1003. Next must give 1004
    // and previous 1002, with neither neighbour skipped.
    QTest::newRow("middle, next") << 2 << true << "1004";
    QTest::newRow("middle, previous") << 2 << false << "1002";
    QTest::newRow("first, next") << 0 << true << "1002";
    QTest::newRow("first, previous") << 0 << false << "";
    QTest::newRow("last, next") << 4 << true << "";
    QTest::newRow("last, previous") << 4 << false << "1004";
}

void TestRecordset::deleteThenMove()
{
    QFETCH(int, deleteAt);
    QFETCH(bool, next);
    QFETCH(QString, expected);
    qmtest::Fixture f;
    addOrders(f, 5);
    auto rs = orders(f);
    rs->setAbsolutePosition(deleteAt);
    const QString gone = orderNo(*rs);
    rs->deleteRecord();
    // The deleted record is no longer current.
    QVERIFY(!rs->hasCurrent());
    QVERIFY(rs->value(QStringLiteral("ORDERNO")).isNull());
    QCOMPARE(rs->absolutePosition(), -1);
    QCOMPARE(rs->recordCount(), 4);
    QCOMPARE(errorOf([&] { rs->deleteRecord(); }).number(), int(ErrNoCurrentRecord));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM POHDR WHERE ORDERNO = ?"), {gone}).toInt(), 0);
    // After the delete the cursor stands in the gap the record left. A step forward takes the
    // record that moved up into the gap: with 1003 deleted at position 2, that is 1004, now at
    // position 2 itself.
    if (next)
        rs->moveNext();
    else
        rs->movePrevious();
    if (expected.isEmpty()) {
        QVERIFY(next ? rs->eof() : rs->bof());
        // The record form's rule: past the end, step back to the one before.
        if (next) {
            // Only the row "last, next" comes here: 1005 is deleted and the set ended at once, so
            // one step back gives 1004.
            rs->movePrevious();
            QCOMPARE(orderNo(*rs), QStringLiteral("1004"));
        }
    } else {
        QCOMPARE(orderNo(*rs), expected);
    }
}

void TestRecordset::addNewKeepsTheCurrentRecord()
{
    qmtest::Fixture f;
    addOrders(f, 5);
    auto rs = orders(f);
    rs->setAbsolutePosition(2);
    rs->addNew();
    // While adding, the new record takes the place of the current one: fields read as null until
    // set, and then give back the value just set, before anything is stored.
    QVERIFY(!rs->hasCurrent());
    QVERIFY(rs->value(QStringLiteral("ORDERNO")).isNull());
    rs->setValue(QStringLiteral("orderno"), QStringLiteral("9001"));
    QCOMPARE(rs->value(QStringLiteral("ORDERNO")).toString(), QStringLiteral("9001"));
    rs->update();
    // The update puts the cursor back on 1003, where it stood before addNew. The new row goes to
    // the end of the set, position 5, and is reached through lastModified.
    QCOMPARE(orderNo(*rs), QStringLiteral("1003"));
    QCOMPARE(rs->absolutePosition(), 2);
    QCOMPARE(rs->recordCount(), 6);
    rs->setBookmark(rs->lastModified());
    QCOMPARE(orderNo(*rs), QStringLiteral("9001"));
    QCOMPARE(rs->absolutePosition(), 5);
    // Cancel throws the new record away and restores the one before.
    rs->moveFirst();
    rs->addNew();
    rs->setValue(QStringLiteral("orderno"), QStringLiteral("9002"));
    rs->cancelUpdate();
    QCOMPARE(orderNo(*rs), QStringLiteral("1001"));
    QCOMPARE(rs->recordCount(), 6);
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM POHDR")).toInt(), 6);
    // A move while adding throws the new record away too.
    rs->addNew();
    rs->setValue(QStringLiteral("orderno"), QStringLiteral("9003"));
    // The move starts from the record that was current before addNew, 1001, and therefore lands on
    // 1002.
    rs->moveNext();
    QCOMPARE(orderNo(*rs), QStringLiteral("1002"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM POHDR")).toInt(), 6);
}

void TestRecordset::addNewOnAnEmptySet()
{
    qmtest::Fixture f;
    auto rs = Recordset::open(f.db, RecordSource::ofTable(QStringLiteral("Company")));
    rs->addNew();
    rs->setValue(QStringLiteral("CompanyName"), QStringLiteral("Three Rivers"));
    rs->update();
    // There was no record before: the new one is current, never a row unread.
    QCOMPARE(rs->value(QStringLiteral("companyname")).toString(), QStringLiteral("Three Rivers"));
    QCOMPARE(rs->bookmark(), rs->lastModified());
    // An edit needs a current record, so this also proves that the added row can be worked on
    // straight away, without a move or a bookmark.
    rs->edit();
    rs->setValue(QStringLiteral("SalesTax"), 0.0825);
    rs->update();
    QCOMPARE(f.scalar(QStringLiteral("SELECT SalesTax FROM Company")).toDouble(), 0.0825);
}

void TestRecordset::refusedAddStaysInAddMode()
{
    qmtest::Fixture f;
    addOrders(f, 2);
    auto rs = orders(f);
    rs->addNew();
    rs->setValue(QStringLiteral("ORDERNO"), QStringLiteral("1001"));
    const DbError e = errorOf([&] { rs->update(); });
    QCOMPARE(e.number(), int(ErrDuplicateKey));
    QCOMPARE(e.description(), QStringLiteral("Another record already has this ORDERNO; each record needs its own."));
    QCOMPARE(rs->editMode(), Recordset::EditAdd);
    // Still the same addition: only the field at fault is set again, with no second addNew. After
    // the update the cursor returns to 1001 as it does after an addition that succeeds at once.
    rs->setValue(QStringLiteral("ORDERNO"), QStringLiteral("1003"));
    rs->update();
    QCOMPARE(rs->recordCount(), 3);
    QCOMPARE(orderNo(*rs), QStringLiteral("1001"));
}

void TestRecordset::editAndUpdate()
{
    qmtest::Fixture f;
    addOrders(f, 3);
    auto rs = orders(f);
    // Both setting a field and updating need edit or addNew first; without it they are refused
    // with the same number.
    QCOMPARE(errorOf([&] { rs->update(); }).number(), int(ErrNotEditing));
    QCOMPARE(errorOf([&] { rs->setValue(QStringLiteral("ORDERTOTAL"), 1); }).number(), int(ErrNotEditing));
    rs->edit();
    // An unknown field is refused as soon as it is set. A value that does not fit its field is
    // refused only by update(), as refusedValues shows.
    QCOMPARE(errorOf([&] { rs->setValue(QStringLiteral("NOSUCH"), 1); }).number(), int(ErrUnknownField));
    // Text is turned into the field's type when stored: the thousands comma goes and 1234.5
    // remains, and 12/31/2023 is stored as 2023-12-31.
    rs->setValue(QStringLiteral("ordertotal"), QStringLiteral("1,234.50"));
    rs->setValue(QStringLiteral("orderdate"), QStringLiteral("12/31/2023"));
    // Empty text is stored as NULL, and so is a text of blanks in a number field; it is neither an
    // empty string nor zero nor a conversion error.
    rs->setValue(QStringLiteral("vendorname"), QStringLiteral(""));
    rs->setValue(QStringLiteral("taxrate"), QStringLiteral("  "));
    rs->setValue(QStringLiteral("comments"), QStringLiteral("O'Neil's order"));
    rs->update();
    QCOMPARE(rs->lastModified(), rs->bookmark());
    QCOMPARE(f.scalar(QStringLiteral("SELECT ORDERTOTAL FROM POHDR WHERE ORDERNO = '1001'")).toDouble(), 1234.5);
    QCOMPARE(f.scalar(QStringLiteral("SELECT ORDERDATE FROM POHDR WHERE ORDERNO = '1001'")).toString(),
             QStringLiteral("2023-12-31"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT VENDORNAME IS NULL FROM POHDR WHERE ORDERNO = '1001'")).toInt(), 1);
    QCOMPARE(f.scalar(QStringLiteral("SELECT TAXRATE IS NULL FROM POHDR WHERE ORDERNO = '1001'")).toInt(), 1);
    QCOMPARE(rs->value(QStringLiteral("COMMENTS")).toString(), QStringLiteral("O'Neil's order"));
    QVERIFY(rs->value(QStringLiteral("VENDORNAME")).isNull());
    // Cancel of an edit leaves the record as stored.
    rs->edit();
    rs->setValue(QStringLiteral("comments"), QStringLiteral("never stored"));
    rs->cancelUpdate();
    QCOMPARE(rs->value(QStringLiteral("COMMENTS")).toString(), QStringLiteral("O'Neil's order"));
}

void TestRecordset::refusedValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    QTest::newRow("not a date") << "ORDERDATE" << QVariant(QStringLiteral("soon")) << int(ErrConversion)
                                << "'soon' is not a date; the field ORDERDATE takes dates in the form mm/dd/yyyy.";
    // Right in form but not in the calendar, so a check of the pattern alone would let it through.
    QTest::newRow("no 30 February") << "ORDERDATE" << QVariant(QStringLiteral("02/30/2024")) << int(ErrConversion)
                                    << "'02/30/2024' is not a date; the field ORDERDATE takes dates in the form mm/dd/yyyy.";
    // Commas are not simply removed before the conversion: "1,234.50" is accepted in
    // editAndUpdate, while here the groups are wrong and the text is refused instead of being read
    // as 123.
    QTest::newRow("not a number") << "ORDERTOTAL" << QVariant(QStringLiteral("1,2,3")) << int(ErrConversion)
                                  << "'1,2,3' is not a number; the field ORDERTOTAL takes numbers only.";
    QTest::newRow("not a finite number") << "ORDERTOTAL" << QVariant(qInf()) << int(ErrConversion)
                                         << "'inf' is not a number; the field ORDERTOTAL takes numbers only.";
    // Eight characters for a field of seven, one more than fits; the text is refused, not cut
    // short.
    QTest::newRow("too long") << "ORDERNO" << QVariant(QStringLiteral("12345678")) << int(ErrTooLong)
                              << "The text '12345678' is too long for the field ORDERNO, which holds at most 7 characters.";
}

void TestRecordset::refusedValues()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, number);
    QFETCH(QString, description);
    qmtest::Fixture f;
    addOrders(f, 1);
    auto rs = orders(f);
    rs->edit();
    // A good value goes in beside the bad one, to show that an update stores all of its fields or
    // none.
    rs->setValue(QStringLiteral("COMMENTS"), QStringLiteral("changed"));
    rs->setValue(field, value);
    const DbError e = errorOf([&] { rs->update(); });
    QCOMPARE(e.number(), number);
    QCOMPARE(e.description(), description);
    // Nothing was stored, and the edit can still be mended.
    QVERIFY(f.scalar(QStringLiteral("SELECT COMMENTS FROM POHDR")).isNull());
    QCOMPARE(rs->editMode(), Recordset::EditInProgress);
    // Null replaces the refused value, after which the same edit goes through with the COMMENTS
    // set before the refusal.
    rs->setValue(field, QVariant());
    rs->update();
    QCOMPARE(f.scalar(QStringLiteral("SELECT COMMENTS FROM POHDR")).toString(), QStringLiteral("changed"));
}

void TestRecordset::conflictingUpdateIsRefused()
{
    qmtest::Fixture f;
    addOrders(f, 2);
    auto rs = orders(f);
    auto other = Database::open(f.path);
    other->exec(QStringLiteral("UPDATE POHDR SET VENDORNAME = 'Theirs' WHERE ORDERNO = '1001'"), {}, "change");
    // The other change is already stored when the edit begins, yet the update is refused. So
    // edit() must not take the row's present state as its base without showing it: what counts is
    // what the record held when it was read.
    rs->edit();
    rs->setValue(QStringLiteral("COMMENTS"), QStringLiteral("mine"));
    const DbError e = errorOf([&] { rs->update(); });
    QCOMPARE(e.number(), int(ErrWriteConflict));
    QCOMPARE(e.description(), QStringLiteral("The record was changed by another program since it was read; the change was "
                                             "not stored. The record now shows the other change."));
    QCOMPARE(f.scalar(QStringLiteral("SELECT VENDORNAME FROM POHDR WHERE ORDERNO = '1001'")).toString(),
             QStringLiteral("Theirs"));
    QVERIFY(f.scalar(QStringLiteral("SELECT COMMENTS FROM POHDR WHERE ORDERNO = '1001'")).isNull());
    // The refusal also reads the row again, so the user sees the other program's values and a
    // later update is compared with those.
    QCOMPARE(rs->value(QStringLiteral("VENDORNAME")).toString(), QStringLiteral("Theirs"));
    // A change of letter case only is another program's change as well.
    other->exec(QStringLiteral("UPDATE POHDR SET VENDORNAME = 'THEIRS' WHERE ORDERNO = '1001'"), {}, "change");
    rs->edit();
    rs->setValue(QStringLiteral("COMMENTS"), QStringLiteral("mine"));
    // Finds treat upper and lower case as equal, but this comparison must be exact, or 'THEIRS'
    // would pass for the 'Theirs' read before and the change would go unnoticed.
    QCOMPARE(errorOf([&] { rs->update(); }).number(), int(ErrWriteConflict));
    // Once the user has seen the other change, the update goes through.
    rs->edit();
    rs->setValue(QStringLiteral("COMMENTS"), QStringLiteral("mine"));
    rs->update();
    QCOMPARE(f.scalar(QStringLiteral("SELECT VENDORNAME || '/' || COMMENTS FROM POHDR WHERE ORDERNO = '1001'")).toString(),
             QStringLiteral("THEIRS/mine"));
}

void TestRecordset::updateOfARowDeletedElsewhereIsRefused()
{
    qmtest::Fixture f;
    addOrders(f, 3);
    auto rs = orders(f);
    // Makes 1002 the current record before the other program deletes it; a row already gone would
    // be skipped by the move and never come to an edit.
    rs->moveNext();
    auto other = Database::open(f.path);
    other->exec(QStringLiteral("DELETE FROM POHDR WHERE ORDERNO = '1002'"), {}, "delete");
    rs->edit();
    rs->setValue(QStringLiteral("COMMENTS"), QStringLiteral("mine"));
    const DbError e = errorOf([&] { rs->update(); });
    QCOMPARE(e.number(), int(ErrRecordDeleted));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM POHDR")).toInt(), 2);
    // The refusal takes the key out of the set and leaves the cursor in its gap, as a delete
    // through the set itself does, so the next move gives 1003 and skips nothing.
    QVERIFY(!rs->hasCurrent());
    QCOMPARE(rs->recordCount(), 2);
    rs->moveNext();
    QCOMPARE(orderNo(*rs), QStringLiteral("1003"));
}

void TestRecordset::finds()
{
    qmtest::Fixture f;
    const QList<QVariantList> lines = {
        {QStringLiteral("2"), 10, QStringLiteral("B-1")}, {QStringLiteral("O'1"), 10, QStringLiteral("C-1")},
        {QStringLiteral("2"), 20, QStringLiteral("A-1")}, {QStringLiteral("o'1"), 20, QStringLiteral("A-2")},
        {QStringLiteral("3"), 10, QStringLiteral("D-1")}, {QStringLiteral("O'1"), 30, QStringLiteral("B-2")},
    };
    for (const auto &l : lines)
        f.exec(QStringLiteral("INSERT INTO PODET (ORDERNO, LINENO, ITEMCODE) VALUES (?, ?, ?)"), l);
    auto rs = Recordset::open(f.db, RecordSource::ofTable(QStringLiteral("PODet")));
    const Condition quoted = Condition::equal(QStringLiteral("orderno"), QStringLiteral("o'1"));
    QVERIFY(rs->findFirst(quoted));
    QVERIFY(!rs->noMatch());
    QCOMPARE(rs->value(QStringLiteral("LINENO")).toInt(), 10);
    QVERIFY(rs->findNext(quoted));
    QCOMPARE(rs->value(QStringLiteral("LINENO")).toInt(), 20);
    QVERIFY(rs->findNext(quoted));
    QCOMPARE(rs->value(QStringLiteral("LINENO")).toInt(), 30);
    QVERIFY(!rs->findNext(quoted));
    QVERIFY(rs->noMatch());
    QCOMPARE(rs->value(QStringLiteral("LINENO")).toInt(), 30); // no match leaves the record current
    QVERIFY(rs->findPrevious(quoted));
    QCOMPARE(rs->value(QStringLiteral("LINENO")).toInt(), 20);
    QVERIFY(rs->findLast(Condition::equal(QStringLiteral("ORDERNO"), QStringLiteral("2"))));
    QCOMPARE(rs->value(QStringLiteral("ITEMCODE")).toString(), QStringLiteral("A-1"));
    QVERIFY(!rs->findFirst(Condition::equal(QStringLiteral("orderno"), QStringLiteral("4"))));
    QVERIFY(rs->noMatch());
    // In a set in another order, first and next follow that order.
    auto byItem = Recordset::open(f.db, RecordSource::filtered(QStringLiteral("PODET"), {}, QStringLiteral("itemcode")));
    // By item code the rows run A-1, A-2, B-1, B-2, C-1, D-1, and the matches among them are A-2,
    // B-2 and C-1. In the order of the table C-1 would have come first.
    QVERIFY(byItem->findFirst(quoted));
    QCOMPARE(byItem->value(QStringLiteral("ITEMCODE")).toString(), QStringLiteral("A-2"));
    QVERIFY(byItem->findNext(quoted));
    QCOMPARE(byItem->value(QStringLiteral("ITEMCODE")).toString(), QStringLiteral("B-2"));
    // A find within a filtered set stays inside it, also for rows added to it.
    auto two = Recordset::open(
        f.db, RecordSource::filtered(QStringLiteral("PODET"), Condition::equal(QStringLiteral("ORDERNO"), QStringLiteral("2"))));
    QVERIFY(!two->findFirst(quoted));
    two->addNew();
    // Order 9 does not meet the set's own filter of order 2. The row belongs to the set because it
    // was added through it, and the find must reach it at position 2, behind the two rows read at
    // open.
    two->setValue(QStringLiteral("ORDERNO"), QStringLiteral("9"));
    two->setValue(QStringLiteral("ITEMCODE"), QStringLiteral("Z-9"));
    two->update();
    QVERIFY(two->findFirst(Condition::equal(QStringLiteral("ITEMCODE"), QStringLiteral("z-9"))));
    QCOMPARE(two->absolutePosition(), 2);
}

void TestRecordset::findsInALargeSetInAnotherOrder()
{
    qmtest::Fixture f;
    {
        Database::Transaction tx(*f.db);
        // The names fall as i rises, from N99999 to N94000, all with five digits. Sorted by name
        // the set is therefore the reverse of the table, and vendor Vi stands at position 5999 -
        // i.
        for (int i = 0; i < 6000; ++i)
            f.db->exec(QStringLiteral("INSERT INTO VENDOR (VENDORCODE, VENDORNAME, ST) VALUES (?, ?, ?)"),
                       {QStringLiteral("V%1").arg(i), QStringLiteral("N%1").arg(99999 - i),
                        i % 100 == 7 ? QStringLiteral("OH") : QStringLiteral("PA")},
                       "fill");
        tx.commit();
    }
    auto rs = Recordset::open(f.db, RecordSource::filtered(QStringLiteral("VENDOR"), {}, QStringLiteral("VENDORNAME")));
    QCOMPARE(rs->recordCount(), 6000);
    // One match, few matches, many matches: each lands where the set has it.
    QVERIFY(rs->findFirst(Condition::equal(QStringLiteral("VENDORCODE"), QStringLiteral("v10"))));
    // V10 is at 5999 - 10 = 5989; a position taken from the table's own order would be 10.
    QCOMPARE(rs->absolutePosition(), 5989);
    QVERIFY(rs->findFirst(Condition::equal(QStringLiteral("ST"), QStringLiteral("oh"))));
    // Vendors in OH are those whose number ends in 07, 60 in all. In this order the highest comes
    // first, 5907, and the next is 5807.
    QCOMPARE(rs->value(QStringLiteral("VENDORCODE")).toString(), QStringLiteral("V5907"));
    QVERIFY(rs->findNext(Condition::equal(QStringLiteral("ST"), QStringLiteral("OH"))));
    QCOMPARE(rs->value(QStringLiteral("VENDORCODE")).toString(), QStringLiteral("V5807"));
    // All 6000 rows match, so the last match is the end of the set, V0, and the first its
    // beginning, V5999.
    QVERIFY(rs->findLast(Condition::like(QStringLiteral("VENDORNAME"), QStringLiteral("N*"))));
    QCOMPARE(rs->value(QStringLiteral("VENDORCODE")).toString(), QStringLiteral("V0"));
    QVERIFY(rs->findFirst(Condition::like(QStringLiteral("VENDORNAME"), QStringLiteral("N*"))));
    QCOMPARE(rs->absolutePosition(), 0);
    QCOMPARE(rs->value(QStringLiteral("VENDORCODE")).toString(), QStringLiteral("V5999"));
    // Bookmarks of such a set find their places too.
    auto other = rs->clone();
    other->setBookmark(rs->bookmarkAt(4321));
    QCOMPARE(other->absolutePosition(), 4321);
}

void TestRecordset::findAfterDelete()
{
    qmtest::Fixture f;
    for (int i = 1; i <= 4; ++i)
        f.exec(QStringLiteral("INSERT INTO PODET (ORDERNO, LINENO) VALUES ('7', ?)"), {i * 10});
    auto rs = Recordset::open(f.db, RecordSource::ofTable(QStringLiteral("PODET")));
    const Condition seven = Condition::equal(QStringLiteral("ORDERNO"), QStringLiteral("7"));
    QVERIFY(rs->findFirst(seven));
    QList<int> seen;
    while (!rs->noMatch()) {
        seen << rs->value(QStringLiteral("LINENO")).toInt();
        rs->deleteRecord();
        rs->findNext(seven);
    }
    QCOMPARE(seen, (QList<int>{10, 20, 30, 40}));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM PODET")).toInt(), 0);
}

void TestRecordset::clonesAndBookmarks()
{
    qmtest::Fixture f;
    addOrders(f, 5);
    auto rs = orders(f);
    auto c = rs->clone();
    QVERIFY(!c->hasCurrent()); // a clone starts without a current record
    c->moveLast();
    QCOMPARE(orderNo(*c), QStringLiteral("1005"));
    rs->moveNext();
    const Bookmark b = rs->bookmark();
    c->setBookmark(b);
    QCOMPARE(orderNo(*c), QStringLiteral("1002"));
    QCOMPARE(c->absolutePosition(), 1);
    // A record deleted through one cursor is gone for the other as well.
    rs->deleteRecord();
    QVERIFY(!c->hasCurrent());
    QVERIFY(c->value(QStringLiteral("ORDERNO")).isNull());
    QCOMPARE(c->recordCount(), 4);
    c->moveNext();
    QCOMPARE(orderNo(*c), QStringLiteral("1003"));
    // A bookmark of a deleted row has an error of its own, apart from the one for having no
    // current record.
    QCOMPARE(errorOf([&] { c->setBookmark(b); }).number(), int(ErrRecordDeleted));
    // Rows added through one cursor are in the other's set.
    c->addNew();
    c->setValue(QStringLiteral("ORDERNO"), QStringLiteral("1006"));
    c->update();
    rs->setBookmark(c->lastModified());
    QCOMPARE(orderNo(*rs), QStringLiteral("1006"));
    // Left in the set are 1001, 1003, 1004 and 1005, so the row added through c takes position 4,
    // for rs as well.
    QCOMPARE(rs->positionOf(c->lastModified()), 4);
}

void TestRecordset::closeEndsTheSet()
{
    qmtest::Fixture f;
    addOrders(f, 3);
    auto rs = orders(f);
    auto c = rs->clone();
    rs->close();
    QVERIFY(rs->isClosed());
    QVERIFY(rs->eof() && rs->bof());
    QCOMPARE(rs->recordCount(), 0);
    QVERIFY(rs->value(QStringLiteral("ORDERNO")).isNull());
    // Moves and finds on a closed set do nothing and find nothing, like those on an empty one; the
    // calls that would change data raise ErrClosed.
    rs->moveFirst();
    rs->moveNext();
    QVERIFY(!rs->findFirst(Condition::equal(QStringLiteral("ORDERNO"), QStringLiteral("1001"))));
    QCOMPARE(errorOf([&] { rs->addNew(); }).number(), int(ErrClosed));
    QCOMPARE(errorOf([&] { rs->edit(); }).number(), int(ErrClosed));
    QCOMPARE(errorOf([&] { rs->deleteRecord(); }).number(), int(ErrClosed));
    // A clone made before goes on working.
    c->moveLast();
    QCOMPARE(orderNo(*c), QStringLiteral("1003"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT count(*) FROM POHDR")).toInt(), 3);
}

void TestRecordset::pagesOfRows()
{
    qmtest::Fixture f;
    addOrders(f, 200);
    auto rs = orders(f);
    const int orderNoField = rs->fieldIndex(QStringLiteral("orderno"));
    // Positions are asked for out of order, with neighbours and both ends of the set among them,
    // since a caller may jump about. The order number at position pos is 1001 + pos.
    for (int pos : {0, 63, 64, 199, 130}) {
        const auto row = rs->rowAt(pos);
        QCOMPARE(row.value(orderNoField).toString(), QString::number(1001 + pos));
    }
    // A position outside the set gives an empty row, not an error as setAbsolutePosition does.
    QVERIFY(rs->rowAt(200).isEmpty());
    QVERIFY(rs->rowAt(-1).isEmpty());
    auto other = Database::open(f.path);
    // 1181 goes before the fresh set is opened and so is not in it, while 1180 goes afterwards and
    // keeps its key at position 179.
    other->exec(QStringLiteral("DELETE FROM POHDR WHERE ORDERNO = '1181'"), {}, "delete");
    auto fresh = orders(f);
    other->exec(QStringLiteral("DELETE FROM POHDR WHERE ORDERNO = '1180'"), {}, "delete");
    QVERIFY(fresh->rowAt(179).isEmpty()); // gone since the set was opened
    // Coming upon the missing row does not move the later ones up: 1182 stays at 181 less one,
    // 180. This differs from moves, which take a missing key out of the set.
    QCOMPARE(fresh->rowAt(180).value(orderNoField).toString(), QStringLiteral("1182"));
}

void TestRecordset::dataControlEvents()
{
    qmtest::Fixture f;
    addOrders(f, 3);
    auto rs = orders(f);
    RecordingListener l;
    rs->setListener(&l);
    rs->moveNext();
    rs->moveLast();
    rs->findFirst(Condition::equal(QStringLiteral("ORDERNO"), QStringLiteral("1001")));
    // Going to the bookmark of the record already current still raises both events.
    rs->setBookmark(rs->bookmark());
    rs->addNew();
    rs->setValue(QStringLiteral("ORDERNO"), QStringLiteral("1004"));
    // The update raises no validate event: the bound values are asked for, then the change of rows
    // is reported, and the return to 1001 brings no reposition. The delete that follows therefore
    // removes 1001, not the row just added.
    rs->update();
    rs->deleteRecord();
    // The listener is destroyed before rs, so it has to be taken off while it still exists.
    rs->setListener(nullptr);
    const QStringList expected = {
        QStringLiteral("validate 3"), QStringLiteral("reposition"), QStringLiteral("validate 4"), QStringLiteral("reposition"),
        QStringLiteral("validate 8"), QStringLiteral("reposition"), QStringLiteral("validate 9"), QStringLiteral("reposition"),
        QStringLiteral("validate 5"), QStringLiteral("reposition"), QStringLiteral("write"),      QStringLiteral("rows"),
        QStringLiteral("validate 7"), QStringLiteral("rows"),
    };
    QCOMPARE(l.events, expected);
}

// Runs the tests with a core application, so no display is needed. The class is declared in a
// source file, which is why the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestRecordset)
#include "tst_recordset.moc"
