#pragma once
// Number and date conventions of the suite's boxes and grids: what counts as
// numeric, the display formats, short dates in the boxes and ISO dates in the file.
#include <QString>
#include <QVariant>
#include <optional>

namespace qm::fmt {

// Display formats used by the forms.
inline const QString Money = QStringLiteral("###,###,##0.00;(###,###,##0.00)");
inline const QString Money6 = QStringLiteral("###,##0.00;(###,##0.00)");
inline const QString Rate = QStringLiteral("0.###0;(0.###0)");
inline const QString Fraction = QStringLiteral("###.0000;(###.0000)");
inline const QString Quantity = QStringLiteral("###,##0;(###,##0)");
inline const QString Quantity9 = QStringLiteral("###,###,##0;(###,###,##0)");
inline const QString GeneralNumber = QStringLiteral("General Number");
inline const QString Fixed = QStringLiteral("Fixed");

// "Numeric" as a box sees it: spaces around, thousands separators (only in
// their places: "1,2,3" is not a number), a sign or parentheses for a
// negative, an exponent. Empty text is not numeric.
std::optional<double> toNumber(const QString &text);
inline bool isNumeric(const QString &text) { return toNumber(text).has_value(); }
std::optional<double> toNumber(const QVariant &value); // numbers, numeric text
bool isNumeric(const QVariant &value);
double numberOrZero(const QVariant &value);

// What the text of a number box holds: nothing, a finite number, or text that
// is no finite number ("abc", "NaN", "inf", "1e309"). A box that is refused
// must not be stored as 0: the caller keeps the text and says which box it is.
struct NumberEntry {
    enum Kind { Empty, Number, NotANumber };
    Kind kind = Empty;
    double value = 0.0; // the number; 0 when empty or refused
    bool refused() const { return kind == NotANumber; }
};
NumberEntry readNumberEntry(const QString &text);
// The message that refuses a box: "Quantity must be a number."
QString notANumberMessage(const QString &boxName);

// Format a number with one of the display formats (sections split by ';').
// Rounds half away from zero on the value's 15-digit decimal form.
QString formatNumber(double value, const QString &format);
// Null shows as empty text; numbers by the format; anything else as its text.
QString formatValue(const QVariant &value, const QString &format);

// Whole-number conversion, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
std::optional<qint64> toWholeNumber(const QString &text);
std::optional<qint64> toWholeNumber(double value);

// Dates: the boxes show and take the locale's short date (always with a
// four-digit year); the file holds ISO "YYYY-MM-DD".
QString shortDateFormat();
QString isoToShortDate(const QString &iso);            // empty when not ISO
std::optional<QString> toIsoDate(const QString &text); // short date or ISO
QString todayShortDate();

} // namespace qm::fmt
