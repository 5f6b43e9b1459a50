/*
 * Turns typed text into numbers and ISO dates, and turns stored values back into display text,
 * using the default QLocale. The text form of toNumber() is the base: the QVariant form,
 * toWholeNumber() and formatValue() reach it for text, and input it can't read comes back as
 * std::nullopt. Custom number formats are split at ';', parsed by parseSection() and filled in by
 * applySection(). Dates are shown and read with the same shortDateFormat(), so displayed text can
 * be typed back in.
 */
#include "formats.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace qm::fmt {

// Accepts the locale's separators, an exponent and accounting style negatives. In an English
// locale "(1,234.50)" loses its parentheses and comma and returns -1234.5.
std::optional<double> toNumber(const QString &input)
{
    QString s = input.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    const QLocale loc;
    bool negative = false;
    if (s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'))) {
        negative = true;
        s = s.mid(1, s.size() - 2).trimmed();
    }
    // Group separators go first. With '.' for groups and ',' for decimals, "1.234,5" becomes
    // "1234,5" and then "1234.5"; in the other order the new decimal point would be removed as
    // well.
    s.remove(loc.groupSeparator());
    if (loc.decimalPoint() != QStringLiteral("."))
        s.replace(loc.decimalPoint(), QStringLiteral("."));
    static const QRegularExpression re(
        QStringLiteral("^[+-]?\\s*(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!re.match(s).hasMatch())
        return std::nullopt;
    s.remove(QLatin1Char(' '));
    bool ok = false;
    double v = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    if (negative) {
        if (v < 0)
            return std::nullopt; // "(-5)" is not a number
        v = -v;
    }
    return v;
}

// Numeric types are converted directly; the rest goes through its text, so a bool gives "true" or
// "false" and hence no number.
std::optional<double> toNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return toNumber(value.toString());
    }
}

bool isNumeric(const QVariant &value) { return toNumber(value).has_value(); }

double numberOrZero(const QVariant &value) { return toNumber(value).value_or(0.0); }

namespace {

// One part of a format: "#,##0.00" gives grouping, minInt 1, minDec 2 and maxDec 2.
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
    auto isPlace = [](QChar c) { return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.'); };
    while (i < n && !isPlace(pat[i]))
        s.prefix += pat[i++];
    bool inDec = false;
    int decPos = 0;
    while (i < n && isPlace(pat[i])) {
        const QChar c = pat[i++];
        if (c == QLatin1Char('.')) {
            inDec = true;
        } else if (c == QLatin1Char(',')) {
            if (!inDec)
                s.grouping = true;
        } else if (inDec) {
            // minDec takes the position of the last '0', so "0.#0" forces two decimals even though
            // the first place is a '#'.
            ++decPos;
            s.maxDec = decPos;
            if (c == QLatin1Char('0'))
                s.minDec = decPos;
        } else if (c == QLatin1Char('0')) {
            ++s.minInt;
        }
    }
    // The first character that is not a placeholder ends the number; the rest is literal text,
    // even if it contains '0' or '#'.
    s.suffix = pat.mid(i);
    return s;
}

// Expects a value without sign; formatNumber() deals with negatives.
QString applySection(double absValue, const Section &s)
{
    const QLocale loc;
    QString digits = QString::number(absValue, 'f', s.maxDec);
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString decPart = s.maxDec > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    // Rounding gave maxDec decimals; optional zeros are cut back to minDec. With "0.0##", 1.5 goes
    // from "1.500" to "1.5".
    while (decPart.size() > s.minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // Without a '0' before the point a zero integer part is left out: "#.00" shows 0.5 as ".50".
    if (intPart == QStringLiteral("0") && s.minInt == 0)
        intPart.clear();
    while (intPart.size() < s.minInt)
        intPart.prepend(QLatin1Char('0'));
    if (s.grouping && intPart.size() > 3) {
        QString g;
        int count = 0;
        for (int i = int(intPart.size()) - 1; i >= 0; --i) {
            g.prepend(intPart[i]);
            // The test for i > 0 prevents a leading separator: "123456" becomes "123,456", not
            // ",123,456".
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
    if (format.isEmpty() || format == GeneralNumber) {
        QString s = QString::number(value, 'g', 15);
        // Very small or large values come out in exponent form and are redone in plain digits:
        // 0.00001 goes from "1e-05" through "0.0000100000" to "0.00001".
        if (s.contains(QLatin1Char('e')))
            s = QString::number(value, 'f', 10).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
        if (loc.decimalPoint() != QStringLiteral("."))
            s.replace(QLatin1Char('.'), loc.decimalPoint());
        return s;
    }
    if (format == Fixed) {
        QString s = QString::number(value, 'f', 2);
        // A small negative such as -0.001 rounds to zero and must not keep its sign.
        if (s == QStringLiteral("-0.00"))
            s = QStringLiteral("0.00");
        if (loc.decimalPoint() != QStringLiteral("."))
            s.replace(QLatin1Char('.'), loc.decimalPoint());
        return s;
    }
    const QStringList sections = format.split(QLatin1Char(';'));
    const Section pos = parseSection(sections.value(0));
    // A second section replaces the minus sign: "0.00;(0.00)" shows -5 as "(5.00)". With one
    // section the minus goes before the prefix, so "$0.00" gives "-$5.00".
    if (value < 0) {
        if (sections.size() > 1)
            return applySection(-value, parseSection(sections[1]));
        const QString body = applySection(-value, pos);
        return body.isEmpty() ? body : QLatin1Char('-') + body;
    }
    return applySection(value, pos);
}

// Text is reformatted only when a format is given and it reads as a number; otherwise it is
// returned unchanged, so "007" without a format keeps its zeros.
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
        if (!format.isEmpty()) {
            if (auto n = toNumber(value.toString()))
                return formatNumber(*n, format);
        }
        return value.toString();
    }
}

std::optional<qint64> toWholeNumber(const QString &text)
{
    auto v = toNumber(text);
    if (!v)
        return std::nullopt;
    const double r = std::nearbyint(*v); // default rounding: halves to even
    // The limits lie just inside the qint64 range, because casting a double beyond that range is
    // undefined.
    if (r < -9.2e18 || r > 9.2e18)
        return std::nullopt;
    return qint64(r);
}

QString shortDateFormat()
{
    const QLocale loc;
    if (loc.language() == QLocale::C)
        return QStringLiteral("MM/dd/yyyy");
    QString f = loc.dateFormat(QLocale::ShortFormat);
    // Testing for "yyyy" first matters, as the replacement would double it to eight letters.
    // "d.M.yy" becomes "d.M.yyyy".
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

std::optional<QString> toIsoDate(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (iso.match(text).hasMatch()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            return d.toString(Qt::ISODate);
        // Text in ISO shape with an impossible day, such as 2024-02-30, is refused here and not
        // tried in the locale's format.
        return std::nullopt;
    }
    const QLocale loc;
    QDate d = loc.toDate(text, shortDateFormat());
    if (!d.isValid()) {
        // A two-digit year typed in the locale's own short form: 00-29 are 2000s.
        QString two = shortDateFormat();
        two.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
        d = loc.toDate(text, two);
        if (d.isValid() && d.year() < 1930)
            d = d.addYears(100);
    }
    if (!d.isValid())
        return std::nullopt;
    return d.toString(Qt::ISODate);
}

QString todayShortDate() { return QLocale().toString(QDate::currentDate(), shortDateFormat()); }

} // namespace qm::fmt
