/*
 * Runs a report template on a database and sends the result to a BandSink as printed lines and
 * data rows. The constructor reads the company record, builds the SQL once and fills m_meta; run()
 * then steps through the main query, either as one list with groups or as one document per record.
 * Texts and figures are resolved through a Ctx, whose pointers lead to row lists that the loops
 * overwrite in place. The functions that describe the columns of the data file and those that fill
 * its rows have to keep the same order.
 */
#include "reportrunner.h"
#include "database.h"
#include "formats.h"
#include "reporterror.h"

#include <QDate>
#include <QLocale>
#include <cmath>
#include <memory>

namespace qm::report {

namespace {

// The report's reads through the engine's statement: many rows once, front
// to back. Failures come as the report's own errors.
class Query {
public:
    Query(const Database &db, const QString &sql)
    {
        try {
            m_st = db.prepare(sql, "report");
        } catch (const DbError &e) {
            fail(e);
        }
    }

    // Placeholders count from 1, the list from 0. clear() comes first so that the statement can be
    // used again for the next document's lines. Doubles are bound as numbers and other values as
    // UTF-8 text, so a numeric key delivered by read() goes back in as a number.
    void bind(const QVariantList &values)
    {
        try {
            m_st.clear();
            for (int i = 0; i < values.size(); ++i) {
                const QVariant &v = values[i];
                if (v.isNull())
                    m_st.bindNull(i + 1);
                else if (v.typeId() == QMetaType::Double)
                    m_st.bind(i + 1, v.toDouble());
                else
                    m_st.bindUtf8(i + 1, v.toString().toUtf8());
            }
        } catch (const DbError &e) {
            fail(e);
        }
    }

    bool step()
    {
        try {
            return m_st.next();
        } catch (const DbError &e) {
            fail(e);
        }
    }

    // Numbers as double, text as QString, anything else empty.
    void read(QVariantList &row) const
    {
        // The list is resized to the statement's columns, so a position in the SELECT is the index
        // that a Ref uses later. A column of another kind, such as a null, becomes an invalid
        // QVariant, which shownText() turns into empty text.
        const int n = m_st.columnCount();
        row.resize(n);
        for (int i = 0; i < n; ++i) {
            switch (m_st.kind(i)) {
            case backend::ColumnKind::Integer:
            case backend::ColumnKind::Real:
                row[i] = m_st.number(i);
                break;
            case backend::ColumnKind::Text:
                row[i] = QString::fromUtf8(m_st.utf8(i));
                break;
            default:
                row[i] = QVariant();
                break;
            }
        }
    }

private:
    [[noreturn]] static void fail(const DbError &e)
    {
        if (e.number() == ErrLocked)
            throw ReportError(
                QStringLiteral("The report's data is locked by another program of the suite; try again in a moment."));
        throw ReportError(QStringLiteral("The report could not read its data: %1.").arg(e.engineText()));
    }

    Statement m_st;
};

// What a reference can see at one moment. The lists are borrowed and must outlive the Ctx. A null
// pointer makes references to that source empty, which is how the header and totals texts of a
// document are kept from reading a leftover line.
struct Ctx {
    const QVariantList *main = nullptr;
    const QVariantList *line = nullptr;
    const QVariantList *company = nullptr;
    QString label;
    qint64 count = 0;
};

QVariant refValue(const Ref &r, const Ctx &c)
{
    switch (r.source) {
    case Source::Main:
        return c.main ? c.main->value(r.index) : QVariant();
    case Source::Line:
        return c.line ? c.line->value(r.index) : QVariant();
    case Source::Company:
        return c.company ? c.company->value(r.index) : QVariant();
    case Source::Label:
        return c.label;
    case Source::Count:
        return double(c.count);
    }
    return {};
}

// Joins literals and shown references. allRefsEmpty becomes true only when the text has references
// and none of them gave anything: "Attn: " before an empty contact sets it, so callers can drop
// the line, while a text made of literals alone does not.
QString expand(const TextSpec &t, const Ctx &c, bool *allRefsEmpty = nullptr)
{
    QString out;
    bool empty = true;
    for (const auto &p : t.pieces) {
        if (!p.isRef) {
            out += p.literal;
            continue;
        }
        const QString s = shownText(refValue(p.ref, c), p.ref.type, {});
        if (!s.isEmpty())
            empty = false;
        out += s;
    }
    if (allRefsEmpty)
        *allRefsEmpty = t.hasRefs() && empty;
    return out;
}

// The unformatted value, used for data files and totals. A sum counts empty fields as 0, so 12,
// empty and 3 give 15. A ratio with an empty or zero divisor is empty instead of a division by
// zero; 30 over 120 gives 0.25.
QVariant rawValue(const ValueSpec &v, const Ctx &c)
{
    switch (v.kind) {
    case ValueSpec::Kind::Field:
        return refValue(v.refs.front(), c);
    case ValueSpec::Kind::Sum: {
        double s = 0;
        for (const Ref &r : v.refs)
            s += fmt::numberOrZero(refValue(r, c));
        return s;
    }
    case ValueSpec::Kind::Ratio: {
        const double den = fmt::numberOrZero(refValue(v.refs[1], c));
        if (den == 0)
            return QVariant();
        return fmt::numberOrZero(refValue(v.refs[0], c)) / den;
    }
    case ValueSpec::Kind::Text:
        return expand(v.text, c);
    }
    return {};
}

QString shownValue(const ValueSpec &v, const QString &format, const Ctx &c)
{
    if (v.kind == ValueSpec::Kind::Text)
        return expand(v.text, c);
    return shownText(rawValue(v, c), v.type(), format);
}

// A figure of the totals block: an empty field shows as 0, as it counts in the order total.
QString totalText(const CaptionValue &f, const Ctx &c)
{
    if (f.value.type() != FieldType::Number)
        return shownValue(f.value, f.format, c);
    return fmt::formatNumber(fmt::numberOrZero(rawValue(f.value, c)), f.format.isEmpty() ? fmt::GeneralNumber : f.format);
}

bool asciiNoCaseEqual(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        // Just A to Z are folded, by adding 32, so "É" and "é" stay different letters, as they are
        // for NOCASE.
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// Group keys change as SQLite's NOCASE ordering sees them.
bool sameKey(const QVariant &a, const QVariant &b)
{
    // Two empty keys belong to one group; an empty and a filled one do not. If this test told
    // letters apart that the sort treats as equal, records standing together in the sort could be
    // split into several groups.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double)
        return a.toDouble() == b.toDouble();
    return asciiNoCaseEqual(a.toString(), b.toString());
}

// "Total Hardware (6 items)", or the count alone when there is no caption.
QString withCount(const QString &caption, const QString &count)
{
    if (count.isEmpty())
        return caption;
    if (caption.isEmpty())
        return count;
    return QStringLiteral("%1 (%2)").arg(caption, count);
}

Cell cell(int col, int width, Align align, quint8 st, QString text)
{
    Cell c;
    c.col = qint16(col);
    c.width = qint16(width);
    c.align = align;
    c.style = st;
    c.text = std::move(text);
    return c;
}

Band blank()
{
    Band b;
    b.kind = Band::Blank;
    return b;
}

Band textBand(int cols, const QString &text, quint8 st)
{
    Band b;
    b.cells.push_back(cell(0, cols, Align::Left, st, text));
    return b;
}

// Sums of the totalled columns, for one group or the whole report.
struct Accum {
    // The three vectors run parallel to the columns: sum for plain figures, num and den for
    // ratios. The total of a ratio is the ratio of the sums: 10 of 20 and 30 of 180 give 40 / 200
    // = 0.2, not the mean 0.33 of the two lines. count rises with each row, whether or not a
    // column is totalled.
    std::vector<double> sum, num, den;
    qint64 count = 0;
    void reset(size_t n)
    {
        sum.assign(n, 0);
        num.assign(n, 0);
        den.assign(n, 0);
        count = 0;
    }
    void add(const std::vector<ColumnDef> &cols, const Ctx &c)
    {
        ++count;
        for (size_t i = 0; i < cols.size(); ++i) {
            const ColumnDef &col = cols[i];
            if (!col.total)
                continue;
            if (col.value.kind == ValueSpec::Kind::Ratio) {
                num[i] += fmt::numberOrZero(refValue(col.value.refs[0], c));
                den[i] += fmt::numberOrZero(refValue(col.value.refs[1], c));
            } else {
                sum[i] += fmt::numberOrZero(rawValue(col.value, c));
            }
        }
    }
    QString shown(const ColumnDef &col, size_t i) const
    {
        if (col.value.kind == ValueSpec::Kind::Ratio)
            return den[i] == 0 ? QString()
                               : fmt::formatNumber(num[i] / den[i], col.format.isEmpty() ? fmt::GeneralNumber : col.format);
        return fmt::formatNumber(sum[i], col.format.isEmpty() ? fmt::GeneralNumber : col.format);
    }
};

ExportColumn exportColumn(const QString &caption, const ValueSpec &v, const QString &format, int width)
{
    const bool number = v.type() == FieldType::Number;
    return {caption, v.type(), number ? decimalsOf(format) : -1, number ? minDecimalsOf(format) : -1, width};
}

void exportColumnsOf(const std::vector<ColumnDef> &cols, std::vector<ExportColumn> &out)
{
    // The order made here, a column and then its second value, is repeated by exportValuesOf() and
    // emptyValuesOf(); changing one of the three alone would shift values under the wrong
    // captions.
    for (const ColumnDef &c : cols) {
        out.push_back(exportColumn(c.caption, c.value, c.format, c.exportWidth));
        if (c.second)
            out.push_back({c.secondCaption, FieldType::Text, -1, -1, c.secondExportWidth});
    }
}

void exportValuesOf(const std::vector<ColumnDef> &cols, const Ctx &c, QVariantList &out)
{
    for (const ColumnDef &col : cols) {
        out << rawValue(col.value, c);
        if (col.second)
            out << rawValue(*col.second, c);
    }
}

void emptyValuesOf(const std::vector<ColumnDef> &cols, QVariantList &out)
{
    for (const ColumnDef &col : cols) {
        out << QVariant();
        if (col.second)
            out << QVariant();
    }
}

Band headsOf(const std::vector<ColumnDef> &cols)
{
    Band h;
    h.kind = Band::Heads;
    h.flags = Band::Shade | Band::RuleBelow;
    for (const ColumnDef &c : cols)
        h.cells.push_back(cell(c.col, c.width, c.align, style::Bold, c.caption));
    return h;
}

// The detail line of a row, and the second line when a column has one to show.
void detailBands(const std::vector<ColumnDef> &cols, const Ctx &c, BandSink &sink)
{
    Band b;
    b.kind = Band::Detail;
    b.cells.reserve(cols.size());
    Band second;
    second.kind = Band::Detail;
    for (const ColumnDef &col : cols) {
        b.cells.push_back(cell(col.col, col.width, col.align, style::Plain, shownValue(col.value, col.format, c)));
        if (col.second) {
            const QString s = shownValue(*col.second, {}, c);
            if (!s.isEmpty())
                second.cells.push_back(cell(col.col, col.width, Align::Left, style::Italic, s));
        }
    }
    // keep has to be set before b is sent, because LaidOutReport decides on the page break when a
    // band arrives; 2 holds the row and its second line together. The second line has cells just
    // for columns with text and is not sent when there are none.
    if (!second.cells.empty())
        b.keep = 2;
    sink.band(b);
    if (!second.cells.empty())
        sink.band(second);
}

// Totals line under a group or the whole list.
Band totalBand(const std::vector<ColumnDef> &cols, const Accum &acc, const QString &caption, int pageCols, bool grand)
{
    Band b;
    b.kind = grand ? Band::Total : Band::GroupFoot;
    if (grand)
        b.flags = Band::RuleAbove;
    // The caption may run up to one character before the leftmost totalled column: totals at 60
    // and 75 on a page of 96 leave it 59. Without a totalled column it gets 95, and a total at
    // column 0 still leaves it 1.
    int firstTotal = pageCols;
    for (const ColumnDef &c : cols)
        if (c.total)
            firstTotal = std::min(firstTotal, int(c.col));
    const int capWidth = std::max(1, firstTotal - 1);
    b.cells.push_back(cell(0, std::min(capWidth, pageCols), Align::Left, style::Bold, caption));
    for (size_t i = 0; i < cols.size(); ++i) {
        const ColumnDef &c = cols[i];
        if (!c.total)
            continue;
        b.cells.push_back(cell(c.col, c.width, c.align, quint8(style::Bold | (grand ? 0 : style::RuleAbove)), acc.shown(c, i)));
    }
    return b;
}

} // namespace

QString shownText(const QVariant &value, FieldType type, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Values that do not fit their declared type are shown as stored: text in a number field as
    // that text, a date that cannot be converted as its raw string. The other way round, a number
    // found in a text field is formatted and not left to QVariant's own conversion.
    switch (type) {
    case FieldType::Number:
        if (auto n = fmt::toNumber(value))
            return fmt::formatNumber(*n, format.isEmpty() ? fmt::GeneralNumber : format);
        return value.toString();
    case FieldType::Date: {
        const QString s = value.toString();
        const QString d = fmt::isoToShortDate(s);
        return d.isEmpty() ? s : d;
    }
    case FieldType::Text:
        break;
    }
    if (value.typeId() == QMetaType::Double)
        return fmt::formatNumber(value.toDouble(), fmt::GeneralNumber);
    return value.toString();
}

QString plainText(const QVariant &value, FieldType type, int decimals, int minDecimals)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (type == FieldType::Number || value.typeId() == QMetaType::Double) {
        const auto n = fmt::toNumber(value);
        if (!n)
            return value.toString();
        if (decimals >= 0) {
            QString s = QString::number(*n, 'f', decimals);
            // With 4 places at most and 2 at least, 2.5 starts as "2.5000" and keep is 6 - 2 = 4,
            // which leaves "2.50". With none required, 3 is cut from "3.0000" to "3." and then
            // loses the point. keep reaches past the point, so zeros of the whole part are not
            // cut.
            if (minDecimals >= 0 && minDecimals < decimals) {
                qsizetype keep = s.size() - (decimals - minDecimals);
                while (s.size() > keep && s.endsWith(QLatin1Char('0')))
                    s.chop(1);
                if (s.endsWith(QLatin1Char('.')))
                    s.chop(1);
            }
            if (s.startsWith(QLatin1Char('-'))
                && QString(s).remove(QLatin1Char('-')).remove(QLatin1Char('0')).remove(QLatin1Char('.')).isEmpty())
                s.remove(0, 1); // no "-0.00"
            return s;
        }
        // Fifteen significant digits hide binary remainders, so 0.1 + 0.2 gives 0.3. Exponents are
        // avoided: 0.00001 first comes in exponent form, is then written with ten places as
        // "0.0000100000" and ends as "0.00001". Trimming stops at the point, so 1e15 keeps its own
        // zeros.
        QString s = QString::number(*n, 'g', 15);
        if (s.contains(QLatin1Char('e'))) {
            s = QString::number(*n, 'f', 10);
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        return s;
    }
    return value.toString();
}

int minDecimalsOf(const QString &format)
{
    if (format.isEmpty() || format == fmt::GeneralNumber)
        return -1;
    if (format == fmt::Fixed)
        return 2;
    // Reads the part before the first semicolon. last is the place of the last 0 after the point:
    // "0.00##" gives 2, "0.#" gives 0, and a format without a point gives 0 as well.
    const QString first = format.section(QLatin1Char(';'), 0, 0);
    const qsizetype dot = first.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    int n = 0, last = 0;
    for (qsizetype i = dot + 1; i < first.size() && (first[i] == QLatin1Char('0') || first[i] == QLatin1Char('#')); ++i) {
        ++n;
        if (first[i] == QLatin1Char('0'))
            last = n;
    }
    return last;
}

int decimalsOf(const QString &format)
{
    if (format.isEmpty() || format == fmt::GeneralNumber)
        return -1;
    if (format == fmt::Fixed)
        return 2;
    const QString first = format.section(QLatin1Char(';'), 0, 0);
    const qsizetype dot = first.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    int n = 0;
    // Counts both kinds of digit marks, so "0.00##" gives 4 here; the two results are the upper
    // and lower limit in plainText().
    for (qsizetype i = dot + 1; i < first.size() && (first[i] == QLatin1Char('0') || first[i] == QLatin1Char('#')); ++i)
        ++n;
    return n;
}

ReportRunner::ReportRunner(const ReportTemplate &tpl, const Database &db, const SelectionFormula &selection,
                           const RunOptions &options)
    : m_t(tpl), m_db(db), m_sel(selection), m_opt(options)
{
    if (!m_opt.printDate.isValid())
        m_opt.printDate = QDate::currentDate();

    const TableDef &company = schema::table(tables::Company);
    {
        QStringList cols;
        for (const auto &f : company.fields)
            cols << schema::quoteIdent(f.name);
        Query st(m_db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid LIMIT 1")
                           .arg(cols.join(QStringLiteral(", ")), schema::quoteIdent(company.name)));
        if (st.step())
            st.read(m_company);
        else
            m_company = QVariantList(int(company.fields.size()));
    }

    // The main query. Aliases are fixed text; names come from the schema.
    QStringList cols;
    // Selected in the order of mainColumns, because references address the row by position. A
    // negative join means the main table, m; join 0 is the first lookup, j0. The rowid goes last
    // so that it moves no other column.
    for (const MainColumn &c : m_t.mainColumns)
        cols << QStringLiteral("%1.%2").arg(c.join < 0 ? QStringLiteral("m") : QStringLiteral("j%1").arg(c.join),
                                            schema::quoteIdent(c.field->name));
    cols << QStringLiteral("m.rowid");
    QString sql =
        QStringLiteral("SELECT %1 FROM %2 AS m").arg(cols.join(QStringLiteral(", ")), schema::quoteIdent(m_t.table->name));
    // The LEFT JOIN keeps a record whose key has no match, with the looked-up fields empty. The
    // inner SELECT picks the lowest rowid, as a key found twice would otherwise print the record
    // twice and count it twice in the totals.
    for (size_t i = 0; i < m_t.lookups.size(); ++i) {
        const LookupDef &l = m_t.lookups[i];
        // At most one looked-up row per record, whatever the other table holds.
        sql += QStringLiteral(
                   " LEFT JOIN %1 AS j%2 ON j%2.rowid = (SELECT x.rowid FROM %1 AS x WHERE x.%3 = m.%4 ORDER BY x.rowid LIMIT 1)")
                   .arg(schema::quoteIdent(l.table->name))
                   .arg(i)
                   .arg(schema::quoteIdent(l.key->name), schema::quoteIdent(l.from->name));
    }
    QStringList where;
    // Placeholders are filled by position, so a condition and its value have to be added together:
    // first the filters, then what toSql() appends. COLLATE BINARY makes a filter exact in case
    // even on a NOCASE column.
    for (const FilterDef &f : m_t.filters) {
        where << QStringLiteral("m.%1 = ? COLLATE BINARY").arg(schema::quoteIdent(f.field->name));
        m_mainValues << f.equals;
    }
    if (!m_sel.isEmpty())
        where << m_sel.toSql(QStringLiteral("m"), m_mainValues);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    QStringList order;
    // Sort keys are written against m, so they have to be fields of the main table. The closing
    // rowid gives records with equal keys a fixed order from run to run.
    for (const SortKey &k : m_t.sort)
        order << QStringLiteral("m.%1%2").arg(schema::quoteIdent(m_t.mainColumns[size_t(k.column)].field->name),
                                              k.descending ? QStringLiteral(" DESC") : QString());
    order << QStringLiteral("m.rowid");
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    m_mainSql = sql;

    if (m_t.lines) {
        QStringList lcols;
        for (const FieldDef *f : m_t.lines->fields)
            lcols << QStringLiteral("l.") + schema::quoteIdent(f->name);
        lcols << QStringLiteral("l.rowid");
        QStringList lorder;
        for (const auto &s : m_t.lines->sort)
            lorder << QStringLiteral("l.%1%2").arg(schema::quoteIdent(s.first->name),
                                                   s.second ? QStringLiteral(" DESC") : QString());
        lorder << QStringLiteral("l.rowid");
        m_lineSql = QStringLiteral("SELECT %1 FROM %2 AS l WHERE l.%3 = ? ORDER BY %4")
                        .arg(lcols.join(QStringLiteral(", ")), schema::quoteIdent(m_t.lines->table->name),
                             schema::quoteIdent(m_t.lines->join->name), lorder.join(QStringLiteral(", ")));
    }
    // Comes last because it needs the company row, the print date and the selection set up above.
    buildMeta();
}

ReportRunner::~ReportRunner() = default;

void ReportRunner::buildMeta()
{
    const int W = m_t.page.columns;
    m_meta.title = m_t.title;
    m_meta.landscape = m_t.page.landscape;
    m_meta.columns = W;
    m_meta.pageNumbers = m_t.page.pageNumbers;
    m_meta.newPagePerDocument = m_t.isDocument && m_t.newPage;

    // The page header: the company at the left, the title and what the run
    // selected at the right.
    const TableDef &company = schema::table(tables::Company);
    auto cf = [&](const char *name) { return m_company.value(company.fieldIndex(QString::fromLatin1(name))).toString().trimmed(); };
    QStringList left;
    QString companyName;
    if (m_t.page.companyHeader) {
        companyName = cf("CompanyName");
        left << cf("Address");
        QString city = cf("City");
        const QString st = cf("ST"), zip = cf("ZipCode");
        if (!st.isEmpty())
            city += (city.isEmpty() ? QString() : QStringLiteral(", ")) + st;
        if (!zip.isEmpty())
            city += (city.isEmpty() ? QString() : QStringLiteral("  ")) + zip;
        left << city;
        QStringList phone;
        if (!cf("Phone").isEmpty())
            phone << QStringLiteral("Phone %1").arg(cf("Phone"));
        if (!cf("Fax").isEmpty())
            phone << QStringLiteral("Fax %1").arg(cf("Fax"));
        left << phone.join(QStringLiteral("   "));
        left.removeAll(QString());
    }
    QStringList right;
    // rightStyle runs parallel to right; a text added to one needs a style in the other, as the
    // loop below reads both with the same index.
    std::vector<quint8> rightStyle;
    if (m_t.page.printDate) {
        right << QStringLiteral("Printed %1").arg(QLocale().toString(m_opt.printDate, fmt::shortDateFormat()));
        rightStyle.push_back(style::Small);
    }
    Ctx ctx;
    ctx.company = &m_company;
    if (!m_t.subtitle.isEmpty()) {
        const QString s = expand(m_t.subtitle, ctx);
        if (!s.isEmpty()) {
            right << s;
            rightStyle.push_back(style::Italic);
        }
    }
    if (m_t.page.selection && !m_sel.isEmpty() && !m_t.isDocument) {
        right << QStringLiteral("Selection: %1").arg(m_sel.describe());
        rightStyle.push_back(style::Small);
    }

    // An odd width gives the spare column to the right half: 97 becomes 48 and 49. Once the left
    // texts run out, a right text gets the full width.
    const int half = W / 2;
    Band top;
    top.height = 2;
    if (m_t.page.companyHeader)
        top.cells.push_back(cell(0, half, Align::Left, style::Large | style::Bold, companyName));
    top.cells.push_back(cell(m_t.page.companyHeader ? half : 0, m_t.page.companyHeader ? W - half : W,
                             m_t.page.companyHeader ? Align::Right : Align::Left, style::Title | style::Bold, m_t.title));
    m_meta.header.push_back(top);
    const int rows = int(std::max(left.size(), right.size()));
    for (int i = 0; i < rows; ++i) {
        Band b;
        if (i < left.size())
            b.cells.push_back(cell(0, half, Align::Left, style::Plain, left[i]));
        if (i < right.size())
            b.cells.push_back(
                cell(i < left.size() ? half : 0, i < left.size() ? W - half : W, Align::Right, rightStyle[size_t(i)], right[i]));
        m_meta.header.push_back(b);
    }
    // The rule goes under the last printed row, so it is set before the blank line is added;
    // without any rows that is the title band.
    m_meta.header.back().flags |= Band::RuleBelow;
    m_meta.header.push_back(blank());

    if (m_t.isDocument) {
        for (const ColumnDef &c : m_t.exportFields)
            m_meta.exportColumns.push_back(exportColumn(c.caption, c.value, c.format, c.exportWidth));
        if (m_t.lines)
            exportColumnsOf(m_t.lines->columns, m_meta.exportColumns);
        // With no columns from export fields or lines, the header fields of the document become
        // the columns; runDocuments() makes the same choice for a template without lines.
        if (m_meta.exportColumns.empty())
            for (const CaptionValue &f : m_t.fields)
                m_meta.exportColumns.push_back(exportColumn(f.caption, f.value, f.format, 20));
    } else {
        exportColumnsOf(m_t.columns, m_meta.exportColumns);
    }
}

void ReportRunner::run(BandSink &sink)
{
    sink.begin(m_meta);
    if (m_t.isDocument)
        runDocuments(sink);
    else
        runList(sink);
    sink.end();
}

void ReportRunner::runList(BandSink &sink)
{
    const int W = m_t.page.columns;
    Query main(m_db, m_mainSql);
    main.bind(m_mainValues);
    sink.startDocument(nullptr);
    const Band heads = headsOf(m_t.columns);
    sink.heads(&heads);

    const bool bands = sink.wantsBands();
    // A sink that wants data rows only gets no groups: with ng at 0 the group loops below do
    // nothing. acc has one entry more than there are groups, and the last one collects the grand
    // total.
    const size_t ng = bands ? m_t.groups.size() : 0;
    std::vector<Accum> acc(ng + 1);
    for (auto &a : acc)
        a.reset(m_t.columns.size());
    std::vector<QVariant> keys(ng);
    std::vector<QString> labels(ng);
    QVariantList row, out;
    Ctx ctx;
    ctx.main = &row;
    ctx.company = &m_company;
    bool first = true;

    auto labelOf = [&](const GroupDef &g, const QVariant &key) {
        const FieldType type = m_t.mainColumns[size_t(g.column)].field->type;
        const QString shown = shownText(key, type, {});
        if (shown.isEmpty())
            return g.emptyLabel;
        return g.labels.value(shown, shown);
    };
    auto footing = [&](size_t gi) {
        const GroupDef &g = m_t.groups[gi];
        // When this runs at a group change, row already holds the first record of the next group.
        // Label and count therefore come from the values saved for the ending group.
        Ctx fc = ctx;
        fc.label = labels[gi];
        fc.count = acc[gi].count;
        const QString count = expand(g.count, fc);
        if (g.totals || !count.isEmpty())
            sink.band(totalBand(m_t.columns, acc[gi], withCount(expand(g.footing, fc), count), W, false));
    };

    while (main.step()) {
        main.read(row);
        size_t changed = ng;
        // Finds the outermost group whose key changed. The groups inside it end as well, even if
        // their own key is the same: with region and city, a new region starts a new city group
        // too.
        for (size_t gi = 0; gi < ng; ++gi) {
            if (first || !sameKey(row[m_t.groups[gi].column], keys[gi])) {
                changed = gi;
                break;
            }
        }
        if (changed < ng) {
            // Footings run from the inside out, the headings below from the outside in. The
            // countdown compares before it subtracts, so the body gets ng - 1 down to changed and
            // no wrapped unsigned value.
            if (!first)
                for (size_t gi = ng; gi-- > changed;)
                    footing(gi);
            for (size_t gi = changed; gi < ng; ++gi) {
                const GroupDef &g = m_t.groups[gi];
                keys[gi] = row[g.column];
                labels[gi] = labelOf(g, keys[gi]);
                acc[gi].reset(m_t.columns.size());
                if (!first && g.newPage)
                    sink.pageBreak();
                else if (!first || gi > 0)
                    sink.band(blank());
                Ctx hc = ctx;
                hc.label = labels[gi];
                Band head;
                head.kind = Band::GroupHead;
                // Asks for the heading and two more lines on the page, so that it does not end up
                // alone at the bottom.
                head.keep = 3;
                head.cells.push_back(cell(0, W, Align::Left, quint8(style::Bold | style::RuleBelow), expand(g.heading, hc)));
                sink.band(head);
            }
        }
        first = false;
        if (bands)
            detailBands(m_t.columns, ctx, sink);
        out.clear();
        exportValuesOf(m_t.columns, ctx, out);
        sink.dataRow(out);
        // Added after the group change has been handled, so the record counts for its own group.
        // Each level takes every record itself; no level is built from the sums of another.
        if (bands)
            for (auto &a : acc)
                a.add(m_t.columns, ctx);
    }
    if (first) {
        sink.band(textBand(W, m_t.empty, style::Italic));
        return;
    }
    // The last groups are still open, because a footing is otherwise printed only when the next
    // key arrives.
    for (size_t gi = ng; gi-- > 0;)
        footing(gi);
    if (m_t.grandTotal && bands) {
        Ctx gc = ctx;
        gc.count = acc[ng].count;
        const QString caption = withCount(m_t.grandTotalCaption, expand(m_t.grandTotalCount, gc));
        sink.band(blank());
        Band g = totalBand(m_t.columns, acc[ng], caption, W, true);
        sink.band(g);
    }
}

void ReportRunner::runDocuments(BandSink &sink)
{
    const int W = m_t.page.columns;
    Query main(m_db, m_mainSql);
    main.bind(m_mainValues);
    std::unique_ptr<Query> lines;
    Band heads;
    if (m_t.lines) {
        lines = std::make_unique<Query>(m_db, m_lineSql);
        heads = headsOf(m_t.lines->columns);
    }
    QVariantList row, line, out;
    Ctx ctx;
    ctx.main = &row;
    ctx.company = &m_company;
    qint64 docs = 0;
    const bool bands = sink.wantsBands();

    while (main.step()) {
        main.read(row);
        ctx.line = nullptr;
        ++docs;
        Band continued;
        if (!m_t.continued.isEmpty())
            continued = textBand(W, expand(m_t.continued, ctx), style::Italic);
        sink.startDocument(m_t.continued.isEmpty() ? nullptr : &continued);

        // Order number, date ... at the right under the title.
        for (const CaptionValue &f : m_t.fields) {
            Band b;
            // The block takes the last 40 columns: 15 for the caption, 1 as a gap, 24 for the
            // value. On a page of 96 the captions start at 56 and the values at 72.
            const int capCol = W - 40;
            b.cells.push_back(cell(capCol, 15, Align::Left, style::Bold, f.caption));
            b.cells.push_back(
                cell(capCol + 16, 24, Align::Left, f.bold ? style::Bold : style::Plain, shownValue(f.value, f.format, ctx)));
            sink.band(b);
        }
        if (!m_t.fields.empty())
            sink.band(blank());

        // Party blocks side by side; a line whose fields are all empty is left out.
        if (!m_t.blocks.empty()) {
            std::vector<QStringList> texts;
            int rows = 0;
            for (const BlockDef &bd : m_t.blocks) {
                QStringList t;
                for (const TextSpec &l : bd.lines) {
                    bool allEmpty = false;
                    const QString s = expand(l, ctx, &allEmpty);
                    // Empty lines are dropped within each block, so the lines below move up and
                    // the blocks can differ in length; rows is the longest of them.
                    if (!allEmpty && !s.trimmed().isEmpty())
                        t << s;
                }
                rows = std::max(rows, int(t.size()));
                texts.push_back(t);
            }
            Band caps;
            // The captions ask for room for the whole block: with 4 and 3 lines, rows is 4 and
            // keep is 5.
            caps.keep = quint16(rows + 1);
            for (const BlockDef &bd : m_t.blocks)
                caps.cells.push_back(cell(bd.col, bd.width, Align::Left, quint8(style::Bold | style::RuleBelow), bd.caption));
            sink.band(caps);
            for (int r = 0; r < rows; ++r) {
                Band b;
                for (size_t i = 0; i < m_t.blocks.size(); ++i)
                    if (r < texts[i].size())
                        b.cells.push_back(cell(m_t.blocks[i].col, m_t.blocks[i].width, Align::Left, style::Plain, texts[i][r]));
                sink.band(b);
            }
            sink.band(blank());
        }

        // Terms, ship via, contact: captions over values.
        if (!m_t.info.empty()) {
            Band caps, vals;
            caps.keep = 2;
            for (const CaptionValue &f : m_t.info) {
                caps.cells.push_back(cell(f.col, f.width, Align::Left, quint8(style::Bold | style::Shade), f.caption));
                vals.cells.push_back(cell(f.col, f.width, Align::Left, quint8(style::RuleBelow | (f.bold ? style::Bold : 0)),
                                          shownValue(f.value, f.format, ctx)));
            }
            sink.band(caps);
            sink.band(vals);
            sink.band(blank());
        }

        if (m_t.lines) {
            const std::vector<ColumnDef> &cols = m_t.lines->columns;
            sink.heads(&heads);
            lines->bind({row[m_t.lines->joinColumn]});
            ctx.line = &line;
            bool any = false;
            while (lines->step()) {
                lines->read(line);
                any = true;
                if (bands)
                    detailBands(cols, ctx, sink);
                out.clear();
                for (const ColumnDef &c : m_t.exportFields)
                    out << rawValue(c.value, ctx);
                exportValuesOf(cols, ctx, out);
                sink.dataRow(out);
            }
            ctx.line = nullptr;
            // A document without lines still gets one data row, with its export fields filled and
            // the line columns empty, so it is not missing from the data file.
            if (!any) {
                sink.band(textBand(W, m_t.lines->empty, style::Italic));
                out.clear();
                for (const ColumnDef &c : m_t.exportFields)
                    out << rawValue(c.value, ctx);
                emptyValuesOf(cols, out);
                sink.dataRow(out);
            }
            // Captions stop repeating before the rule goes out, so a later page that holds just
            // totals or notes has none. The rule is a blank band with a flag, and the flag keeps
            // LaidOutReport from dropping it at the top of a page.
            sink.heads(nullptr);
            Band rule = blank();
            rule.flags = Band::RuleAbove;
            sink.band(rule);
        } else {
            out.clear();
            // These values must follow the columns chosen in buildMeta(): export fields if there
            // are any, header fields otherwise.
            if (!m_t.exportFields.empty()) {
                for (const ColumnDef &c : m_t.exportFields)
                    out << rawValue(c.value, ctx);
            } else {
                for (const CaptionValue &f : m_t.fields)
                    out << rawValue(f.value, ctx);
            }
            sink.dataRow(out);
        }

        // The totals block stays together at the right.
        for (size_t i = 0; i < m_t.totals.size(); ++i) {
            const CaptionValue &f = m_t.totals[i];
            Band b;
            b.kind = Band::Total;
            // Later totals need no keep of their own: the first one reserves room for the whole
            // block, so 5 totals move to the next page together.
            if (i == 0)
                b.keep = quint16(m_t.totals.size());
            const quint8 st = f.bold ? quint8(style::Bold) : quint8(style::Plain);
            b.cells.push_back(cell(m_t.totalsCol, m_t.totalsCaptionWidth, Align::Left,
                                   quint8(st | (f.bold ? style::RuleAbove : 0)), f.caption));
            b.cells.push_back(cell(m_t.totalsCol + m_t.totalsCaptionWidth, m_t.totalsValueWidth, Align::Right,
                                   quint8(st | (f.bold ? style::RuleAbove : 0)), totalText(f, ctx)));
            sink.band(b);
        }

        bool noteShown = false;
        for (const TextSpec &n : m_t.notes) {
            bool allEmpty = false;
            const QString s = expand(n, ctx, &allEmpty);
            if (allEmpty || s.trimmed().isEmpty())
                continue;
            if (!noteShown)
                sink.band(blank());
            noteShown = true;
            sink.band(textBand(W, s, style::Plain));
        }
    }
    // With no matching record the sink still gets one document holding the template's text for an
    // empty report, but no data row.
    if (docs == 0) {
        sink.startDocument(nullptr);
        sink.band(textBand(W, m_t.empty, style::Italic));
    }
}

} // namespace qm::report
