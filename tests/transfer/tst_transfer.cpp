// Comma-separated files in and out of the master lists: reading RFC 4180
// text, every refusal with its line and reason, codes already stored skipped
// or updated, one transaction, and the round trip of an export.
#include "csvtransfer.h"
#include "dberror.h"
#include "fixture.h"

#include <QTest>

using namespace qm;

namespace {

// The pointer is used unchecked, so the name has to be one that transferTable knows.
const TransferTable &items() { return *transferTable(QStringLiteral("INVENT")); }

QStringList refusals(const CsvImport &imp)
{
    QStringList out;
    for (const auto &r : imp.refused())
        out << QStringLiteral("%1: %2").arg(r.line).arg(r.reason);
    return out;
}

// Every row of the table in key order, each field as text ("-" for Null).
QStringList contents(Database &db, const QString &table)
{
    // The fields of the definition and the columns of SELECT * are walked with one index, so both
    // must have the same order.
    const TableDef &t = schema::table(table);
    const TransferTable &tt = *transferTable(table);
    auto q = db.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(schema::quoteIdent(t.name), schema::quoteIdent(tt.key)),
                     {}, "test");
    QStringList rows;
    while (q.next()) {
        QStringList row;
        // Null becomes "-" while an empty text stays empty, which keeps the two apart in
        // comparisons.
        for (int i = 0; i < int(t.fields.size()); ++i)
            row << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString());
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

// Returns the error a call throws; number 0 stands for a call that went through, so a test
// expecting an error fails on it.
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

} // namespace

// Every test that needs a database builds its own Fixture, so rows stored by one test are not seen
// by another. The _data slots supply the rows for the slots they are named after.
class TestTransfer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesRecords_data();
    void parsesRecords();
    void refusesBadRows_data();
    void refusesBadRows();
    void existingCodesSkippedOrUpdated_data();
    void existingCodesSkippedOrUpdated();
    void byteOrderMarkSemicolonsAndChangedMapping();
    void withoutAKeyColumnNothingIsImported();
    void failureHalfWayStoresNothing();
    void exportImportsBackUnchanged_data();
    void exportImportsBackUnchanged();
};

void TestTransfer::parsesRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator");
    // Each record as "line:field|field|...", "!" marking a record with an error.
    QTest::addColumn<QStringList>("records");
    QTest::newRow("plain, LF") << QByteArray("a,b\n1,2\n") << "," << QStringList{"1:a|b", "2:1|2"};
    QTest::newRow("CRLF and no last break") << QByteArray("a,b\r\n1,2") << "," << QStringList{"1:a|b", "2:1|2"};
    QTest::newRow("quoted separator and doubled quotes")
        << QByteArray("a,b\n\"x, y\",\"say \"\"hi\"\"\"\n") << "," << QStringList{"1:a|b", "2:x, y|say \"hi\""};
    QTest::newRow("line break inside quotes counts lines")
        << QByteArray("a,b\n\"two\nlines\",1\nz,2\n") << "," << QStringList{"1:a|b", "2:two\nlines|1", "4:z|2"};
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and the "a" of the header would be read as one. With semicolons as the separator,
    // "1,5" stays a single field.
    QTest::newRow("byte-order mark and semicolons") << QByteArray("\xEF\xBB\xBF"
                                                                  "a;b\n1,5;2\n")
                                                    << ";" << QStringList{"1:a|b", "2:1,5|2"};
    // Two tabs in a row enclose an empty field, which has to be kept or the 3 would move to the
    // second column.
    QTest::newRow("tabs") << QByteArray("a\tb\tc\n1\t\t3\n") << "\t" << QStringList{"1:a|b|c", "2:1||3"};
    QTest::newRow("blank lines passed over") << QByteArray("a,b\n\n1,2\n\r\n") << "," << QStringList{"1:a|b", "3:1|2"};
    // Two semicolons stand inside the quotes and one comma outside; the comma must win although
    // there are fewer of them.
    QTest::newRow("separator in quotes not counted") << QByteArray("\"a;b;c\",d\n") << "," << QStringList{"1:a;b;c|d"};
    // An open quote takes in everything up to the end of the file, the comma and the line break
    // included. What was read is still returned, along with the error.
    QTest::newRow("quote never closed") << QByteArray("a,b\n\"open,1\n") << "," << QStringList{"1:a|b", "!2:open,1\n"};
    QTest::newRow("text after the closing quote") << QByteArray("a,b\n\"x\"y,1\n") << "," << QStringList{"1:a|b", "!2:xy|1"};
    // A quote that does not begin the field is kept as text, and the record is marked as faulty.
    QTest::newRow("stray quote in a field") << QByteArray("a,b\nx\"y,1\n") << "," << QStringList{"1:a|b", "!2:x\"y|1"};
}

void TestTransfer::parsesRecords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(QStringList, records);
    QChar sep;
    // The separator is found by the parser and handed back through the second argument.
    const QList<csv::Record> parsed = csv::parse(bytes, &sep);
    QCOMPARE(QString(sep), separator);
    QStringList got;
    for (const csv::Record &r : parsed)
        got << (r.error.isEmpty() ? QString() : QStringLiteral("!")) + QString::number(r.line) + QLatin1Char(':')
                   + r.fields.join(QLatin1Char('|'));
    QCOMPARE(got, records);
}

void TestTransfer::refusesBadRows_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QStringList>("stored");
    // One character more than the 40 that ITEMDESC1 holds.
    const QString wide = QString(41, QLatin1Char('w'));
    QTest::newRow("good rows, empty number is Null") << "A1,Widget,2.5\nA2,,\n"
                                                     << QStringList{} << QStringList{"A1|Widget|2.5", "A2|-|-"};
    QTest::newRow("code too long")
        << "ABCDEFGHIJK,Widget,1\nA1,ok,1\n"
        << QStringList{"2: The text given for ITEMCODE is too long; the field holds at most 10 characters."}
        << QStringList{"A1|ok|1"};
    // The second row has 40 letters that take two bytes each in UTF-8. It is exactly at the limit
    // in characters but has 80 bytes, so a count in bytes would refuse it.
    QTest::newRow("description too long, counted in characters")
        << QStringLiteral("A1,%1,1\nA2,%2,1\n").arg(wide, QString(40, QChar(0x00E9)))
        << QStringList{"2: The text given for ITEMDESC1 is too long; the field holds at most 40 characters."}
        << QStringList{QStringLiteral("A2|%1|1").arg(QString(40, QChar(0x00E9)))};
    // The value 1e400 has the form of a number but is too large for a double, so it is refused and
    // not stored as infinity. A decimal comma is refused too, while the spaces around 7 are
    // dropped.
    QTest::newRow("not a number") << "A1,x,abc\nA2,x,\"1,5\"\nA3,x,1e400\nA4,x, 7 \n"
                                  << QStringList{"2: The value given for UNITCOST is not a number; the field takes numbers only.",
                                                 "3: The value given for UNITCOST is not a number; the field takes numbers only.",
                                                 "4: The value given for UNITCOST is not a number; the field takes numbers only."}
                                  << QStringList{"A4|x|7"};
    // A sign, an exponent and a missing leading zero are accepted: +1.5e2 is stored as 150 and -.5
    // as -0.5. An exponent without digits and "nan" are refused, although some number parsers
    // accept the latter.
    QTest::newRow("numbers in the forms a file may hold")
        << "A1,x,+1.5e2\nA2,x,1.2.3\nA3,x,-.5\nA4,x,1e\nA5,x,nan\n"
        << QStringList{"3: The value given for UNITCOST is not a number; the field takes numbers only.",
                       "5: The value given for UNITCOST is not a number; the field takes numbers only.",
                       "6: The value given for UNITCOST is not a number; the field takes numbers only."}
        << QStringList{"A1|x|150", "A3|x|-0.5"};
    // A code made of spaces counts as missing, just like an empty one.
    QTest::newRow("missing code") << ",Widget,1\n  ,Other,2\n"
                                  << QStringList{"2: The item code is missing.", "3: The item code is missing."} << QStringList{};
    // The first row with a code is kept and the later one refused. The message quotes the code as
    // the later row spells it and names the line of the first.
    QTest::newRow("duplicate code in the file, ignoring case")
        << "A1,first,1\nB1,x,1\na1,second,2\n"
        << QStringList{"4: The item code a1 is given twice in the file; it was given first on line 2."}
        << QStringList{"A1|first|1", "B1|x|1"};
    QTest::newRow("code in the database already")
        << "OLD1,new,1\nN1,x,1\n"
        << QStringList{"2: The item code OLD1 is in the database already; the row is skipped."}
        << QStringList{"N1|x|1", "OLD1|old|9"};
    QTest::newRow("too many fields") << "A1,x,1,extra\n"
                                     << QStringList{"2: The line has 4 fields; the header line names only 3."} << QStringList{};
    QTest::newRow("broken quoting")
        << "A1,\"x,1\nA2,y,2\n"
        << QStringList{"2: The line cannot be read: a quoted field is not closed before the end of the file."} << QStringList{};
}

void TestTransfer::refusesBadRows()
{
    QFETCH(QString, body);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, stored);
    qmtest::Fixture fx;
    fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, ITEMDESC1, UNITCOST) VALUES ('OLD1', 'old', 9)"));
    CsvImport imp(fx.db, items(), (QStringLiteral("ITEMCODE,ITEMDESC1,UNITCOST\n") + body).toUtf8());
    QCOMPARE(refusals(imp), refused);
    // Refused rows do not stop the import; the good ones are stored all the same.
    imp.run();
    QStringList got;
    auto q = fx.db->exec(QStringLiteral("SELECT ITEMCODE, ITEMDESC1, UNITCOST FROM INVENT ORDER BY ITEMCODE"), {}, "test");
    while (q.next())
        got << QStringLiteral("%1|%2|%3")
                   .arg(q.value(0).toString(), q.isNull(1) ? QStringLiteral("-") : q.value(1).toString(),
                        q.isNull(2) ? QStringLiteral("-") : q.value(2).toString());
    // The fixture's own row is in the table in every case, so it is added to the expected rows
    // unless the case lists it already.
    if (!stored.contains(QStringLiteral("OLD1|old|9")))
        stored << QStringLiteral("OLD1|old|9");
    // The added row goes to the end of the list, while the query returns the rows in order of
    // their codes.
    stored.sort();
    QCOMPARE(got, stored);
}

void TestTransfer::existingCodesSkippedOrUpdated_data()
{
    QTest::addColumn<bool>("update");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QList<int>>("counts"); // added, updated, skipped
    // The file leaves SELLPRICE out: an update keeps what is stored there.
    QTest::newRow("skipped") << false << QStringList{"A1|old|1|30", "B2|new b|2|-"} << QList<int>{1, 0, 1};
    // Row a1 finds the stored A1 without regard to case, and the code keeps its stored spelling.
    // The price of 30 stays because the file has no column for it.
    QTest::newRow("updated") << true << QStringList{"A1|new a|5|30", "B2|new b|2|-"} << QList<int>{1, 1, 0};
}

void TestTransfer::existingCodesSkippedOrUpdated()
{
    QFETCH(bool, update);
    QFETCH(QStringList, stored);
    QFETCH(QList<int>, counts);
    qmtest::Fixture fx;
    fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, ITEMDESC1, UNITCOST, SELLPRICE) VALUES ('A1', 'old', 1, 30)"));
    CsvImport imp(fx.db, items(), "Itemcode,ItemDesc1,UnitCost\na1,new a,5\nB2,new b,2\n");
    imp.setExisting(update ? CsvImport::Existing::Update : CsvImport::Existing::Skip);
    // Refusals depend on the choice just made: the existing code counts as refused when skipping
    // and as a good row when updating.
    QCOMPARE(imp.refused().size(), update ? 0 : 1);
    const CsvImport::Result r = imp.run();
    // The extra parentheses keep the commas inside the braces from being taken as further
    // arguments of the macro. The same is done for the other lists compared in this file.
    QCOMPARE((QList<int>{r.added, r.updated, r.skipped}), counts);
    QStringList got;
    auto q = fx.db->exec(QStringLiteral("SELECT ITEMCODE, ITEMDESC1, UNITCOST, SELLPRICE FROM INVENT ORDER BY ITEMCODE"), {}, "t");
    while (q.next())
        got << QStringLiteral("%1|%2|%3|%4")
                   .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                        q.isNull(3) ? QStringLiteral("-") : q.value(3).toString());
    QCOMPARE(got, stored);
}

void TestTransfer::byteOrderMarkSemicolonsAndChangedMapping()
{
    qmtest::Fixture fx;
    const QByteArray file = "\xEF\xBB\xBF"
                            "Vendor Code;Vendor Name;Town;Phone\r\n"
                            "V1;\"Smith; Sons\";Springfield;555-1000\r\n"
                            "V2;O'Neil Supply;Shelbyville;\r\n";
    CsvImport imp(fx.db, *transferTable(QStringLiteral("VENDOR")), file);
    // The separator comes from the header; the semicolon inside "Smith; Sons" is quoted and does
    // not split the name.
    QCOMPARE(imp.separator(), QLatin1Char(';'));
    const TableDef &t = imp.table();
    // One entry per column of the file, holding the index of the table field it fills, or -1 for a
    // column without one. "Vendor Code" finds VENDORCODE in spite of the space and the case, but
    // "Town" matches no field.
    QCOMPARE(imp.mapping(), (QVector<int>{t.fieldIndex(QStringLiteral("VENDORCODE")), t.fieldIndex(QStringLiteral("VENDORNAME")),
                                          -1, t.fieldIndex(QStringLiteral("PHONE"))}));
    // "Town" is the city: the user says so.
    imp.setMapping(2, t.fieldIndex(QStringLiteral("CITY")));
    // Giving the phone column's field to another column leaves the phone out.
    imp.setMapping(3, t.fieldIndex(QStringLiteral("FAX")));
    // Asked again after the changes, so the rows are judged by the new mapping, not by the one
    // guessed from the header.
    QVERIFY(imp.refused().isEmpty());
    QCOMPARE(imp.goodRows().size(), 2);
    // A good row is indexed by the fields of the table, not by the columns of the file.
    QCOMPARE(imp.goodRows()[0][size_t(t.fieldIndex(QStringLiteral("VENDORNAME")))].toString(), QStringLiteral("Smith; Sons"));
    imp.run();
    // Column 3 now fills FAX, so 555-1000 is stored there and PHONE stays Null. The empty last
    // field of V2 also becomes Null.
    QCOMPARE(contents(*fx.db, QStringLiteral("VENDOR")),
             (QStringList{"V1|Smith; Sons|-|Springfield|-|-|-|555-1000|-", "V2|O'Neil Supply|-|Shelbyville|-|-|-|-|-"}));
}

void TestTransfer::withoutAKeyColumnNothingIsImported()
{
    qmtest::Fixture fx;
    CsvImport imp(fx.db, items(), "Description,Cost\nWidget,1\n");
    // A missing key column does not make the constructor throw, since the user can still choose
    // the column; run() throws the same text if it is called before that.
    QCOMPARE(imp.problem(), QStringLiteral("No column of the file holds the item code (ITEMCODE); choose the column that does."));
    QVERIFY(imp.goodRows().isEmpty());
    QCOMPARE(errorOf([&] { imp.run(); }).description(), imp.problem());
    // With nothing but blank lines there is not even a header to map, so here the constructor
    // itself throws.
    QCOMPARE(errorOf([&] { CsvImport(fx.db, items(), "\n\n"); }).number(), int(ErrConversion));
    QCOMPARE(fx.scalar(QStringLiteral("SELECT count(*) FROM INVENT")).toInt(), 0);
}

void TestTransfer::failureHalfWayStoresNothing()
{
    qmtest::Fixture fx;
    fx.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, ITEMDESC1) VALUES ('A0', 'kept')"));
    // The engine refuses the third row, after two were written.
    fx.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON INVENT WHEN NEW.ITEMCODE = 'A3' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    CsvImport imp(fx.db, items(), "ITEMCODE,ITEMDESC1\nA1,x\nA2,y\nA3,z\nA4,w\n");
    // All four rows pass the import's own checks, so the trigger's refusal comes only while run()
    // is writing.
    QCOMPARE(imp.goodRows().size(), 4);
    const DbError e = errorOf([&] { imp.run(); });
    QVERIFY(e.number() != 0);
    // Only A0 is left: A1 and A2, written before the failure, were rolled back with the rest.
    QCOMPARE(contents(*fx.db, QStringLiteral("INVENT")).size(), 1);
    // The connection must not stay in the failed transaction, or later work on it would become
    // part of it.
    QVERIFY(!fx.db->inTransaction());
}

void TestTransfer::exportImportsBackUnchanged_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("inserts");
    // The values need care in a text file: quotes, a comma and a line break inside fields, spaces
    // at the ends of a text, a very small number, and a fraction that comes back equal only if it
    // is written with enough digits.
    QTest::newRow("items")
        << "INVENT"
        << QStringList{"INSERT INTO INVENT (ITEMCODE, ITEMDESC1, ITEMDESC2, UNITCOST, MARKUP, SELLPRICE, INVENTQTY) "
                       "VALUES ('W-1', 'Widget, \"large\"', 'two\nlines', 0.1, 0.333333333333333314829616256247, -12.5, 1e-7)",
                       "INSERT INTO INVENT (ITEMCODE, ITEMDESC1, CATAGORY) VALUES ('Z9', ' spaced ', 'Tools')",
                       "INSERT INTO INVENT (ITEMCODE, UNITCOST) VALUES ('A1', 123456789012.25)"};
    QTest::newRow("customers") << "CUSTOMER"
                               << QStringList{"INSERT INTO CUSTOMER (CUSTOMERCODE, CUSTOMERNAME, ADDRESS, ST) VALUES ('C1', "
                                              "'Müller; Söhne', '1 Main St.', 'NY')",
                                              "INSERT INTO CUSTOMER (CUSTOMERCODE, CUSTOMERNAME) VALUES ('C2', 'O''Neil')"};
    // The tab must stay part of the name and not be taken for a separator. The FAX is an empty
    // text, not Null, which is the one difference the test allows for.
    QTest::newRow("vendors")
        << "VENDOR"
        << QStringList{"INSERT INTO VENDOR (VENDORCODE, VENDORNAME, PHONE, FAX) VALUES ('V1', 'Acme\tTools', '555', '')"};
    QTest::newRow("categories") << "Catagory"
                                << QStringList{"INSERT INTO Catagory (CatagoryDesc) VALUES ('Tools')",
                                               "INSERT INTO Catagory (CatagoryDesc) VALUES ('\"Q\" Parts')"};
}

void TestTransfer::exportImportsBackUnchanged()
{
    QFETCH(QString, table);
    QFETCH(QStringList, inserts);
    qmtest::Fixture from;
    for (const QString &sql : inserts)
        from.exec(sql);
    const TransferTable &t = *transferTable(table);
    const QByteArray exported = exportTable(*from.db, t);

    qmtest::Fixture to;
    CsvImport imp(to.db, t, exported);
    QCOMPARE(refusals(imp), QStringList());
    QCOMPARE(imp.run().added, int(inserts.size()));
    QStringList expected = contents(*from.db, table);
    // Handles an empty text between two other fields: "a||b" becomes "a|-|b". An empty first or
    // last field would not be matched by this pattern.
    expected.replaceInStrings(QStringLiteral("||"), QStringLiteral("|-|")); // an empty text reads back as Null
    QCOMPARE(contents(*to.db, table), expected);
    // The second export must equal the first byte for byte. This holds even where an empty text
    // has become Null, because the two are written alike.
    QCOMPARE(exportTable(*to.db, t), exported);
}

QTEST_GUILESS_MAIN(TestTransfer)
#include "tst_transfer.moc"
