// Numbers and dates as the boxes see them: what is numeric, the display
// formats, whole numbers, short dates and ISO dates.
#include "formats.h"

#include <QLocale>
#include <QTest>
#include <cmath>
#include <limits>

using namespace qm;

namespace {
// Makes a locale the default for a scope.
struct InLocale {
    // Filled by QLocale's default constructor, which yields the default locale in force at that
    // moment. As a member it is initialised before the constructor body replaces that default.
    QLocale old;
    explicit InLocale(const QLocale &l) { QLocale::setDefault(l); }
    // Restores the default also when a failing QCOMPARE or QVERIFY returns early from the test
    // function, so a failure under one locale does not spread to the tests that run after it.
    ~InLocale() { QLocale::setDefault(old); }
};
// Stands for "no number" in the expected columns and as the fallback of value_or. An empty result
// then turns into NaN and cannot pass for a finite expected value such as 0.
constexpr double None = std::numeric_limits<double>::quiet_NaN();
} // namespace

// Qt Test runs initTestCase first, then each slot in order. A slot with a _data partner is run
// once for each row the partner adds, and QFETCH picks up the columns by name and type, so both
// must match addColumn exactly.
class TestFormats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fixes the point as decimal sign and the comma as thousands separator whatever the machine is
    // set to. Tests that need another locale switch to it through InLocale and come back to this
    // one.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void numericText_data();
    void numericText();
    void numericValues();
    void numberBoxEntries_data();
    void numberBoxEntries();
    void displayFormats_data();
    void displayFormats();
    void displayFormatsFollowTheLocale();
    void formatValueShowsNullAsEmpty();
    void wholeNumbersRoundHalvesToEven_data();
    void wholeNumbersRoundHalvesToEven();
    void shortDates_data();
    void shortDates();
    void shortDatesOfOtherLocales();
};

// The separator rows pin the grouping rule: one to three digits first, then groups of exactly
// three, and none after the decimal point. So 1,234,567 is read, while 12,34 and 1234,567 are
// refused rather than read with the commas dropped.
void TestFormats::numericText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected"); // NaN: not numeric
    QTest::newRow("plain") << "12" << 12.0;
    QTest::newRow("spaces around") << "  12.5 " << 12.5;
    QTest::newRow("thousands") << "1,234.50" << 1234.5;
    QTest::newRow("millions") << "1,234,567" << 1234567.0;
    QTest::newRow("parentheses negative") << "(1,234.50)" << -1234.5;
    QTest::newRow("parentheses with spaces") << " ( 5 ) " << -5.0;
    QTest::newRow("minus") << "-5" << -5.0;
    QTest::newRow("plus") << "+5" << 5.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("empty") << "" << None;
    QTest::newRow("blank") << "   " << None;
    QTest::newRow("letters") << "abc" << None;
    QTest::newRow("number then letters") << "12abc" << None;
    QTest::newRow("misplaced separators") << "1,2,3" << None;
    QTest::newRow("short group") << "12,34" << None;
    QTest::newRow("long first group") << "1234,567" << None;
    QTest::newRow("separator in decimals") << "1.234,5" << None;
    QTest::newRow("leading separator") << ",123" << None;
    QTest::newRow("two points") << "1.2.3" << None;
    QTest::newRow("lone point") << "." << None;
    QTest::newRow("lone minus") << "-" << None;
    QTest::newRow("double sign") << "--5" << None;
    QTest::newRow("sign inside parentheses") << "(-5)" << None;
    QTest::newRow("unbalanced parenthesis") << "(5" << None;
    // Qt's own text to double conversion accepts nan and inf, so toNumber has to refuse these
    // words itself.
    QTest::newRow("nan") << "nan" << None;
    QTest::newRow("infinity") << "inf" << None;
    // The syntax is good but the value exceeds what a double holds (about 1.8e308), so it counts
    // as not numeric instead of becoming infinity.
    QTest::newRow("overflow") << "1e400" << None;
    QTest::newRow("hex") << "0x10" << None;
    QTest::newRow("currency sign") << "$5" << None;
}

void TestFormats::numericText()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const auto n = fmt::toNumber(text);
    // isNumeric and toNumber must agree on every row: a text is numeric exactly when toNumber
    // yields a value.
    QCOMPARE(fmt::isNumeric(text), !std::isnan(expected));
    // NaN has to be tested with isnan because it compares unequal even to itself. These rows
    // demand an empty optional, and the failure message shows what was read instead.
    if (std::isnan(expected))
        QVERIFY2(!n, qPrintable(QStringLiteral("read as %1").arg(n.value_or(0))));
    else
        QCOMPARE(n.value_or(None), expected);
}

void TestFormats::numericValues()
{
    QCOMPARE(fmt::toNumber(QVariant(5)).value_or(None), 5.0);
    QCOMPARE(fmt::toNumber(QVariant(2.5)).value_or(None), 2.5);
    QCOMPARE(fmt::toNumber(QVariant(QStringLiteral("(2)"))).value_or(None), -2.0);
    QVERIFY(!fmt::toNumber(QVariant()));
    // A null that still carries the type QString, unlike the untyped null above. It must count as
    // no value as well.
    QVERIFY(!fmt::toNumber(QVariant(QMetaType::fromType<QString>())));
    QVERIFY(!fmt::toNumber(QVariant(std::numeric_limits<double>::quiet_NaN())));
    QVERIFY(!fmt::toNumber(QVariant(std::numeric_limits<double>::infinity())));
    // QVariant would convert true to 1 on request, so a bool has to be turned away by its type
    // before any conversion.
    QVERIFY(!fmt::toNumber(QVariant(true)));
    // Null and unreadable text both end as 0 here, so a caller that must tell them from a typed 0
    // needs toNumber or readNumberEntry.
    QCOMPARE(fmt::numberOrZero(QVariant()), 0.0);
    QCOMPARE(fmt::numberOrZero(QVariant(QStringLiteral("abc"))), 0.0);
}

// Separates a box left blank from one holding text that is no number: both carry the value 0, as
// does a typed 0, so kind is what tells the three apart.
void TestFormats::numberBoxEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("value");
    const int empty = fmt::NumberEntry::Empty, number = fmt::NumberEntry::Number, refused = fmt::NumberEntry::NotANumber;
    QTest::newRow("empty") << "" << empty << 0.0;
    QTest::newRow("blank") << "  " << empty << 0.0;
    QTest::newRow("number") << "1,234.50" << number << 1234.5;
    QTest::newRow("negative") << "(5)" << number << -5.0;
    QTest::newRow("zero") << "0" << number << 0.0;
    QTest::newRow("letters") << "abc" << refused << 0.0;
    QTest::newRow("NaN") << "NaN" << refused << 0.0;
    QTest::newRow("inf") << "inf" << refused << 0.0;
    // This row and the next lie on either side of the double limit of about 1.8e308: 1e309 is
    // refused, 1e308 is still a number.
    QTest::newRow("beyond the range") << "1e309" << refused << 0.0;
    QTest::newRow("largest finite") << "1e308" << number << 1e308;
}

void TestFormats::numberBoxEntries()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(double, value);
    const fmt::NumberEntry e = fmt::readNumberEntry(text);
    QCOMPARE(int(e.kind), kind);
    // For the empty and refused rows this demands 0, so value never holds a NaN, an infinity or a
    // half-read number there.
    QCOMPARE(e.value, value);
    QCOMPARE(e.refused(), kind == fmt::NumberEntry::NotANumber);
}

void TestFormats::displayFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    const QString money = fmt::Money, rate = fmt::Rate, fraction = fmt::Fraction, qty = fmt::Quantity;
    QTest::newRow("money unrounded tax") << 2.749725 << money << "2.75";
    QTest::newRow("money negative") << -1234.5 << money << "(1,234.50)";
    QTest::newRow("money zero") << 0.0 << money << "0.00";
    QTest::newRow("money millions") << 1234567.891 << money << "1,234,567.89";
    // 0.125 is exact in binary, a true tie, and goes away from zero to 0.13. Rounding halves to
    // even would give 0.12.
    QTest::newRow("money half cent up") << 0.125 << money << "0.13";
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 1.00. The expected 1.01 requires rounding the decimal digits as typed.
    QTest::newRow("money typed 1.005") << 1.005 << money << "1.01";
    // The rounding carry runs through all nine whole digits and adds a tenth, so the thousands
    // separators must be placed after rounding.
    QTest::newRow("money carry") << 999999999.995 << money << "1,000,000,000.00";
    // The sign is decided after rounding: -0.001 becomes zero and is shown without parentheses.
    QTest::newRow("money tiny negative") << -0.001 << money << "0.00";
    QTest::newRow("money worked example") << 217.0 << money << "217.00";
    QTest::newRow("money6") << 1234.5 << fmt::Money6 << "1,234.50";
    QTest::newRow("rate") << 0.0825 << rate << "0.0825";
    QTest::newRow("rate padded") << 0.08 << rate << "0.0800";
    QTest::newRow("rate zero") << 0.0 << rate << "0.0000";
    QTest::newRow("rate rounded") << 0.123456 << rate << "0.1235";
    QTest::newRow("rate negative") << -0.05 << rate << "(0.0500)";
    // The fraction format drops the zero before the point, also inside parentheses, where the rate
    // format keeps it.
    QTest::newRow("fraction below one") << 0.25 << fraction << ".2500";
    QTest::newRow("fraction") << 12.5 << fraction << "12.5000";
    QTest::newRow("fraction negative") << -0.25 << fraction << "(.2500)";
    QTest::newRow("fraction zero") << 0.0 << fraction << ".0000";
    QTest::newRow("quantity") << 1234.0 << qty << "1,234";
    QTest::newRow("quantity negative") << -5.0 << qty << "(5)";
    QTest::newRow("quantity zero") << 0.0 << qty << "0";
    // Display rounds the half away from zero to 3, whereas toWholeNumber turns the same 2.5 into
    // 2.
    QTest::newRow("quantity half") << 2.5 << qty << "3";
    QTest::newRow("quantity9") << 1234567.0 << fmt::Quantity9 << "1,234,567";
    QTest::newRow("general") << 1234.5 << fmt::GeneralNumber << "1234.5";
    QTest::newRow("general negative") << -0.25 << fmt::GeneralNumber << "-0.25";
    // The sum is stored as 0.30000000000000004. The general format must cut such noise yet keep
    // all digits of 2.749725 in the next row.
    QTest::newRow("general sum") << 0.1 + 0.2 << fmt::GeneralNumber << "0.3";
    QTest::newRow("general unrounded") << 2.749725 << fmt::GeneralNumber << "2.749725";
    // Large and small values are written out in full, without an exponent.
    QTest::newRow("general large") << 1e20 << fmt::GeneralNumber << "100000000000000000000";
    QTest::newRow("general small") << 1e-7 << fmt::GeneralNumber << "0.0000001";
    QTest::newRow("general zero") << 0.0 << fmt::GeneralNumber << "0";
    QTest::newRow("fixed") << -1234.5 << fmt::Fixed << "-1234.50";
    QTest::newRow("fixed rounded") << 2.749725 << fmt::Fixed << "2.75";
    QTest::newRow("fixed tiny negative") << -0.001 << fmt::Fixed << "0.00";
}

void TestFormats::displayFormats()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(fmt::formatNumber(value, format), expected);
}

// Under German settings point and comma swap roles, in output and input alike. 1,2,3 is still
// refused, now because it holds two decimal commas.
void TestFormats::displayFormatsFollowTheLocale()
{
    InLocale de(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(fmt::formatNumber(-1234.5, fmt::Money), QStringLiteral("(1.234,50)"));
    QCOMPARE(fmt::toNumber(QStringLiteral("1.234,50")).value_or(None), 1234.5);
    QVERIFY(!fmt::toNumber(QStringLiteral("1,2,3")));
}

void TestFormats::formatValueShowsNullAsEmpty()
{
    QCOMPARE(fmt::formatValue(QVariant(), fmt::Money), QString());
    QCOMPARE(fmt::formatValue(QVariant(QMetaType::fromType<QString>()), fmt::Money), QString());
    QCOMPARE(fmt::formatValue(QVariant(QStringLiteral("1234.5")), fmt::Money), QStringLiteral("1,234.50"));
    // Text that is no number passes through unchanged, so a format does not hide what a field
    // really holds.
    QCOMPARE(fmt::formatValue(QVariant(QStringLiteral("abc")), fmt::Money), QStringLiteral("abc"));
    QCOMPARE(fmt::formatValue(QVariant(12), fmt::Quantity), QStringLiteral("12"));
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and 1,234.5 gives 1234. Only exact ties
// do so, as 2.5001 goes up to 3.
void TestFormats::wholeNumbersRoundHalvesToEven_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("2.5") << "2.5" << qint64(2) << true;
    QTest::newRow("3.5") << "3.5" << qint64(4) << true;
    QTest::newRow("-2.5") << "-2.5" << qint64(-2) << true;
    QTest::newRow("0.5") << "0.5" << qint64(0) << true;
    QTest::newRow("2.4999") << "2.4999" << qint64(2) << true;
    QTest::newRow("2.5001") << "2.5001" << qint64(3) << true;
    QTest::newRow("thousands") << "1,234.5" << qint64(1234) << true;
    QTest::newRow("parentheses") << "(7)" << qint64(-7) << true;
    QTest::newRow("letters") << "abc" << qint64(0) << false;
    // 1e19 is a valid double but exceeds the qint64 maximum of about 9.2e18, so the result is
    // empty rather than an overflowed integer.
    QTest::newRow("out of range") << "1e19" << qint64(0) << false;
}

void TestFormats::wholeNumbersRoundHalvesToEven()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    QFETCH(bool, numeric);
    const auto n = fmt::toWholeNumber(text);
    QCOMPARE(n.has_value(), numeric);
    // In refused rows the expected 0 is a mere filler, and dereferencing the empty optional would
    // be undefined.
    if (numeric)
        QCOMPARE(*n, expected);
}

void TestFormats::shortDates_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("iso"); // empty: refused
    QTest::newRow("short date") << "01/02/2024"
                                << "2024-01-02";
    QTest::newRow("no leading zeros") << "1/2/2024"
                                      << "2024-01-02";
    QTest::newRow("spaces around") << " 12/31/1999 "
                                   << "1999-12-31";
    // Two-digit years are spread over two centuries: 24 is read as 2024 and 95, two rows on, as
    // 1995.
    QTest::newRow("two-digit year 2000s") << "1/2/24"
                                          << "2024-01-02";
    QTest::newRow("two-digit year 1900s") << "1/2/95"
                                          << "1995-01-02";
    QTest::newRow("iso") << "2024-02-29"
                         << "2024-02-29";
    // Impossible days are refused, not rolled over to 1 March.
    QTest::newRow("leap day of a common year") << "02/29/2023"
                                               << "";
    QTest::newRow("30 February") << "2024-02-30"
                                 << "";
    QTest::newRow("month 13") << "13/01/2024"
                              << "";
    QTest::newRow("letters") << "soon"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("report range form") << "2024,01,02"
                                       << "";
}

void TestFormats::shortDates()
{
    QFETCH(QString, typed);
    QFETCH(QString, iso);
    QCOMPARE(fmt::toIsoDate(typed).value_or(QString()), iso);
    // Round trip: the short form made from an ISO date must read back as the same day. Refused
    // rows have no date to send round.
    if (!iso.isEmpty())
        QCOMPARE(fmt::toIsoDate(fmt::isoToShortDate(iso)).value_or(QString()), iso);
}

void TestFormats::shortDatesOfOtherLocales()
{
    // Holds under the C locale that initTestCase set. The blocks below each change the default,
    // and their closing brace restores it before the next begins.
    QCOMPARE(fmt::shortDateFormat(), QStringLiteral("MM/dd/yyyy"));
    QCOMPARE(fmt::isoToShortDate(QStringLiteral("2024-01-02")), QStringLiteral("01/02/2024"));
    QCOMPARE(fmt::isoToShortDate(QStringLiteral("not a date")), QString());
    {
        InLocale us(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(fmt::shortDateFormat(), QStringLiteral("M/d/yyyy"));
        QCOMPARE(fmt::isoToShortDate(QStringLiteral("2024-01-02")), QStringLiteral("1/2/2024"));
        // Leading zeros are accepted on input although the US format M/d/yyyy writes none.
        QCOMPARE(fmt::toIsoDate(QStringLiteral("01/02/2024")).value_or(QString()), QStringLiteral("2024-01-02"));
    }
    {
        InLocale de(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(fmt::shortDateFormat(), QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(fmt::isoToShortDate(QStringLiteral("2024-01-02")), QStringLiteral("02.01.2024"));
        // Day comes first here, so this is 2 January. The slash form in the next line is refused
        // rather than taken for 1 February.
        QCOMPARE(fmt::toIsoDate(QStringLiteral("2.1.2024")).value_or(QString()), QStringLiteral("2024-01-02"));
        QCOMPARE(fmt::toIsoDate(QStringLiteral("01/02/2024")).value_or(QString()), QString());
    }
}

// Supplies a main with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
