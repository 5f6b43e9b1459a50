/*
 * Turns text typed in boxes into numbers and ISO dates, and turns stored values back into display
 * text, both by the conventions of the default QLocale. Number input goes through the text form of
 * toNumber, which the variant, entry and whole-number readers build on. Number output goes through
 * formatNumber, which parses a format section and applies it to digits that roundedFixed has
 * already rounded in decimal. Dates share one pattern from shortDateFormat, so what is shown can
 * also be typed back. Nothing is cached between calls except one fixed regular expression.
 */
#include "formats.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace qm::fmt {

// Thousands separators count only where they belong ("1,234,567"): text such
// as "1,2,3" is refused rather than read as 123.
std::optional<double> toNumber(const QString &input)
{
    QString s = input.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    const QLocale loc;
    bool negative = false;
    // Accounting style: "(5)" becomes -5. The sign is applied only at the end, so that a second
    // sign inside the parentheses can be refused.
    if (s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'))) {
        negative = true;
        s = s.mid(1, s.size() - 2).trimmed();
    }
    QString group = loc.groupSeparator();
    QString point = loc.decimalPoint();
    if (group.isEmpty() || group == point)
        group = QStringLiteral(",");
    // A no-break space as the separator: a plain one typed in its place counts too.
    if (group == QString(QChar(0x00A0)) || group == QString(QChar(0x202F)))
        s.replace(QLatin1Char(' '), group);
    // Both separators are escaped because a "." would otherwise match any character in the
    // pattern.
    const QString g = QRegularExpression::escape(group);
    const QString d = QRegularExpression::escape(point);
    // Group 1 is the sign, group 2 the digits with separators and point, group 3 the exponent.
    // With "," and "." as separators, "1,234.5", "5." and ".5" match, while "12,34" fails because
    // a separator must be followed by exactly three digits.
    const QRegularExpression re(
        QStringLiteral("^([+-]?)\\s*((?:\\d{1,3}(?:%1\\d{3})+|\\d+)(?:%2\\d*)?|%2\\d+)([eE][+-]?\\d+)?$").arg(g, d));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    QString digits = m.captured(2);
    // The separators must go before the point is translated. Where "." groups and "," is the
    // point, "1.234,5" becomes "1234,5" and then "1234.5"; in the other order the new point would
    // be removed as well.
    digits.remove(group);
    digits.replace(point, QStringLiteral("."));
    bool ok = false;
    double v = QLocale::c().toDouble(m.captured(1) + digits + m.captured(3), &ok);
    // The pattern accepts "1e309", but its value does not fit a double, so it is refused here.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    if (negative) {
        if (!m.captured(1).isEmpty())
            return std::nullopt; // "(-5)" is not a number
        v = -v;
    }
    return v;
}

std::optional<double> toNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (!std::isfinite(v))
            return std::nullopt;
        return v;
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toDouble();
    // A bool is refused outright, although QVariant could convert it to 0 or 1.
    case QMetaType::Bool:
        return std::nullopt;
    default:
        return toNumber(value.toString());
    }
}

bool isNumeric(const QVariant &value) { return toNumber(value).has_value(); }

// Bad text and null both come out as 0 here; use readNumberEntry where the two must be told apart.
double numberOrZero(const QVariant &value) { return toNumber(value).value_or(0.0); }

NumberEntry readNumberEntry(const QString &text)
{
    // Blank text is sorted out first, because toNumber gives the same empty result for blank and
    // for bad text.
    if (text.trimmed().isEmpty())
        return {};
    if (const auto v = toNumber(text))
        return {NumberEntry::Number, *v};
    return {NumberEntry::NotANumber, 0.0};
}

QString notANumberMessage(const QString &boxName) { return boxName + QStringLiteral(" must be a number."); }

namespace {

// One parsed format section. minInt counts the "0" places before the point, maxDec all places
// after it, and minDec is the position of the last "0" after it. "0.###0" therefore gives minInt 1
// and both minDec and maxDec 4, so four decimals are shown every time.
struct Section {
    QString prefix, suffix;
    bool grouping = false;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
};

Section parseSection(const QString &pat)
{
    Section s;
    int i = 0;
    const int n = int(pat.size());
    auto isPlace = [](QChar c) {
        return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
    };
    while (i < n && !isPlace(pat[i]))
        s.prefix += pat[i++];
    bool inDec = false;
    int decPos = 0;
    // Reading stops at the first character that is no placeholder; the rest becomes the suffix,
    // such as the ")" of a negative section. A "#" before the point sets nothing, since the whole
    // part is never cut to the pattern's width.
    while (i < n && isPlace(pat[i])) {
        const QChar c = pat[i++];
        if (c == QLatin1Char('.')) {
            inDec = true;
        } else if (c == QLatin1Char(',')) {
            // One comma anywhere before the point turns grouping on; its position has no effect.
            if (!inDec)
                s.grouping = true;
        } else if (inDec) {
            ++decPos;
            s.maxDec = decPos;
            if (c == QLatin1Char('0'))
                s.minDec = decPos;
        } else if (c == QLatin1Char('0')) {
            ++s.minInt;
        }
    }
    s.suffix = pat.mid(i);
    return s;
}

// absValue with `decimals` places, as "123.45" (no grouping): the value is
// first taken to the 15 significant digits it is shown and typed with, then
// rounded half away from zero, so 1.005 gives 1.01 and 2.5 gives 3.
QString roundedFixed(double absValue, int decimals)
{
    if (absValue == 0)
        return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
    // 1.005 gives "1.00500000000000e+00", so the dropped digit is a true 5 even though the binary
    // value lies slightly below it.
    const QString e = QString::number(absValue, 'e', 14); // d.dddddddddddddde+XX
    const int ePos = int(e.indexOf(QLatin1Char('e')));
    QString mant = e.left(ePos);
    mant.remove(QLatin1Char('.'));
    const int exp = e.mid(ePos + 1).toInt();
    // Digits with the decimal point after position exp + 1.
    QString intDigits, decDigits;
    if (exp >= 0) {
        // The 15 digits end at or before the point, so zeros fill up the whole part: 1e15 needs
        // one.
        if (mant.size() <= exp + 1) {
            intDigits = mant + QString(exp + 1 - int(mant.size()), QLatin1Char('0'));
        } else {
            intDigits = mant.left(exp + 1);
            decDigits = mant.mid(exp + 1);
        }
    } else {
        intDigits = QStringLiteral("0");
        // 0.05 has exponent -2, so one zero goes before its digits.
        decDigits = QString(-exp - 1, QLatin1Char('0')) + mant;
    }
    if (decDigits.size() > decimals) {
        const bool up = decDigits[decimals] >= QLatin1Char('5');
        decDigits.truncate(decimals);
        if (up) {
            // Whole and decimal digits are joined so that a carry can cross the point: 9.995 at
            // two places is "999", turns to "000", gets a leading 1 and splits into "10" and "00".
            QString all = intDigits + decDigits;
            int i = int(all.size()) - 1;
            for (; i >= 0; --i) {
                if (all[i] == QLatin1Char('9')) {
                    all[i] = QLatin1Char('0');
                } else {
                    all[i] = QChar(all[i].unicode() + 1);
                    break;
                }
            }
            if (i < 0)
                all.prepend(QLatin1Char('1'));
            intDigits = all.left(all.size() - decimals);
            decDigits = all.right(decimals);
        }
    }
    while (decDigits.size() < decimals)
        decDigits += QLatin1Char('0');
    while (intDigits.size() > 1 && intDigits.startsWith(QLatin1Char('0')))
        intDigits.remove(0, 1);
    return decimals > 0 ? intDigits + QLatin1Char('.') + decDigits : intDigits;
}

// Tests the rounded text, not the value, so the sign always agrees with what is shown: 0.004 at
// two places counts as zero.
bool roundsToZero(double absValue, int decimals)
{
    const QString r = roundedFixed(absValue, decimals);
    for (QChar c : r)
        if (c != QLatin1Char('0') && c != QLatin1Char('.'))
            return false;
    return true;
}

QString applySection(double absValue, const Section &s)
{
    const QLocale loc;
    QString digits = roundedFixed(absValue, s.maxDec);
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString decPart = s.maxDec > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    // Drops optional zeros down to minDec: under "0.0##", 1.5 is rounded to "1.500" and shown as
    // "1.5".
    while (decPart.size() > s.minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // Without a "0" before the point a zero whole part disappears: 0.5 under "###.0000" shows as
    // ".5000".
    if (intPart == QStringLiteral("0") && s.minInt == 0)
        intPart.clear();
    while (intPart.size() < s.minInt)
        intPart.prepend(QLatin1Char('0'));
    if (s.grouping && intPart.size() > 3) {
        QString g;
        int count = 0;
        for (int i = int(intPart.size()) - 1; i >= 0; --i) {
            g.prepend(intPart[i]);
            // The i > 0 test keeps "123456" from starting with a separator.
            if (++count % 3 == 0 && i > 0)
                g.prepend(loc.groupSeparator());
        }
        intPart = g;
    }
    QString out = s.prefix + intPart;
    if (!decPart.isEmpty())
        out += loc.decimalPoint() + decPart;
    return out + s.suffix;
}

} // namespace

QString formatNumber(double value, const QString &format)
{
    const QLocale loc;
    if (!std::isfinite(value))
        return {};
    if (format.isEmpty() || format.compare(GeneralNumber, Qt::CaseInsensitive) == 0) {
        // Up to 15 significant digits, no separators, no exponent.
        QString s = QString::number(value, 'g', 15);
        if (s.contains(QLatin1Char('e'))) {
            const double a = std::fabs(value);
            // Reached only when 'g' chose an exponent. From 1 upwards the number has 15 digits or
            // more before the point and needs no decimals; small ones get 20 places, so 0.00001 is
            // written out and 1e-21 ends as "0" without a sign.
            s = roundedFixed(a, a >= 1 ? 0 : 20);
            if (s.contains(QLatin1Char('.'))) {
                while (s.endsWith(QLatin1Char('0')))
                    s.chop(1);
                if (s.endsWith(QLatin1Char('.')))
                    s.chop(1);
            }
            if (value < 0 && s != QStringLiteral("0"))
                s.prepend(QLatin1Char('-'));
        }
        if (loc.decimalPoint() != QStringLiteral("."))
            s.replace(QLatin1Char('.'), loc.decimalPoint());
        return s;
    }
    if (format.compare(Fixed, Qt::CaseInsensitive) == 0) {
        QString s = roundedFixed(std::fabs(value), 2);
        if (value < 0 && !roundsToZero(-value, 2))
            s.prepend(QLatin1Char('-'));
        if (loc.decimalPoint() != QStringLiteral("."))
            s.replace(QLatin1Char('.'), loc.decimalPoint());
        return s;
    }
    const QStringList sections = format.split(QLatin1Char(';'));
    const Section pos = parseSection(sections.value(0));
    if (value < 0) {
        const Section neg = sections.size() > 1 ? parseSection(sections[1]) : pos;
        // A negative that shows as zero shows as the positive zero.
        if (roundsToZero(-value, neg.maxDec))
            return applySection(0, pos);
        // The second section brings its own mark for negatives, so no minus is added: -1234.5
        // under Money gives "(1,234.50)" with "," and "." as separators.
        if (sections.size() > 1)
            return applySection(-value, neg);
        const QString body = applySection(-value, pos);
        return body.isEmpty() ? body : QLatin1Char('-') + body;
    }
    return applySection(value, pos);
}

QString formatValue(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return formatNumber(value.toDouble(), format);
    default:
        // Numeric text is formatted like a number, but only when a format is given; without one
        // "007" stays as it is.
        if (!format.isEmpty()) {
            if (auto n = toNumber(value.toString()))
                return formatNumber(*n, format);
        }
        return value.toString();
    }
}

// Rounds differently from the display: 2.5 shows as 3 under "0" but converts to 2.
std::optional<qint64> toWholeNumber(double value)
{
    // NaN must be caught here, since it would pass both range comparisons below.
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value); // default rounding: halves to even
    // The limits lie just inside the range of qint64, because casting a double outside it is
    // undefined.
    if (r < -9.2e18 || r > 9.2e18)
        return std::nullopt;
    return qint64(r);
}

std::optional<qint64> toWholeNumber(const QString &text)
{
    auto v = toNumber(text);
    if (!v)
        return std::nullopt;
    return toWholeNumber(*v);
}

QString shortDateFormat()
{
    const QLocale loc;
    if (loc.language() == QLocale::C)
        return QStringLiteral("MM/dd/yyyy");
    QString f = loc.dateFormat(QLocale::ShortFormat);
    // The check matters: replacing "yy" inside an existing "yyyy" would double it.
    if (!f.contains(QStringLiteral("yyyy")))
        f.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return f;
}

QString isoToShortDate(const QString &iso)
{
    const QDate d = QDate::fromString(iso, Qt::ISODate);
    if (!d.isValid())
        return {};
    return QLocale().toString(d, shortDateFormat());
}

// The variants of the locale's short date a user may type: days and months
// with or without a leading zero, four or two year digits.
static QStringList dateInputFormats()
{
    const QString f = shortDateFormat();
    QString single = f;
    single.replace(QStringLiteral("MM"), QStringLiteral("M")).replace(QStringLiteral("dd"), QStringLiteral("d"));
    // Four-digit years come before two-digit ones, and toIsoDate takes the first pattern that
    // fits. A locale with "M/d/yyyy" already has single digits, so its repeated patterns are
    // removed below.
    QStringList out{f, single};
    QString twoDigit = f;
    twoDigit.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
    QString singleTwo = single;
    singleTwo.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
    out << twoDigit << singleTwo;
    out.removeDuplicates();
    return out;
}

std::optional<QString> toIsoDate(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    QDate d;
    // Text shaped like an ISO date is never tried as a short date, so "2024-02-30" is refused.
    if (iso.match(text).hasMatch()) {
        d = QDate::fromString(text, Qt::ISODate);
    } else {
        const QLocale loc;
        for (const QString &f : dateInputFormats()) {
            d = loc.toDate(text, f);
            // Qt places two-digit years in the 1900s, so "24" arrives as 1924 and is moved to
            // 2024, while "30" stays 1930.
            if (d.isValid()) {
                // A two-digit year: 00-29 are the 2000s, 30-99 the 1900s.
                if (!f.contains(QStringLiteral("yyyy")) && d.year() < 1930)
                    d = d.addYears(100);
                break;
            }
        }
    }
    // Also catches the case where no pattern fitted; the year limits keep the stored year at four
    // digits.
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return std::nullopt;
    return d.toString(Qt::ISODate);
}

QString todayShortDate() { return QLocale().toString(QDate::currentDate(), shortDateFormat()); }

} // namespace qm::fmt
