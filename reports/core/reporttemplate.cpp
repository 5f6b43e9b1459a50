/*
 * Turns the JSON text of a report template into a ReportTemplate whose names are resolved against
 * the schema, or throws a ReportError at the first problem found. load reads the file within a
 * size limit and passes its bytes to parse, which checks the JSON and lets a Reader walk the
 * objects. The Reader fills the template in a fixed order: table, page, look-ups, filters, groups,
 * sort, then the columns or the document, because later parts refer to earlier ones. Resolving a
 * field reference also adds the field to the template's column list, so values hold indexes into
 * lists that grow while reading.
 */
#include "reporttemplate.h"
#include "formats.h"
#include "reporterror.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <initializer_list>

namespace qm::report {

// Stops at the first reference piece. A text without pieces, which is what an empty string
// becomes, gives false.
bool TextSpec::hasRefs() const
{
    for (const auto &p : pieces)
        if (p.isRef)
            return true;
    return false;
}

// Decides the default alignment, whether a number format is accepted and whether a column can be
// totalled. Sums and ratios count as numbers without a look at their references, because
// Reader::value refuses other fields in them.
FieldType ValueSpec::type() const
{
    switch (kind) {
    case Kind::Field:
        // Taking front() of an empty vector is undefined, so a field value without a reference
        // counts as text.
        return refs.empty() ? FieldType::Text : refs.front().type;
    case Kind::Sum:
    case Kind::Ratio:
        return FieldType::Number;
    case Kind::Text:
        return FieldType::Text;
    }
    // Reached only if kind holds a value outside the enum; without it the function would end with
    // no return value.
    return FieldType::Text;
}

// Upper and lower case are alike here, so "Money" and "money" give the same pattern. An empty
// result means the name is not one of these, and Reader::format then tests the text as a pattern.
QString namedFormat(const QString &name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("money"))
        return fmt::Money;
    if (n == QLatin1String("money6"))
        return fmt::Money6;
    if (n == QLatin1String("rate"))
        return fmt::Rate;
    if (n == QLatin1String("fraction"))
        return fmt::Fraction;
    if (n == QLatin1String("quantity"))
        return fmt::Quantity;
    if (n == QLatin1String("quantity9"))
        return fmt::Quantity9;
    if (n == QLatin1String("general"))
        return fmt::GeneralNumber;
    if (n == QLatin1String("fixed"))
        return fmt::Fixed;
    if (n == QLatin1String("whole"))
        return QStringLiteral("0");
    return {};
}

namespace {

// 1,048,576 bytes. load tests the file size against it and parse tests the bytes, so text that
// does not come from a file is held to the same limit.
constexpr qint64 MaxTemplateSize = 1 << 20;
// A list of exactly 200 entries passes, 201 are refused. Reader::array applies it to the lists,
// and the labels of a group, which are an object, are tested on their own.
constexpr int MaxItems = 200; // columns, lines, blocks ... of one kind

// Accepts 1 to 64 characters from ASCII letters, digits and the underscore, not beginning with a
// digit: "A1" passes, "1A" does not. The ranges are compared directly because Qt's own letter test
// would let accented and other non-ASCII letters through.
bool isIdent(const QString &s)
{
    if (s.isEmpty() || s.size() > 64)
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                            || c == QLatin1Char('_');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!(letter || (digit && i > 0)))
            return false;
    }
    return true;
}

// The words are chosen to follow "is expected, not ..." in the error messages.
QString typeName(QJsonValue::Type t)
{
    switch (t) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("true/false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        return QStringLiteral("nothing");
    }
    return {};
}

// What a field reference may name where it stands.
struct Scope {
    bool main = true;   // the report's table, its look-ups
    bool line = false;  // the line table instead of the report's table
    bool label = false; // {label}
    bool count = false; // {count}
};

// Fills one ReportTemplate through the reference it is given. The small helpers either return a
// checked value or leave by fail, so their callers need no error handling. ref and the column
// helpers also change the template, which makes the order of the calls matter: the table and the
// look-ups must be set before a reference is resolved.
class Reader {
public:
    Reader(ReportTemplate &t) : m_t(t) {}

    // Being [[noreturn]], it lets functions such as ref and align end with a call to it instead of
    // a return. The path says where in the template the problem is, for example
    // "columns[2].width".
    [[noreturn]] void fail(const QString &path, const QString &what) const
    {
        // The three texts go in by one arg call, so a %1 inside a file name or a message is not
        // itself replaced.
        throw ReportError(QStringLiteral("The report template '%1' is not valid: %2: %3.")
                              .arg(m_t.fileName, path.isEmpty() ? QStringLiteral("(top level)") : path, what));
    }

    // Joins with a point, "page" and "columns" giving "page.columns"; on the top level the key
    // stands alone.
    static QString at(const QString &path, const char *key)
    {
        return path.isEmpty() ? QString::fromLatin1(key) : path + QLatin1Char('.') + QString::fromLatin1(key);
    }
    // Counts from 0, as the JSON list does: the third column is "columns[2]".
    static QString at(const QString &path, int index) { return QStringLiteral("%1[%2]").arg(path).arg(index); }

    // Refuses unknown keys, so that a misspelled one is reported instead of silently leaving its
    // default in force. The comparison respects case: "Width" is not "width".
    void keys(const QJsonObject &o, const QString &path, std::initializer_list<const char *> allowed) const
    {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (const char *k : allowed)
                if (it.key() == QLatin1String(k))
                    known = true;
            if (!known) {
                // The message lists the keys accepted at this place, and the unknown key is cut to
                // 40 characters to keep it readable.
                QStringList names;
                for (const char *k : allowed)
                    names << QString::fromLatin1(k);
                fail(path, QStringLiteral("the key \"%1\" is not known here (known: %2)")
                               .arg(it.key().left(40), names.join(QStringLiteral(", "))));
            }
        }
    }

    // An absent value is not an object either and fails here with "not nothing", so optional
    // objects are tested with contains before the call.
    QJsonObject object(const QJsonValue &v, const QString &path) const
    {
        if (!v.isObject())
            fail(path, QStringLiteral("an object {...} is expected, not %1").arg(typeName(v.type())));
        return v.toObject();
    }

    // A missing key gives an empty list unless it is required. A JSON null is not a missing key
    // and is refused as the wrong type. A required list may still be empty, so callers that need
    // an entry test that themselves.
    QJsonArray array(const QJsonObject &o, const char *key, const QString &path, bool required = false) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) {
            if (required)
                fail(at(path, key), QStringLiteral("is missing"));
            return {};
        }
        if (!v.isArray())
            fail(at(path, key), QStringLiteral("a list [...] is expected, not %1").arg(typeName(v.type())));
        const QJsonArray a = v.toArray();
        if (a.size() > MaxItems)
            fail(at(path, key), QStringLiteral("more than %1 entries").arg(MaxItems));
        return a;
    }

    // The default replaces a missing key only. A key given as "" returns the empty text, even when
    // it is required, so "heading": "" gives a group an empty heading instead of the default
    // "{label}".
    QString str(const QJsonObject &o, const char *key, const QString &path, bool required, const QString &def = {}) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) {
            if (required)
                fail(at(path, key), QStringLiteral("is missing"));
            return def;
        }
        if (!v.isString())
            fail(at(path, key), QStringLiteral("a text in double quotes is expected, not %1").arg(typeName(v.type())));
        const QString s = v.toString();
        if (s.size() > 500)
            fail(at(path, key), QStringLiteral("the text is longer than 500 characters"));
        return s;
    }

    // The limits include both ends and apply to a given number only; the default is returned
    // untested, so the caller must choose one that fits or test the result, as columns does with
    // the running position.
    int integer(const QJsonObject &o, const char *key, const QString &path, int min, int max, int def) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return def;
        if (!v.isDouble())
            fail(at(path, key), QStringLiteral("a whole number is expected, not %1").arg(typeName(v.type())));
        const double d = v.toDouble();
        // The range is tested before the conversion, since converting a double that does not fit
        // an int is undefined. A whole value written as 12.0 passes, 12.5 does not.
        if (!(d >= min && d <= max) || d != std::floor(d))
            fail(at(path, key), QStringLiteral("a whole number from %1 to %2 is expected, not %3").arg(min).arg(max).arg(d));
        return int(d);
    }

    // Only JSON true and false are taken; 1 or "true" in quotes is an error.
    bool boolean(const QJsonObject &o, const char *key, const QString &path, bool def) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return def;
        if (!v.isBool())
            fail(at(path, key), QStringLiteral("true or false is expected, not %1").arg(typeName(v.type())));
        return v.toBool();
    }

    // The result is not null, since an unknown name throws. readDocument relies on one table
    // having one pointer when it compares the lines' table with the report's.
    const TableDef *table(const QString &name, const QString &path) const
    {
        const TableDef *t = schema::findTable(name);
        if (!t)
            fail(path, QStringLiteral("the table \"%1\" is not known").arg(name.left(40)));
        return t;
    }

    // The result is not null. The pointer also serves as the identity of the field when mainColumn
    // and lineColumn look for one already listed.
    const FieldDef *field(const TableDef &t, const QString &name, const QString &path) const
    {
        const FieldDef *f = t.field(name);
        if (!f)
            fail(path, QStringLiteral("the table %1 has no field \"%2\"").arg(t.name, name.left(40)));
        return f;
    }

    // Gives the index of a field in mainColumns and adds the field when it is not there yet, so a
    // field used in several places takes one column. If ORDERNO was added first, later uses get 0
    // again. A join of -1 means the report's own table, other values are indexes into lookups.
    int mainColumn(int join, const FieldDef *f)
    {
        for (size_t i = 0; i < m_t.mainColumns.size(); ++i)
            if (m_t.mainColumns[i].join == join && m_t.mainColumns[i].field == f)
                return int(i);
        // Columns are added only at the end, so the indexes already stored in references, groups
        // and sort keys stay right.
        m_t.mainColumns.push_back({join, f});
        return int(m_t.mainColumns.size() - 1);
    }

    // Does for the line table what mainColumn does for the main query. m_t.lines must be set
    // before the call, since it is dereferenced here.
    int lineColumn(const FieldDef *f)
    {
        auto &fs = m_t.lines->fields;
        for (size_t i = 0; i < fs.size(); ++i)
            if (fs[i] == f)
                return int(i);
        fs.push_back(f);
        return int(fs.size() - 1);
    }

    // "FIELD", "lookup.FIELD" or "company.FIELD".
    Ref ref(const QString &name, const Scope &scope, const QString &path)
    {
        // Splits at the first point. A second one stays in the field part, so "a.b.C" leaves
        // "b.C", which is not an identifier and fails below.
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        const QString prefix = dot >= 0 ? name.left(dot) : QString();
        const QString fname = dot >= 0 ? name.mid(dot + 1) : name;
        // The prefix is tested whenever there is a point, even an empty prefix; otherwise ".FIELD"
        // could not be told from a wrong name until later, with a less clear message.
        if ((dot >= 0 && !isIdent(prefix)) || !isIdent(fname))
            fail(path, QStringLiteral("\"%1\" is not a field name (FIELD or name.FIELD)").arg(name.left(60)));
        Ref r;
        if (dot < 0) {
            // {label} and {count} are tried before the table, so where they are allowed they hide
            // a field spelled the same way. They are matched in lower case only and add no column.
            if (scope.label && fname == QLatin1String("label")) {
                r.source = Source::Label;
                return r;
            }
            if (scope.count && fname == QLatin1String("count")) {
                r.source = Source::Count;
                r.type = FieldType::Number;
                return r;
            }
            // Among the lines a bare name belongs to the line table. A field of the report's table
            // cannot be reached from there.
            if (scope.line) {
                const FieldDef *f = field(*m_t.lines->table, fname, path);
                r.source = Source::Line;
                r.index = lineColumn(f);
                r.type = f->type;
                return r;
            }
            const FieldDef *f = field(*m_t.table, fname, path);
            r.source = Source::Main;
            r.index = mainColumn(-1, f);
            r.type = f->type;
            return r;
        }
        // Tried before the look-ups and open to the lines as well. The index is the field's place
        // in the company table, not in mainColumns, so no column is added to the main query.
        if (prefix.compare(QLatin1String("company"), Qt::CaseInsensitive) == 0) {
            const TableDef &c = schema::table(tables::Company);
            const FieldDef *f = field(c, fname, path);
            r.source = Source::Company;
            r.index = c.fieldIndex(f->name);
            r.type = f->type;
            return r;
        }
        // The position of the look-up becomes the join number of the column, so the order of
        // m_t.lookups must not change once references exist. Two look-ups on the same table keep
        // separate columns, because the join is part of the comparison in mainColumn.
        if (!scope.line) {
            for (size_t i = 0; i < m_t.lookups.size(); ++i) {
                if (m_t.lookups[i].name.compare(prefix, Qt::CaseInsensitive) == 0) {
                    const FieldDef *f = field(*m_t.lookups[i].table, fname, path);
                    r.source = Source::Main;
                    r.index = mainColumn(int(i), f);
                    r.type = f->type;
                    return r;
                }
            }
        }
        fail(path, QStringLiteral("\"%1\" names no look-up; only %2 can be used here")
                       .arg(prefix.left(40), scope.line
                                                 ? QStringLiteral("the line table's fields and company.FIELD")
                                                 : QStringLiteral("the report table's fields, the look-ups' and company.FIELD")));
    }

    // Text with {FIELD} placeholders; {{ and }} stand for the braces themselves.
    TextSpec text(const QString &s, const Scope &scope, const QString &path)
    {
        // Builds a list of pieces in reading order, with plain characters gathered in lit until a
        // placeholder or the end. "No. {ORDERNO}" gives the literal "No. " and one reference;
        // "{{x}}" gives the single literal "{x}".
        TextSpec spec;
        QString lit;
        const qsizetype n = s.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = s[i];
            if (c == QLatin1Char('{')) {
                // A doubled brace is one literal brace. The extra step of i passes over its second
                // half, which would otherwise open a placeholder.
                if (i + 1 < n && s[i + 1] == QLatin1Char('{')) {
                    lit += c;
                    ++i;
                    continue;
                }
                const qsizetype close = s.indexOf(QLatin1Char('}'), i + 1);
                if (close < 0)
                    fail(path, QStringLiteral("the placeholder at character %1 has no closing brace '}'").arg(i + 1));
                const QString name = s.mid(i + 1, close - i - 1);
                // In "{A{B}" the first closing brace belongs to the second opening one, so the
                // name found is "A{B". This reports the first placeholder as the unclosed one
                // instead of calling "A{B" a wrong name. Positions in the messages count from 1.
                if (name.contains(QLatin1Char('{')))
                    fail(path, QStringLiteral("the placeholder at character %1 has no closing brace '}'").arg(i + 1));
                // The text before the placeholder must be stored first to keep the order. Nothing
                // is stored for two placeholders side by side.
                if (!lit.isEmpty()) {
                    spec.pieces.push_back({lit, false, {}});
                    lit.clear();
                }
                // An empty "{}" fails in ref, as an empty name is not an identifier. A valid name
                // may add a column to the query here.
                spec.pieces.push_back({QString(), true, ref(name, scope, path)});
                // The loop's own step then moves past the closing brace.
                i = close;
            } else if (c == QLatin1Char('}')) {
                // After a placeholder the scan goes on behind its brace, so "{A}}}" is the value
                // of A followed by one literal "}".
                if (i + 1 < n && s[i + 1] == QLatin1Char('}')) {
                    lit += c;
                    ++i;
                    continue;
                }
                fail(path, QStringLiteral("the brace '}' at character %1 closes no placeholder (write }} for a brace)").arg(i + 1));
            } else {
                lit += c;
            }
        }
        // Stores what follows the last placeholder. An empty text ends with no pieces at all.
        if (!lit.isEmpty())
            spec.pieces.push_back({lit, false, {}});
        return spec;
    }

    // One of "field", "sum", "ratio" or "text" in the object.
    ValueSpec value(const QJsonObject &o, const Scope &scope, const QString &path)
    {
        // The kind is told by which key is present, so the keys are counted first: none leaves
        // nothing to show, and two would make the result depend on the order of the tests below.
        ValueSpec v;
        int kinds = 0;
        for (const char *k : {"field", "sum", "ratio", "text"})
            if (o.contains(QLatin1String(k)))
                ++kinds;
        if (kinds != 1)
            fail(path, QStringLiteral("exactly one of \"field\", \"sum\", \"ratio\" or \"text\" is expected"));
        if (o.contains(QLatin1String("field"))) {
            v.kind = ValueSpec::Kind::Field;
            // The scope is rebuilt without label and count, so those two words work only as
            // placeholders inside a "text", not as a field.
            v.refs.push_back(ref(str(o, "field", path, true), Scope{scope.main, scope.line, false, false}, at(path, "field")));
        } else if (o.contains(QLatin1String("text"))) {
            v.kind = ValueSpec::Kind::Text;
            v.text = text(str(o, "text", path, true), scope, at(path, "text"));
        } else {
            const bool sum = o.contains(QLatin1String("sum"));
            const char *key = sum ? "sum" : "ratio";
            v.kind = sum ? ValueSpec::Kind::Sum : ValueSpec::Kind::Ratio;
            const QJsonArray a = array(o, key, path, true);
            // For a ratio the order matters: refs[0] is the dividend and refs[1] the divisor. A
            // sum takes one field or more, up to the general list limit.
            if (sum ? a.isEmpty() : a.size() != 2)
                fail(at(path, key), sum ? QStringLiteral("at least one field is expected")
                                        : QStringLiteral("two fields are expected: [dividend, divisor]"));
            for (int i = 0; i < a.size(); ++i) {
                const QString p = at(at(path, key), i);
                if (!a[i].isString())
                    fail(p, QStringLiteral("a field name is expected"));
                const Ref r = ref(a[i].toString(), Scope{scope.main, scope.line, false, false}, p);
                // ValueSpec::type calls sums and ratios numbers unseen, so this is where a text or
                // date field is kept out of the arithmetic.
                if (r.type != FieldType::Number)
                    fail(p, QStringLiteral("\"%1\" is not a number field").arg(a[i].toString()));
                v.refs.push_back(r);
            }
        }
        return v;
    }

    // Returns the pattern to use, or an empty text when none is given. The type is tested before
    // the name, so even a well-known name such as "money" is refused on a text or date.
    QString format(const QJsonObject &o, const QString &path, const ValueSpec &v) const
    {
        const QString f = str(o, "format", path, false);
        if (f.isEmpty())
            return {};
        if (v.type() != FieldType::Number)
            fail(at(path, "format"), QStringLiteral("a number format is given for a value that is not a number"));
        const QString named = namedFormat(f);
        if (!named.isEmpty())
            return named;
        // A pattern needs at least one digit place, 0 or #, and at most 60 characters. "0.00"
        // passes, while a misspelled name such as "mony" has no digit place and gets the message
        // listing the names.
        if (!(f.contains(QLatin1Char('0')) || f.contains(QLatin1Char('#'))) || f.size() > 60)
            fail(at(path, "format"),
                 QStringLiteral("\"%1\" is not a number format (a pattern such as \"###,##0.00;(###,##0.00)\" "
                                "or one of money, money6, rate, fraction, quantity, quantity9, general, fixed, whole)")
                     .arg(f.left(60)));
        return f;
    }

    // The words are matched in lower case only, unlike the format names. A missing or empty entry
    // takes the default of the caller.
    Align align(const QJsonObject &o, const QString &path, Align def) const
    {
        const QString a = str(o, "align", path, false);
        if (a.isEmpty())
            return def;
        if (a == QLatin1String("left"))
            return Align::Left;
        if (a == QLatin1String("right"))
            return Align::Right;
        if (a == QLatin1String("center"))
            return Align::Center;
        fail(at(path, "align"), QStringLiteral("\"%1\" is not left, right or center").arg(a.left(20)));
    }

    // Columns of a list or of the lines; placed one after another unless a
    // column gives its own "col".
    std::vector<ColumnDef> columns(const QJsonArray &a, const Scope &scope, const QString &path, bool allowTotals)
    {
        // Both the report's columns and the document's lines are read here; the scope decides
        // which table bare names mean, and allowTotals is false for the lines. m_t.page must be
        // filled before, as its width limits the columns.
        std::vector<ColumnDef> out;
        int next = 0;
        for (int i = 0; i < a.size(); ++i) {
            const QString p = at(path, i);
            const QJsonObject o = object(a[i], p);
            keys(o, p,
                 {"caption", "field", "sum", "ratio", "text", "width", "col", "align", "format", "total", "second",
                  "secondCaption", "exportWidth"});
            ColumnDef c;
            c.caption = str(o, "caption", p, false);
            c.value = value(o, scope, p);
            c.format = format(o, p, c.value);
            c.width = integer(o, "width", p, 1, m_t.page.columns, 10);
            // The default comes from the column before and may lie beyond the page, since integer
            // does not test defaults; the sum below catches that case.
            c.col = integer(o, "col", p, 0, m_t.page.columns - 1, next);
            if (c.col + c.width > m_t.page.columns)
                fail(p, QStringLiteral("the column ends at character %1 but the page has %2 character columns")
                            .arg(c.col + c.width)
                            .arg(m_t.page.columns));
            // The value must be read before this, since its type chooses the default: numbers to
            // the right, texts and dates to the left.
            c.align = align(o, p, c.value.type() == FieldType::Number ? Align::Right : Align::Left);
            c.total = boolean(o, "total", p, false);
            if (c.total && !allowTotals)
                fail(at(p, "total"), QStringLiteral("totals are not kept here"));
            if (c.total && c.value.type() != FieldType::Number)
                fail(at(p, "total"), QStringLiteral("only a number column can be totalled"));
            // A column can show a second field under the first. It is a plain field and may be a
            // text or a date, but not a number.
            if (o.contains(QLatin1String("second"))) {
                ValueSpec s;
                s.kind = ValueSpec::Kind::Field;
                s.refs.push_back(ref(str(o, "second", p, true), Scope{scope.main, scope.line, false, false}, at(p, "second")));
                if (s.type() == FieldType::Number)
                    fail(at(p, "second"), QStringLiteral("the second line shows a text field, not a number"));
                c.second = s;
                // Without its own caption it borrows the first one: "Item" becomes "Item 2".
                c.secondCaption = str(o, "secondCaption", p, false, c.caption + QStringLiteral(" 2"));
                const FieldDef *sf = fieldOf(s.refs.front());
                // The schema's width is used when it has one, otherwise 40 characters.
                c.secondExportWidth = sf && sf->width > 0 ? sf->width : 40;
            }
            // The default export width starts at the printed width and is only widened: a text
            // column printed 10 wide over a field of 30 exports 30, a date gets at least the 10
            // characters of yyyy-MM-dd.
            int natural = c.width;
            if (c.value.kind == ValueSpec::Kind::Field && !c.value.refs.empty()) {
                const Ref &r = c.value.refs.front();
                const FieldDef *f = fieldOf(r);
                if (f && f->type == FieldType::Text && f->width > 0)
                    natural = std::max(natural, f->width);
                if (f && f->type == FieldType::Date)
                    natural = std::max(natural, 10);
            }
            // Stands outside the test for plain fields so that sums and ratios get the 16
            // characters too. A number printed 10 wide thus exports 16 wide.
            if (c.value.type() == FieldType::Number)
                natural = std::max(natural, 16);
            c.exportWidth = integer(o, "exportWidth", p, 1, 500, natural);
            // Leaves one blank character between columns: two columns of width 10 start at 0 and
            // 11. A column with its own "col" also moves the ones after it.
            next = c.col + c.width + 1;
            out.push_back(std::move(c));
        }
        return out;
    }

    // Gives the schema field behind a reference, or null for {label} and {count}, which have none.
    // The index belongs to a different list for each source, so the source must be looked at
    // first. The pointer refers to the field itself and stays valid when the column lists grow.
    const FieldDef *fieldOf(const Ref &r) const
    {
        switch (r.source) {
        case Source::Main:
            return m_t.mainColumns[size_t(r.index)].field;
        case Source::Line:
            return m_t.lines->fields[size_t(r.index)];
        case Source::Company:
            return &schema::table(tables::Company).fields[size_t(r.index)];
        default:
            return nullptr;
        }
    }

    // Serves the document's fields, info and totals. With positioned set, entries follow one
    // another as columns do, using defWidth when no width is given; without it they carry no place
    // of their own. The default scope lets them use the report's table, its look-ups and the
    // company record, but not the lines.
    std::vector<CaptionValue> captionValues(const QJsonArray &a, const QString &path, bool positioned, int defWidth)
    {
        std::vector<CaptionValue> out;
        int next = 0;
        for (int i = 0; i < a.size(); ++i) {
            const QString p = at(path, i);
            const QJsonObject o = object(a[i], p);
            keys(o, p, {"caption", "field", "sum", "ratio", "text", "format", "col", "width", "bold"});
            CaptionValue cv;
            cv.caption = str(o, "caption", p, false);
            cv.value = value(o, Scope{}, p);
            cv.format = format(o, p, cv.value);
            cv.bold = boolean(o, "bold", p, false);
            if (positioned) {
                cv.width = integer(o, "width", p, 1, m_t.page.columns, defWidth);
                cv.col = integer(o, "col", p, 0, m_t.page.columns - 1, next);
                // With the width of 20 used for info on a page of 96, entries start at 0, 21, 42
                // and 63. A fifth would start at 84 and end at 104, and is refused here.
                if (cv.col + cv.width > m_t.page.columns)
                    fail(p, QStringLiteral("the entry ends at character %1 but the page has %2 character columns")
                                .arg(cv.col + cv.width)
                                .arg(m_t.page.columns));
                next = cv.col + cv.width + 1;
            } else if (o.contains(QLatin1String("col")) || o.contains(QLatin1String("width"))) {
                // Refused instead of ignored, so that nobody expects a position given here to have
                // an effect.
                fail(p, QStringLiteral("\"col\" and \"width\" are not used here"));
            }
            out.push_back(std::move(cv));
        }
        return out;
    }

    // An empty string stays in the list as a text without pieces, so the number and order of the
    // lines are kept.
    std::vector<TextSpec> textLines(const QJsonArray &a, const QString &path)
    {
        std::vector<TextSpec> out;
        for (int i = 0; i < a.size(); ++i) {
            if (!a[i].isString())
                fail(at(path, i), QStringLiteral("a text is expected"));
            out.push_back(text(a[i].toString(), Scope{}, at(path, i)));
        }
        return out;
    }

    // The order of the steps matters. References need the table and the look-ups, positions need
    // the page width, and groups must add their sort keys before the template's own sort is read.
    void read(const QJsonObject &root)
    {
        keys(root, {},
             {"quillmarkReport", "title", "subtitle", "table", "lookups", "where", "sort", "page", "columns", "groups",
              "grandTotal", "empty", "document"});
        const QJsonValue version = root.value(QLatin1String("quillmarkReport"));
        if (version.isUndefined())
            fail(QStringLiteral("quillmarkReport"), QStringLiteral("is missing; a template begins with \"quillmarkReport\": 1"));
        // The number is compared as a double, so 1 and 1.0 are alike, while "1" in quotes is
        // refused.
        if (!version.isDouble() || version.toDouble() != 1.0)
            fail(QStringLiteral("quillmarkReport"), QStringLiteral("this engine reads templates of version 1"));
        m_t.title = str(root, "title", {}, true);
        // Set before anything else that names a field, because ref, the look-ups and the filters
        // dereference m_t.table.
        m_t.table = table(str(root, "table", {}, true), QStringLiteral("table"));

        // Without a "page" entry an empty object goes through the same lines, so the defaults are
        // written in one place.
        const QJsonObject page = root.contains(QLatin1String("page"))
                                     ? object(root.value(QLatin1String("page")), QStringLiteral("page"))
                                     : QJsonObject();
        keys(page, QStringLiteral("page"), {"orientation", "columns", "companyHeader", "pageNumbers", "printDate", "selection"});
        const QString orient = str(page, "orientation", QStringLiteral("page"), false, QStringLiteral("portrait"));
        if (orient != QLatin1String("portrait") && orient != QLatin1String("landscape"))
            fail(QStringLiteral("page.orientation"), QStringLiteral("\"%1\" is not portrait or landscape").arg(orient.left(20)));
        m_t.page.landscape = orient == QLatin1String("landscape");
        // Needs the orientation first: the default is 128 characters for landscape and 96 for
        // portrait. The limits of columns, blocks and totals are taken from this number.
        m_t.page.columns = integer(page, "columns", QStringLiteral("page"), 60, 200, m_t.page.landscape ? 128 : 96);
        m_t.page.companyHeader = boolean(page, "companyHeader", QStringLiteral("page"), true);
        m_t.page.pageNumbers = boolean(page, "pageNumbers", QStringLiteral("page"), true);
        m_t.page.printDate = boolean(page, "printDate", QStringLiteral("page"), true);
        m_t.page.selection = boolean(page, "selection", QStringLiteral("page"), true);

        const QJsonArray lookups = array(root, "lookups", {});
        for (int i = 0; i < lookups.size(); ++i) {
            const QString p = at(QStringLiteral("lookups"), i);
            const QJsonObject o = object(lookups[i], p);
            keys(o, p, {"name", "table", "key", "from"});
            LookupDef l;
            l.name = str(o, "name", p, true);
            if (!isIdent(l.name))
                fail(at(p, "name"), QStringLiteral("\"%1\" is not a name (letters, digits, _)").arg(l.name.left(40)));
            // Compared without regard to case, as ref does. ref tries the company record first, so
            // a look-up of this name could not be reached.
            if (l.name.compare(QLatin1String("company"), Qt::CaseInsensitive) == 0)
                fail(at(p, "name"), QStringLiteral("\"company\" is the company record's own name"));
            // ref takes the first look-up that matches, which would leave a second one of the same
            // name out of reach. Names differing only in case count as the same.
            for (const auto &other : m_t.lookups)
                if (other.name.compare(l.name, Qt::CaseInsensitive) == 0)
                    fail(at(p, "name"), QStringLiteral("the look-up \"%1\" is named twice").arg(l.name));
            l.table = table(str(o, "table", p, true), at(p, "table"));
            // The key is a field of the looked-up table, "from" a field of the report's own table.
            // Both are kept as fields and add no column to mainColumns.
            l.key = field(*l.table, str(o, "key", p, true), at(p, "key"));
            l.from = field(*m_t.table, str(o, "from", p, true), at(p, "from"));
            // The two are matched with each other, so a text cannot be paired with a number or a
            // date.
            if (l.key->type != l.from->type)
                fail(p, QStringLiteral("%1.%2 and %3.%4 are not of one kind")
                            .arg(l.table->name, l.key->name, m_t.table->name, l.from->name));
            m_t.lookups.push_back(l);
        }

        // Read after the look-ups so that the subtitle can use their fields. The key is known to
        // be present, hence the true for required.
        if (root.contains(QLatin1String("subtitle")))
            m_t.subtitle = text(str(root, "subtitle", {}, true), Scope{}, QStringLiteral("subtitle"));

        const QJsonArray where = array(root, "where", {});
        for (int i = 0; i < where.size(); ++i) {
            const QString p = at(QStringLiteral("where"), i);
            const QJsonObject o = object(where[i], p);
            keys(o, p, {"field", "equals"});
            FilterDef f;
            // The field is used for the selection only and is not added to the columns. An empty
            // "equals" is accepted as a value to compare with.
            f.field = field(*m_t.table, str(o, "field", p, true), at(p, "field"));
            if (f.field->type != FieldType::Text)
                fail(at(p, "field"), QStringLiteral("only a text field can be compared with \"equals\""));
            f.equals = str(o, "equals", p, true);
            m_t.filters.push_back(f);
        }

        const bool list = root.contains(QLatin1String("columns"));
        const bool doc = root.contains(QLatin1String("document"));
        // The two are equal when both are present and when neither is, so one test catches both
        // mistakes.
        if (list == doc)
            fail({}, QStringLiteral("a template has either \"columns\" (a list) or \"document\" (one document per record)"));
        m_t.isDocument = doc;

        // Groups first: they lead the sort order.
        if (list) {
            const QJsonArray groups = array(root, "groups", {});
            if (groups.size() > 5)
                fail(QStringLiteral("groups"), QStringLiteral("at most 5 group levels"));
            for (int i = 0; i < groups.size(); ++i) {
                const QString p = at(QStringLiteral("groups"), i);
                const QJsonObject o = object(groups[i], p);
                keys(o, p, {"field", "heading", "footing", "count", "labels", "empty", "totals", "newPage"});
                GroupDef g;
                const Ref key = ref(str(o, "field", p, true), Scope{}, at(p, "field"));
                // The source is tested first because the index points into mainColumns only for
                // Source::Main. A join other than -1 is a look-up's field, which is refused as
                // well.
                if (key.source != Source::Main || m_t.mainColumns[size_t(key.index)].join != -1)
                    fail(at(p, "field"), QStringLiteral("a group is kept on a field of the report's table"));
                g.column = key.index;
                // Heading and footing may use {label} but not {count}; the count text below gets a
                // scope with both.
                const Scope gs{true, false, true, false};
                // The defaults go through text() like given ones, so "{label}" becomes a real
                // reference, not literal characters.
                g.heading = text(str(o, "heading", p, false, QStringLiteral("{label}")), gs, at(p, "heading"));
                g.footing = text(str(o, "footing", p, false, QStringLiteral("Total {label}")), gs, at(p, "footing"));
                g.count = text(str(o, "count", p, false), Scope{true, false, true, true}, at(p, "count"));
                g.emptyLabel = str(o, "empty", p, false, QStringLiteral("(none)"));
                g.totals = boolean(o, "totals", p, true);
                g.newPage = boolean(o, "newPage", p, false);
                if (o.contains(QLatin1String("labels"))) {
                    const QJsonObject labels = object(o.value(QLatin1String("labels")), at(p, "labels"));
                    if (labels.size() > MaxItems)
                        fail(at(p, "labels"), QStringLiteral("more than %1 entries").arg(MaxItems));
                    // The keys are stored as written, and the 40-character cut applies only to the
                    // path in the message.
                    for (auto it = labels.begin(); it != labels.end(); ++it) {
                        if (!it.value().isString())
                            fail(at(p, "labels") + QLatin1Char('.') + it.key().left(40), QStringLiteral("a text is expected"));
                        g.labels.insert(it.key(), it.value().toString());
                    }
                }
                m_t.groups.push_back(std::move(g));
                // One ascending key per group, outermost first, so that rows of one group arrive
                // together. Groups on A and B with a sort on C give the order A, B, C.
                m_t.sort.push_back({key.index, false});
            }
        }

        // Applies to lists and documents alike. A list's entries are added behind the group keys,
        // so they order the rows within the innermost group, and an entry on a group's own field
        // stands behind that group's ascending key.
        const QJsonArray sort = array(root, "sort", {});
        for (int i = 0; i < sort.size(); ++i) {
            const QString p = at(QStringLiteral("sort"), i);
            SortKey k;
            QString name;
            // An entry is either a bare field name, which sorts ascending, or an object that can
            // ask for descending.
            if (sort[i].isString()) {
                name = sort[i].toString();
            } else {
                const QJsonObject o = object(sort[i], p);
                keys(o, p, {"field", "descending"});
                name = str(o, "field", p, true);
                k.descending = boolean(o, "descending", p, false);
            }
            const FieldDef *f = field(*m_t.table, name, p);
            // The name was looked up in the report's table directly, so look-up and company fields
            // cannot be sort keys. A sort field becomes a column of the main query even if it is
            // not shown.
            k.column = mainColumn(-1, f);
            m_t.sort.push_back(k);
        }

        if (list) {
            const QJsonArray cols = array(root, "columns", {}, true);
            // array with required set refuses a missing list but lets an empty one through.
            if (cols.isEmpty())
                fail(QStringLiteral("columns"), QStringLiteral("a list needs at least one column"));
            m_t.columns = columns(cols, Scope{}, QStringLiteral("columns"), true);
            if (root.contains(QLatin1String("grandTotal"))) {
                const QJsonObject g = object(root.value(QLatin1String("grandTotal")), QStringLiteral("grandTotal"));
                keys(g, QStringLiteral("grandTotal"), {"caption", "count"});
                // The presence of the key turns the grand total on; an empty object {} is enough
                // and takes the default caption.
                m_t.grandTotal = true;
                m_t.grandTotalCaption = str(g, "caption", QStringLiteral("grandTotal"), false, QStringLiteral("Grand Total"));
                // {count} is allowed but {label} is not, since no group value belongs to the whole
                // report.
                m_t.grandTotalCount = text(str(g, "count", QStringLiteral("grandTotal"), false), Scope{true, false, false, true},
                                           QStringLiteral("grandTotal.count"));
            }
            m_t.empty = str(root, "empty", {}, false, QStringLiteral("No records were selected."));
        } else {
            // Without this test the two keys would pass the check of known keys at the top and
            // then have no effect.
            if (root.contains(QLatin1String("groups")) || root.contains(QLatin1String("grandTotal")))
                fail({}, QStringLiteral("\"groups\" and \"grandTotal\" belong to a list, not to a document"));
            m_t.empty = str(root, "empty", {}, false, QStringLiteral("No records were selected."));
            // Comes last because the document's parts use the table, the look-ups and the page
            // width.
            readDocument(object(root.value(QLatin1String("document")), QStringLiteral("document")));
        }
    }

    // Reads the parts of a template that prints one document per record. The lines need their
    // table set before their columns, and the totals need their two widths before their position.
    void readDocument(const QJsonObject &d)
    {
        const QString p = QStringLiteral("document");
        keys(d, p,
             {"newPage", "fields", "blocks", "info", "lines", "totals", "totalsCol", "totalsCaptionWidth", "totalsValueWidth",
              "notes", "export", "continued"});
        // On by default here, while a group's newPage is off by default.
        m_t.newPage = boolean(d, "newPage", p, true);
        m_t.fields = captionValues(array(d, "fields", p), at(p, "fields"), false, 0);

        const QJsonArray blocks = array(d, "blocks", p);
        for (int i = 0; i < blocks.size(); ++i) {
            const QString bp = at(at(p, "blocks"), i);
            const QJsonObject o = object(blocks[i], bp);
            keys(o, bp, {"caption", "col", "width", "lines"});
            BlockDef b;
            b.caption = str(o, "caption", bp, false);
            b.width = integer(o, "width", bp, 1, m_t.page.columns, 40);
            // The default is 0 and not the end of the block before, so blocks meant to stand side
            // by side give their own "col".
            b.col = integer(o, "col", bp, 0, m_t.page.columns - 1, 0);
            if (b.col + b.width > m_t.page.columns)
                fail(bp, QStringLiteral("the block ends at character %1 but the page has %2 character columns")
                             .arg(b.col + b.width)
                             .arg(m_t.page.columns));
            b.lines = textLines(array(o, "lines", bp, true), at(bp, "lines"));
            m_t.blocks.push_back(std::move(b));
        }

        m_t.info = captionValues(array(d, "info", p), at(p, "info"), true, 20);

        if (d.contains(QLatin1String("lines"))) {
            const QString lp = at(p, "lines");
            const QJsonObject o = object(d.value(QLatin1String("lines")), lp);
            keys(o, lp, {"table", "join", "sort", "columns", "empty"});
            // Creates the line definition before anything below uses it: ref and lineColumn
            // dereference it while the columns are read. When the document has no "lines", it
            // stays unset.
            m_t.lines.emplace();
            m_t.lines->table = table(str(o, "table", lp, true), at(lp, "table"));
            // Comparing pointers is enough, as both come from the schema.
            if (m_t.lines->table == m_t.table)
                fail(at(lp, "table"), QStringLiteral("the lines come from another table than the report's own"));
            // One name serves both tables, so the field must exist in the line table and in the
            // report's table under that name.
            const QString join = str(o, "join", lp, false, QStringLiteral("ORDERNO"));
            m_t.lines->join = field(*m_t.lines->table, join, at(lp, "join"));
            m_t.lines->joinMain = field(*m_t.table, join, at(lp, "join"));
            // Puts the join field among the main columns, so each record carries the value its
            // lines are fetched by, even if the template does not show it.
            m_t.lines->joinColumn = mainColumn(-1, m_t.lines->joinMain);
            const QJsonArray sort = array(o, "sort", lp);
            for (int i = 0; i < sort.size(); ++i) {
                const QString sp = at(at(lp, "sort"), i);
                QString name;
                bool desc = false;
                if (sort[i].isString()) {
                    name = sort[i].toString();
                } else {
                    const QJsonObject so = object(sort[i], sp);
                    keys(so, sp, {"field", "descending"});
                    name = str(so, "field", sp, true);
                    desc = boolean(so, "descending", sp, false);
                }
                // The field itself is stored, not an index, so unlike the main sort a line sort
                // adds nothing to the fields the lines read.
                m_t.lines->sort.push_back({field(*m_t.lines->table, name, sp), desc});
            }
            const QJsonArray cols = array(o, "columns", lp, true);
            if (cols.isEmpty())
                fail(at(lp, "columns"), QStringLiteral("the lines need at least one column"));
            // The scope makes bare names mean the line table, and the false refuses "total" on
            // these columns.
            m_t.lines->columns = columns(cols, Scope{false, true, false, false}, at(lp, "columns"), false);
            m_t.lines->empty = str(o, "empty", lp, false, QStringLiteral("This order has no lines."));
        }

        m_t.totalsCaptionWidth = integer(d, "totalsCaptionWidth", p, 1, m_t.page.columns, 20);
        m_t.totalsValueWidth = integer(d, "totalsValueWidth", p, 1, m_t.page.columns, 16);
        // The totals take a caption and a value side by side; the defaults give 20 + 16 = 36
        // characters.
        const int span = m_t.totalsCaptionWidth + m_t.totalsValueWidth;
        // Must come before the next step, where the page width less the span is the upper limit
        // and would be negative.
        if (span > m_t.page.columns)
            fail(at(p, "totalsValueWidth"), QStringLiteral("the totals are wider than the page"));
        // The default is also the largest value allowed and sets the totals against the right
        // edge: 96 - 36 = 60 on a portrait page with the default widths.
        m_t.totalsCol = integer(d, "totalsCol", p, 0, m_t.page.columns - span, m_t.page.columns - span);
        m_t.totals = captionValues(array(d, "totals", p), at(p, "totals"), false, 0);
        m_t.notes = textLines(array(d, "notes", p), at(p, "notes"));

        // These are values for the data files, so they have an export width but no position,
        // alignment or total.
        const QJsonArray exp = array(d, "export", p);
        for (int i = 0; i < exp.size(); ++i) {
            const QString ep = at(at(p, "export"), i);
            const QJsonObject o = object(exp[i], ep);
            keys(o, ep, {"caption", "field", "sum", "ratio", "text", "format", "exportWidth"});
            ColumnDef c;
            c.caption = str(o, "caption", ep, false);
            c.value = value(o, Scope{}, ep);
            c.format = format(o, ep, c.value);
            // Numbers default to 16 and other values to 10. A text field replaces that with its
            // schema width, even a smaller one such as 4, or with 40 when the schema gives none.
            int natural = c.value.type() == FieldType::Number ? 16 : 10;
            if (c.value.kind == ValueSpec::Kind::Field) {
                const FieldDef *f = fieldOf(c.value.refs.front());
                if (f && f->type == FieldType::Text && f->width > 0)
                    natural = f->width;
                else if (f && f->type == FieldType::Text)
                    natural = 40;
            }
            c.exportWidth = integer(o, "exportWidth", ep, 1, 500, natural);
            m_t.exportFields.push_back(std::move(c));
        }
        if (d.contains(QLatin1String("continued")))
            m_t.continued = text(str(d, "continued", p, true), Scope{}, at(p, "continued"));
    }

private:
    // Not owned; the template must outlive the Reader, as it does in parse.
    ReportTemplate &m_t;
};

} // namespace

// The file name is used for messages and kept in the template; nothing is opened here. The result
// is returned only when the whole template was accepted, since an error leaves by exception and
// the half-filled one is dropped.
ReportTemplate ReportTemplate::parse(const QByteArray &json, const QString &fileName)
{
    ReportTemplate t;
    t.fileName = fileName;
    if (json.size() > MaxTemplateSize)
        throw ReportError(
            QStringLiteral("The report template '%1' is not valid: it is larger than %2 bytes.").arg(fileName).arg(MaxTemplateSize));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError) {
        // Line and column of the offset, for the person who edits the file.
        const int offset = std::clamp(err.offset, 0, int(json.size()));
        int line = 1, col = 1;
        for (int i = 0; i < offset; ++i) {
            if (json[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        throw ReportError(QStringLiteral("The report template '%1' could not be read: %2 at line %3, column %4.")
                              .arg(fileName, err.errorString())
                              .arg(line)
                              .arg(col));
    }
    // A list at the top level is valid JSON but is refused. An empty object passes here and then
    // fails in read for want of "quillmarkReport".
    if (!doc.isObject())
        throw ReportError(QStringLiteral("The report template '%1' is not valid: it must be one JSON object {...}.").arg(fileName));
    Reader r(t);
    r.read(doc.object());
    return t;
}

// The tests go from the cheapest to the reading itself, so that a blank path, a missing file, a
// folder and an oversized file each get their own message. Everything about the content is left to
// parse.
ReportTemplate ReportTemplate::load(const QString &path)
{
    if (path.trimmed().isEmpty())
        throw ReportError(QStringLiteral("No report template was given (ReportFileName is empty)."));
    const QFileInfo fi(path);
    if (!fi.exists())
        throw ReportError(QStringLiteral("The report template '%1' does not exist.").arg(path));
    if (!fi.isFile())
        throw ReportError(QStringLiteral("The report template '%1' is not a file.").arg(path));
    // Refuses a large file before any of it is read into memory.
    if (fi.size() > MaxTemplateSize)
        throw ReportError(
            QStringLiteral("The report template '%1' is not valid: it is larger than %2 bytes.").arg(path).arg(MaxTemplateSize));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("The report template '%1' could not be read: %2.").arg(path, f.errorString()));
    // Reads one byte beyond the limit. If the file grew after the size test, or its reported size
    // was too low, parse receives more than MaxTemplateSize bytes and refuses them instead of
    // working on a cut text.
    const QByteArray data = f.read(MaxTemplateSize + 1);
    // A failed read can leave the array empty or short, which would look like broken JSON, so the
    // file's own error is asked for before parsing.
    if (f.error() != QFileDevice::NoError)
        throw ReportError(QStringLiteral("The report template '%1' could not be read: %2.").arg(path, f.errorString()));
    return parse(data, path);
}

} // namespace qm::report
