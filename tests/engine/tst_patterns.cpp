// Name patterns and conditions: "*" and "?", case ignored also outside ASCII,
// Null never matching, everything else literal; the text form of a condition
// with its quotes doubled, and how a condition reaches the database.
#include "fixture.h"
#include "pattern.h"
#include "recordset.h"
#include "recordsource.h"

#include <QTest>

using namespace qm;

// Checks name patterns and conditions at three levels: the matcher called directly, the SQL
// function qm_like over the same cases, and recordsets opened with a condition on real tables.
// Conditions are also turned into text and parsed back, and text that is not exactly one condition
// must be refused. The tests that need data each build their own fixture, after init has chosen
// the engine for the current row. The metatype declaration lets a Condition be a column of a Qt
// Test data table.
Q_DECLARE_METATYPE(qm::Condition)

namespace {
// Decodes the literals as UTF-8 and gives them the QStringList type that QCOMPARE and the data
// columns need.
QStringList names(std::initializer_list<const char *> l)
{
    QStringList out;
    for (const char *s : l)
        out << QString::fromUtf8(s);
    return out;
}
} // namespace

class TestPatterns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows added in initTestCase_data are global: Qt Test runs every test function once for each
    // of them, multiplied by the function's own rows. Two global rows and three own rows make six
    // runs.
    void initTestCase_data() { qmtest::bothEngines(); }
    // Qt Test calls init before each single run, data rows included, so the engine is settled
    // before the test body creates its fixture.
    void init() { qmtest::takeEngineOfRow(); }
    void matching_data();
    void matching();
    // Shares one table of cases with the direct test, so the C++ matcher and the SQL function
    // cannot drift apart; a row added there is checked in both.
    void matchingInTheDatabase_data() { matching_data(); }
    void matchingInTheDatabase();
    void nullNeverMatches();
    void searchDialogCases_data();
    void searchDialogCases();
    void conditionText_data();
    void conditionText();
    void conditionParseRefuses_data();
    void conditionParseRefuses();
    void equalityIgnoresCaseAndOrdersAsText();
    void conditionValuesTakeTheFieldsKind();
    void unknownFieldIsRefused();
};

void TestPatterns::matching_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("match");
    QTest::newRow("star matches all") << "*"
                                      << "anything" << true;
    // The value here is an empty string that is not null. It matches, whereas a null string does
    // not; nullNeverMatches covers that side.
    QTest::newRow("star matches empty text") << "*"
                                             << "" << true;
    QTest::newRow("exact any case") << "smith"
                                    << "SMITH" << true;
    QTest::newRow("exact is whole") << "smith"
                                    << "smithe" << false;
    QTest::newRow("prefix") << "smith*"
                            << "Smithfield Farms" << true;
    QTest::newRow("prefix not inside") << "smith*"
                                       << "Joe Smith" << false;
    QTest::newRow("part") << "*smith*"
                          << "Joe Smith & Co" << true;
    QTest::newRow("suffix") << "*co"
                            << "Colorworks Paint Co" << true;
    // The first star takes "x" and the second has to stretch over "xxa" until the final b fits; a
    // matcher that gives up at the first character after "a" would fail.
    QTest::newRow("two stars backtrack") << "*a*b"
                                         << "xaxxab" << true;
    QTest::newRow("two stars no b") << "*a*b*"
                                    << "xxaxx" << false;
    QTest::newRow("question one char") << "s?ith"
                                       << "Smith" << true;
    // The pattern needs exactly five characters and "Sith" has four: "?" never stands for nothing.
    QTest::newRow("question not zero chars") << "s?ith"
                                             << "Sith" << false;
    // "é" takes two bytes in UTF-8 but counts as one character for "?".
    QTest::newRow("question one non-ascii char") << "caf?"
                                                 << "Café" << true;
    // This character takes two UTF-16 units in a QString, so "?" has to step by code point and not
    // by QChar.
    QTest::newRow("question one astral char") << "a?b" << QString::fromUtf8("a\U0001F600b") << true;
    QTest::newRow("quote literal") << "o'neil*"
                                   << "O'Neil Supply" << true;
    QTest::newRow("quote not wild") << "o'neil*"
                                    << "Oneil Supply" << false;
    // "%" and "_" are the wildcards of SQL LIKE; these four rows fail if a pattern is handed to
    // LIKE without escaping them.
    QTest::newRow("percent literal") << "100%"
                                     << "100%" << true;
    QTest::newRow("percent not wild") << "100%"
                                      << "1000" << false;
    QTest::newRow("underscore literal") << "a_b"
                                        << "A_B" << true;
    QTest::newRow("underscore not wild") << "a_b"
                                         << "axb" << false;
    QTest::newRow("brackets literal") << "[ab]*"
                                      << "[AB] Tools" << true;
    // As a character class, "[ab]" would match "a"; here it matches only the four characters
    // themselves.
    QTest::newRow("brackets not a class") << "[ab]"
                                          << "a" << false;
    // Some pattern dialects read "#" as any digit, and then "51" would match.
    QTest::newRow("hash literal") << "#1"
                                  << "51" << false;
    QTest::newRow("accents any case") << "école*"
                                      << "ÉCOLE NORMALE" << true;
    // Ignoring case must not go as far as ignoring accents.
    QTest::newRow("accents differ") << "ecole"
                                    << "école" << false;
    // The pattern spells the letter as "e" plus a combining accent and the value as one character,
    // so both sides have to be normalized before they are compared.
    QTest::newRow("decomposed accent") << QString::fromUtf8("e\u0301cole") << "École" << true;
    // Full case folding turns "ß" into "ss", so a pattern of six characters matches a value of
    // seven. Lowering the case character by character would not find this match.
    QTest::newRow("sharp s and SS") << "straße"
                                    << "STRASSE" << true;
    QTest::newRow("SS and sharp s") << "STRASSE*"
                                    << "Straße 5" << true;
    QTest::newRow("capital sharp s") << QString::fromUtf8("\u1E9E") << "ß" << true;
    QTest::newRow("greek") << "σοφία"
                           << "ΣΟΦΊΑ" << true;
    QTest::newRow("cyrillic") << "*москва*"
                              << "Склад МОСКВА-2" << true;
    QTest::newRow("empty pattern empty text") << ""
                                              << "" << true;
    // An empty pattern is no wildcard: it matches empty text and nothing else.
    QTest::newRow("empty pattern") << ""
                                   << "x" << false;
    QTest::newRow("prefix of empty") << "a*"
                                     << "" << false;
}

void TestPatterns::matching()
{
    QFETCH(QString, pattern);
    QFETCH(QString, value);
    QFETCH(bool, match);
    QCOMPARE(pattern::matches(pattern, value), match);
}

// The same cases through the function the record sources use.
void TestPatterns::matchingInTheDatabase()
{
    QFETCH(QString, pattern);
    QFETCH(QString, value);
    QFETCH(bool, match);
    qmtest::Fixture f;
    // The function takes the pattern first and the value second.
    QCOMPARE(f.scalar(QStringLiteral("SELECT qm_like(?, ?)"), {pattern, value}).toInt(), match ? 1 : 0);
}

void TestPatterns::nullNeverMatches()
{
    // QString() is a null string, unlike the "" of the rows above, and not even a lone star
    // matches it.
    QVERIFY(!pattern::matches(QStringLiteral("*"), QString()));
    qmtest::Fixture f;
    // toInt reads a NULL result as 0 too, so what is held here is that a null on either side never
    // reports a match.
    QCOMPARE(f.scalar(QStringLiteral("SELECT qm_like('*', NULL)")).toInt(), 0);
    QCOMPARE(f.scalar(QStringLiteral("SELECT qm_like(NULL, 'x')")).toInt(), 0);
}

// The name-pattern search over a small vendor table.
void TestPatterns::searchDialogCases_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("codes");
    // V6 is missing on purpose: its name is null, and a star finds only vendors that have a name.
    QTest::newRow("initial star: every named vendor") << "*" << names({"V1", "V2", "V3", "V4", "V5"});
    QTest::newRow("prefix") << "smith*" << names({"V1", "V2"});
    QTest::newRow("part") << "*smith*" << names({"V1", "V2", "V3"});
    QTest::newRow("no wildcard: exact name any case") << "smith" << names({"V2"});
    QTest::newRow("quote") << "o'neil*" << names({"V4"});
    QTest::newRow("quote injection stays literal") << "x' or '1'='1" << QStringList();
    QTest::newRow("sql wildcard stays literal") << "%" << QStringList();
    // An empty pattern finds nothing here because no vendor has an empty name, and the null name
    // of V6 does not count as one.
    QTest::newRow("empty criteria") << "" << QStringList();
    QTest::newRow("no match") << "zz*" << QStringList();
}

void TestPatterns::searchDialogCases()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, codes);
    qmtest::Fixture f;
    const QList<QVariantList> vendors = {
        {QStringLiteral("V1"), QStringLiteral("Smithfield Farms")}, {QStringLiteral("V2"), QStringLiteral("SMITH")},
        {QStringLiteral("V3"), QStringLiteral("Joe Smith")},        {QStringLiteral("V4"), QStringLiteral("O'Neil Supply")},
        {QStringLiteral("V5"), QStringLiteral("100% Paint")},       {QStringLiteral("V6"), QVariant()},
    };
    for (const auto &v : vendors)
        f.exec(QStringLiteral("INSERT INTO VENDOR (VENDORCODE, VENDORNAME) VALUES (?, ?)"), v);
    const Condition c = Condition::like(QStringLiteral("vendorname"), pattern);
    // Sorting by VENDORCODE fixes the order of the result, so it can be compared as a list. The
    // field name in the condition is in lower case and still has to find its column.
    auto rs = Recordset::open(f.db, RecordSource::filtered(QStringLiteral("VENDOR"), c, QStringLiteral("VENDORCODE")));
    QStringList got;
    // For the rows that expect no vendor, eof must already hold after moveFirst on an empty set.
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        got << rs->value(QStringLiteral("vendorcode")).toString();
    QCOMPARE(got, codes);
    // The condition's text form reads back to the same condition.
    const auto back = Condition::parse(c.text());
    QVERIFY(back.has_value());
    QCOMPARE(back->op, Condition::Like);
    QCOMPARE(back->value.toString(), pattern);
}

void TestPatterns::conditionText_data()
{
    QTest::addColumn<Condition>("condition");
    QTest::addColumn<QString>("text");
    QTest::newRow("all rows") << Condition::like(QStringLiteral("vendorname"), QStringLiteral("*")) << "vendorname like '*'";
    QTest::newRow("quote doubled") << Condition::like(QStringLiteral("vendorname"), QStringLiteral("o'neil*"))
                                   << "vendorname like 'o''neil*'";
    // The value is two quotes: each is doubled, which makes four, and the enclosing pair brings it
    // to six.
    QTest::newRow("two quotes") << Condition::like(QStringLiteral("itemdesc1"), QStringLiteral("''")) << "itemdesc1 like ''''''";
    QTest::newRow("equal text") << Condition::equal(QStringLiteral("orderno"), QStringLiteral("A'1")) << "orderno = 'A''1'";
    QTest::newRow("equal number") << Condition::equal(QStringLiteral("lineno"), 10.5) << "lineno = 10.5";
    // Equality with null has to become "is null", because "= NULL" is not true for any row in SQL.
    QTest::newRow("equal null") << Condition::equal(QStringLiteral("itemcode"), QVariant()) << "itemcode is null";
}

void TestPatterns::conditionText()
{
    QFETCH(Condition, condition);
    QFETCH(QString, text);
    QCOMPARE(condition.text(), text);
    const auto back = Condition::parse(text);
    QVERIFY(back.has_value());
    // Compares the whole condition, so field, operator and value must come back; for 10.5 this
    // also means that an unquoted number is read as a number.
    QVERIFY(*back == condition);
    QCOMPARE(quoteLiteral(QStringLiteral("it's")), QStringLiteral("'it''s'"));
}

void TestPatterns::conditionParseRefuses_data()
{
    QTest::addColumn<QString>("text");
    // Parsing has to use up the whole text: a valid condition followed by anything more is
    // refused, not cut short.
    QTest::newRow("trailing sql") << "vendorname like 'a' or 1=1";
    // The quote after "o" closes the literal, which leaves "neil*'" behind as unread text.
    QTest::newRow("unbalanced quote") << "vendorname like 'o'neil*'";
    QTest::newRow("unquoted pattern") << "vendorname like smith";
    // A bare number is accepted after "=", as in "lineno = 10.5", but like takes only a quoted
    // pattern.
    QTest::newRow("pattern as number") << "vendorname like 5";
    QTest::newRow("two statements") << "orderno = '1'; DROP TABLE POHDR";
    QTest::newRow("no operator") << "vendorname 'x'";
    QTest::newRow("empty") << "";
}

void TestPatterns::conditionParseRefuses()
{
    QFETCH(QString, text);
    // A refusal is an empty optional, not an exception.
    QVERIFY(!Condition::parse(text).has_value());
}

void TestPatterns::equalityIgnoresCaseAndOrdersAsText()
{
    qmtest::Fixture f;
    for (const char *no : {"9999", "10000", "a100", "B200", "c300"})
        f.exec(QStringLiteral("INSERT INTO POHDR (ORDERNO) VALUES (?)"), {QString::fromLatin1(no)});
    auto rs = Recordset::open(f.db, RecordSource::filtered(QStringLiteral("POHDR"), {}, QStringLiteral("orderno")));
    QStringList order;
    // There is no moveFirst here: a freshly opened recordset has to stand on its first row
    // already.
    for (; !rs->eof(); rs->moveNext())
        order << rs->value(QStringLiteral("ORDERNO")).toString();
    // Order numbers sort as text, so "10000" comes before "9999" because "1" is less than "9".
    // Case is ignored: plain ASCII order would put "B200" before "a100".
    QCOMPARE(order, (names({"10000", "9999", "a100", "B200", "c300"})));
    // The loop above left the recordset at its end, so findFirst has to search from the start, and
    // it finds "a100" through "A100".
    QVERIFY(rs->findFirst(Condition::equal(QStringLiteral("orderno"), QStringLiteral("A100"))));
    QCOMPARE(rs->value(QStringLiteral("orderno")).toString(), QStringLiteral("a100"));
    auto one = Recordset::open(f.db, RecordSource::filtered(QStringLiteral("POHDR"),
                                                            Condition::equal(QStringLiteral("ORDERNO"), QStringLiteral("b200"))));
    QCOMPARE(one->recordCount(), 1);
    // A number given for a text field compares as its text.
    auto num =
        Recordset::open(f.db, RecordSource::filtered(QStringLiteral("POHDR"), Condition::equal(QStringLiteral("ORDERNO"), 10000)));
    QCOMPARE(num->recordCount(), 1);
}

void TestPatterns::conditionValuesTakeTheFieldsKind()
{
    qmtest::Fixture f;
    f.exec(QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERDATE, ORDERTOTAL) VALUES ('1', '2024-01-02', 1234.5)"));
    // The values are written in different ways but must all reach the one stored row, each
    // converted to the kind of its field. "01/02/2024" is read month first; day first would give 1
    // February and find nothing. "1,234.50" has to lose its thousands separator.
    const QList<Condition> conditions = {
        Condition::equal(QStringLiteral("orderdate"), QStringLiteral("01/02/2024")),
        Condition::equal(QStringLiteral("orderdate"), QDate(2024, 1, 2)),
        Condition::equal(QStringLiteral("orderdate"), QStringLiteral("2024-01-02")),
        Condition::equal(QStringLiteral("ordertotal"), QStringLiteral("1,234.50")),
        Condition::equal(QStringLiteral("ordertotal"), 1234.5),
    };
    for (const Condition &c : conditions) {
        auto rs = Recordset::open(f.db, RecordSource::filtered(QStringLiteral("POHDR"), c));
        QVERIFY2(rs->recordCount() == 1, qPrintable(c.text()));
    }
}

void TestPatterns::unknownFieldIsRefused()
{
    qmtest::Fixture f;
    // Field names become part of the SQL and cannot be bound like values, so they have to be
    // checked against the schema. Taken as it stands, this one would turn the condition into one
    // that is true for every row.
    try {
        Recordset::open(f.db, RecordSource::filtered(QStringLiteral("POHDR"),
                                                     Condition::equal(QStringLiteral("1=1 OR orderno"), QStringLiteral("x"))));
        // Reached only if open did not throw; QFAIL records the failure and leaves the test
        // function.
        QFAIL("an unknown field was accepted");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrUnknownField));
    }
    try {
        // The sort field goes into the SQL in the same way and gets the same check, though no
        // condition is given.
        Recordset::open(f.db, RecordSource::filtered(QStringLiteral("POHDR"), {}, QStringLiteral("orderno; DROP TABLE POHDR")));
        QFAIL("an unknown order field was accepted");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrUnknownField));
    }
    try {
        // This table does exist inside an SQLite database, so the refusal must come from the
        // program's own list of tables. It is reported under the same number as an unknown field.
        Recordset::open(f.db, RecordSource::ofTable(QStringLiteral("sqlite_schema")));
        QFAIL("a table outside the schema was accepted");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), int(ErrUnknownField));
    }
}

QTEST_GUILESS_MAIN(TestPatterns)
#include "tst_patterns.moc"
