// Selection formulas: what the print programs build is accepted and becomes
// SQL with bound values; everything outside the small language is refused with
// its position and reason; the selection applied on a database selects text
// ranges as text and date ranges with both ends included.
#include "fixture.h"
#include "formula.h"
#include "schema.h"

#include <QLocale>
#include <QTest>

using namespace qm;
using namespace qm::report;

// The table-driven slots accepted() and rejected() look at the parser's result alone, while the
// two range tests run the generated SQL through orderNumbers(). Each range test fills a Fixture of
// its own, so no rows pass from one to the other.
class TestFormula : public QObject {
    Q_OBJECT

    static QStringList orderNumbers(qmtest::Fixture &f, const QString &formula)
    {
        // The formula must hold at least one condition: a blank one gives empty SQL, which would
        // leave the WHERE below with nothing after it. A FormulaError is not caught here and ends
        // the calling test.
        const SelectionFormula sel = SelectionFormula::parse(formula, schema::table(QStringLiteral("POHDR")));
        QVariantList values;
        // The alias given here has to match the "AS m" in the query. The values come back in the
        // order of the placeholders, so both go to exec() unchanged.
        const QString where = sel.toSql(QStringLiteral("m"), values);
        qm::Statement q =
            f.db->exec(QStringLiteral("SELECT m.ORDERNO FROM POHDR AS m WHERE ") + where + QStringLiteral(" ORDER BY m.ORDERNO"),
                       values, "test");
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

private Q_SLOTS:
    // A fixed default locale keeps text that is formatted through it from varying with the
    // machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void accepted_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        // An "in ... to ..." condition becomes two comparisons with both ends included, so it
        // takes two bound values, the lower end first.
        const QString range = QStringLiteral("(m.\"ORDERNO\" >= ? AND m.\"ORDERNO\" <= ?)");
        QTest::newRow("order number range") << "POHDR"
                                            << "{pohdr.orderno} in '1' to '9999'" << range << QVariantList{"1", "9999"};
        // Empty texts are bounds like any others: the range is kept with two empty values, not
        // dropped as if there were no condition.
        QTest::newRow("emptied range boxes") << "QTHDR"
                                             << "{qthdr.orderno} in '' to ''" << range << QVariantList{"", ""};
        QTest::newRow("date range") << "POHDR"
                                    << "{pohdr.orderdate}>=date(1996,03,15) and {pohdr.orderdate}<=date(1996,03,31)"
                                    << "(m.\"ORDERDATE\" >= ? AND m.\"ORDERDATE\" <= ?)"
                                    << QVariantList{"1996-03-15", "1996-03-31"};
        // The month and day are given as 3 and 5 but bound as 03 and 05, the form in which the
        // tests store dates. A single condition gets no parentheses.
        QTest::newRow("spaces inside date") << "QTHDR"
                                            << "{qthdr.orderdate}>=date(1996, 3, 5)"
                                            << "m.\"ORDERDATE\" >= ?" << QVariantList{"1996-03-05"};
        QTest::newRow("words in capitals") << "POHDR"
                                           << "{POHDR.OrderNo} IN 'A' TO 'B'" << range << QVariantList{"A", "B"};
        // Two single quotes inside a text stand for one, and the bound value holds the single one.
        QTest::newRow("doubled quote") << "POHDR"
                                       << "{pohdr.vendorname} >= 'O''Neil'"
                                       << "m.\"VENDORNAME\" >= ?" << QVariantList{"O'Neil"};
        QTest::newRow("SQL in a text stays a value") << "POHDR"
                                                     << "{pohdr.orderno} <= ''' OR 1=1 --'"
                                                     << "m.\"ORDERNO\" <= ?" << QVariantList{"' OR 1=1 --"};
        QTest::newRow("date range by in") << "POHDR"
                                          << "{pohdr.orderdate} in date(1996,1,1) to date(1996,12,31)"
                                          << "(m.\"ORDERDATE\" >= ? AND m.\"ORDERDATE\" <= ?)"
                                          << QVariantList{"1996-01-01", "1996-12-31"};
        // The expected grouping nests from the left: the first two conditions form one pair, and
        // the "in" brings a pair of its own, which gives four placeholders and four values in
        // reading order.
        QTest::newRow("three conditions")
            << "POHDR"
            << "{pohdr.orderno}>='1' and {pohdr.orderno}<='2' and {pohdr.ordertype} in 'PO' to 'PO'"
            << "((m.\"ORDERNO\" >= ? AND m.\"ORDERNO\" <= ?) AND (m.\"ORDERTYPE\" >= ? AND m.\"ORDERTYPE\" <= ?))"
            << QVariantList{"1", "2", "PO", "PO"};
        // A blank formula is no error; it yields empty SQL and no values, so a caller has to leave
        // out its WHERE.
        QTest::newRow("no formula") << "POHDR"
                                    << ""
                                    << "" << QVariantList{};
        QTest::newRow("spaces only") << "POHDR"
                                     << "   "
                                     << "" << QVariantList{};
    }
    void accepted()
    {
        QFETCH(QString, table);
        QFETCH(QString, formula);
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        // Catching the error here puts the formula, the position and the reason in the failure
        // message instead of a bare uncaught exception.
        try {
            const SelectionFormula f = SelectionFormula::parse(formula, schema::table(table));
            QVariantList bound;
            // The SQL is compared as exact text, so even a change in spacing or parentheses that
            // keeps the meaning fails here.
            QCOMPARE(f.toSql(QStringLiteral("m"), bound), sql);
            QCOMPARE(bound, values);
        } catch (const FormulaError &e) {
            QFAIL(qPrintable(formulaErrorText(formula, e)));
        }
    }

    // Positions count characters from 1. "{pohdr.orderdate}" takes 1 to 17 and ">=" takes 18 and
    // 19, so the word date in the first row stands at 20. The reason column may hold just a part
    // of the full message.
    void rejected_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty date()") << "{pohdr.orderdate}>=date() and {pohdr.orderdate}<=date()" << 20 << "date() is empty";
        // The position is that of the closing parenthesis, where a comma and a third number should
        // have followed.
        QTest::newRow("date with two numbers")
            << "{pohdr.orderdate}>=date(1996,03)" << 32 << "date() needs three numbers separated by commas";
        QTest::newRow("date with a word") << "{pohdr.orderdate}>=date(1996,march,15)" << 30 << "the word 'march' is not known";
        // Three numbers that form no real day are reported at the word date, and the message shows
        // them as numbers, so 02 reads 2.
        QTest::newRow("impossible date") << "{pohdr.orderdate}>=date(1996,02,30)" << 20 << "date(1996,2,30) is not a valid date";
        QTest::newRow("date without parenthesis") << "{pohdr.orderdate}>=date 1996" << 25 << "'(' is expected after 'date'";
        // The error points to the opening quote at 27, not to the end of the formula where the
        // missing quote is noticed.
        QTest::newRow("text left open") << "{pohdr.orderno} in '1' to '9999" << 27 << "the text starting here has no closing quote";
        QTest::newRow("double quotes") << "{pohdr.orderno} in \"1\" to \"2\"" << 20 << "single quotes";
        QTest::newRow("brace left open") << "{pohdr.orderno in '1' to '2'" << 1 << "has no closing brace";
        QTest::newRow("brace never opened") << "pohdr.orderno} in '1' to '2'" << 1 << "the word 'pohdr' is not known";
        QTest::newRow("stray closing brace")
            << "{pohdr.orderno}} in '1' to '2'" << 16 << "a closing brace '}' without an opening brace";
        QTest::newRow("field without table") << "{orderno} in '1' to '2'" << 1 << "names no table";
        QTest::newRow("unknown table") << "{orders.orderno} in '1' to '2'" << 1 << "the table 'orders' is not known";
        QTest::newRow("unknown field") << "{pohdr.ordernum} in '1' to '2'" << 1 << "the table POHDR has no field 'ordernum'";
        // QTHDR is a known table, but fields must belong to the table handed to parse(), which is
        // POHDR for every row here.
        QTest::newRow("another table") << "{qthdr.orderno} in '1' to '2'" << 1 << "cannot select on the table QTHDR";
        // A wrong field type is reported at the field, while a value that does not suit its field,
        // as in the next two rows, is reported at the value.
        QTest::newRow("number field") << "{pohdr.ordertotal} >= '5'" << 1 << "is a number";
        QTest::newRow("date field with text")
            << "{pohdr.orderdate} >= '1996-03-15'" << 22 << "is a date; compare it with date(year, month, day)";
        QTest::newRow("text field with a date") << "{pohdr.orderno} >= date(1996,1,1)" << 20 << "is text; compare it with text";
        QTest::newRow("or") << "{pohdr.orderno} >= '1' or {pohdr.orderno} <= '2'" << 24 << "'or' is not supported";
        QTest::newRow("not") << "not {pohdr.orderno} >= '1'" << 1 << "'not' is not supported";
        QTest::newRow("equals") << "{pohdr.orderno} = '1'" << 17 << "the operator '=' is not supported";
        QTest::newRow("less than") << "{pohdr.orderno} < '1'" << 17 << "the operator '<' is not supported";
        QTest::newRow("greater than") << "{pohdr.orderno} > '1'" << 17 << "the operator '>' is not supported";
        QTest::newRow("not equal") << "{pohdr.orderno} <> '1'" << 17 << "the operator '<>' is not supported";
        QTest::newRow("parentheses") << "({pohdr.orderno} >= '1')" << 1 << "parentheses are not supported";
        // The formula has 18 characters, so 19 is one past its end; the rows "and with nothing
        // after" and "field alone" also point just past the end.
        QTest::newRow("value missing") << "{pohdr.orderno} >=" << 19 << "a value is expected here";
        QTest::newRow("to missing") << "{pohdr.orderno} in '1' '2'" << 24 << "'to' is expected";
        QTest::newRow("trailing text") << "{pohdr.orderno} in '1' to '2' '3'" << 31
                                       << "the text '3' is not expected after a complete condition";
        // An unknown word gets its own message even where nothing more may follow, unlike the
        // quoted text in the row above.
        QTest::newRow("trailing word") << "{pohdr.orderno} in '1' to '2' xyz" << 31 << "the word 'xyz' is not known";
        QTest::newRow("and with nothing after") << "{pohdr.orderno} >= '1' and" << 27 << "a condition must begin with a field";
        QTest::newRow("other character") << "{pohdr.orderno} >= '1' ; drop" << 24 << "the character ';' is not expected";
        QTest::newRow("field alone") << "{pohdr.orderno}" << 16 << "'in', '>=' or '<=' is expected";
    }
    void rejected()
    {
        QFETCH(QString, formula);
        QFETCH(int, position);
        QFETCH(QString, reason);
        try {
            // The result is not used: every refusal has to come from parse() itself, before any
            // SQL is asked for.
            SelectionFormula::parse(formula, schema::table(QStringLiteral("POHDR")));
            QFAIL("the formula was accepted");
        } catch (const FormulaError &e) {
            QVERIFY2(e.reason().contains(reason), qPrintable(e.reason()));
            // The number is compared exactly here because the text search below is looser: "at
            // position 1" is also found in "at position 17".
            QCOMPARE(e.position(), position);
            const QString text = formulaErrorText(formula, e);
            QVERIFY2(text.contains(QStringLiteral("at position %1").arg(position)), qPrintable(text));
            QVERIFY2(text.contains(formula), qPrintable(text));
        }
    }

    // Order numbers are text: 10000 lies inside '1' to '9999', 0123 does not,
    // and the column's NOCASE collation applies as in the rest of the suite.
    void textRangeIsAText()
    {
        qmtest::Fixture f;
        for (const char *no : {"1", "0123", "10000", "5", "9999", "99990", "a7", "B2", "C1"})
            f.exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERDATE, ORDERTYPE, VENDORNAME, SHIPTONAME) VALUES (?, "
                                  "'1996-03-15', 'PO', 'v', 's')"),
                   {QString::fromLatin1(no)});
        // 10000 is inside because its first character equals the lower bound and sorts before 9.
        // 0123 sorts before '1', and 99990 sorts after '9999', being the same text with one more
        // character.
        QCOMPARE(orderNumbers(f, QStringLiteral("{pohdr.orderno} in '1' to '9999'")), (QStringList{"1", "10000", "5", "9999"}));
        // C1 shows the collation at work: compared by byte values, capital C sorts before small b,
        // so C1 would fall inside 'A' to 'b9' and B2 would come before a7.
        QCOMPARE(orderNumbers(f, QStringLiteral("{pohdr.orderno} in 'A' to 'b9'")), (QStringList{"a7", "B2"}));
        QCOMPARE(orderNumbers(f, QStringLiteral("{pohdr.orderno} in '' to ''")), QStringList{});
        // Bounds in the wrong order are not swapped; no text is both at or above '9999' and at or
        // below '1'.
        QCOMPARE(orderNumbers(f, QStringLiteral("{pohdr.orderno} in '9999' to '1'")), QStringList{});
        // The bound text begins with a quote, which sorts before digits and letters, so no row
        // matches. Had it been read as SQL, OR 1=1 would have selected all nine rows.
        QCOMPARE(orderNumbers(f, QStringLiteral("{pohdr.orderno} <= ''' OR 1=1 --'")), QStringList{});
    }

    void dateRangeIncludesBothEnds()
    {
        qmtest::Fixture f;
        int n = 0;
        // The order number is the place in this list, 1 to 5. Orders 1 and 5 lie one day outside
        // the March range tested below, and 2 and 4 lie exactly on its ends.
        for (const char *d : {"1996-03-14", "1996-03-15", "1996-03-20", "1996-03-31", "1996-04-01"})
            f.exec(QStringLiteral(
                       "INSERT INTO POHDR (ORDERNO, ORDERDATE, ORDERTYPE, VENDORNAME, SHIPTONAME) VALUES (?, ?, 'PO', 'v', 's')"),
                   {QString::number(++n), QString::fromLatin1(d)});
        QCOMPARE(orderNumbers(f, QStringLiteral("{pohdr.orderdate}>=date(1996,03,15) and {pohdr.orderdate}<=date(1996,03,31)")),
                 (QStringList{"2", "3", "4"}));
        // This needs the padded form of the date: as text, 1996-04-01 sorts before 1996-4-1, so an
        // unpadded value would miss order 5.
        QCOMPARE(orderNumbers(f, QStringLiteral("{pohdr.orderdate}>=date(1996,4,1)")), QStringList{"5"});
    }

    void describesTheSelection()
    {
        const TableDef &po = schema::table(QStringLiteral("POHDR"));
        // Two separate conditions on one field are described as a single range, with dates written
        // month/day/year.
        QCOMPARE(SelectionFormula::parse(
                     QStringLiteral("{pohdr.orderdate}>=date(1996,03,15) and {pohdr.orderdate}<=date(1996,03,31)"), po)
                     .describe(),
                 QStringLiteral("order date 03/15/1996 to 03/31/1996"));
        // Text bounds keep their quotes in the description, while dates are shown without any.
        QCOMPARE(SelectionFormula::parse(QStringLiteral("{pohdr.orderno} in '1' to '9999'"), po).describe(),
                 QStringLiteral("order number '1' to '9999'"));
    }
};

QTEST_MAIN(TestFormula)
#include "tst_formula.moc"
