/*
 * Writes a report to disk in one of six layouts. exportReport checks the path, opens an Output and
 * hands a BandSink to the runner, which calls back into it while the report runs. TextSink turns
 * laid-out bands into lines, while DataSink ignores bands and turns data rows into delimited,
 * fixed-width or DIF records. Both write through the same Output, which collects UTF-8 bytes and
 * puts the file in place only at commit, so commit has to follow a run that returned normally.
 * Failures to open or write surface as ReportError.
 */
#include "fileexport.h"
#include "reporterror.h"
#include "reportrunner.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace qm::report {

// Surrounding blanks are ignored, so " 4 " gives CommaSeparated. Being a number is not enough: "5"
// converts but is then refused by knownFileType, while "csv" does not convert and ends at the last
// throw.
FileType fileTypeFromCode(const QString &code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        throw ReportError(QStringLiteral("No output file type was chosen (PrintFileType is empty); "
                                         "choose one of the types in the Print To File Settings."));
    bool ok = false;
    const int n = c.toInt(&ok);
    if (ok)
        return knownFileType(FileType(n));
    throw ReportError(QStringLiteral("The output file type '%1' is not known; the types are 0 record format, 1 tab separated, "
                                     "2 text, 3 DIF, 4 comma separated and 6 tab-separated text.")
                          .arg(c.left(20)));
}

// After a cast a FileType can hold any int, so the listed cases return and the rest, such as 5,
// drop out of the switch to the throw. A new enumerator must be listed here or it is refused.
FileType knownFileType(FileType type)
{
    switch (type) {
    case FileType::RecordFormat:
    case FileType::TabSeparated:
    case FileType::TextFormat:
    case FileType::Dif:
    case FileType::CommaSeparated:
    case FileType::TabSeparatedText:
        return type;
    }
    throw ReportError(QStringLiteral("The output file type '%1' is not known; the types are 0 record format, 1 tab separated, "
                                     "2 text, 3 DIF, 4 comma separated and 6 tab-separated text.")
                          .arg(int(type)));
}

void checkOutputPath(const QString &path)
{
    if (path.trimmed().isEmpty())
        throw ReportError(QStringLiteral("No output file name was given (PrintFileName is empty); "
                                         "enter the file name in the Print To File Settings and accept them."));
    const QFileInfo fi(path);
    // Tested before the parent folder, because an existing folder has an existing parent and would
    // pass that check. A relative path is resolved against the current directory.
    if (fi.isDir())
        throw ReportError(QStringLiteral("The report file '%1' cannot be written: it is a folder.").arg(path));
    if (!fi.absoluteDir().exists())
        throw ReportError(QStringLiteral("The report file '%1' cannot be written: the folder '%2' does not exist.")
                              .arg(path, QDir::toNativeSeparators(fi.absolutePath())));
}

namespace {

// Replaces exactly as many characters as the text has, so the line keeps its length and the other
// cells their columns. With col 10, width 8 and the text "12.50", right alignment starts at 10 + 8
// - 5 = 13 and centring at 10 + 3 / 2 = 11.
void place(QString &line, const Cell &c, int columns)
{
    if (c.col >= columns || c.width <= 0)
        return;
    // A cell reaching past the right edge is clipped: col 75 and width 10 on 80 columns leave 5,
    // and alignment then works within those 5.
    const int width = std::min<int>(c.width, columns - c.col);
    QString t = c.text;
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // Cutting comes before aligning; a text longer than the width would otherwise start to the
    // left of its own cell.
    if (t.size() > width)
        t.truncate(width);
    int start = c.col;
    if (c.align == Align::Right)
        start = c.col + width - int(t.size());
    else if (c.align == Align::Center)
        start = c.col + (width - int(t.size())) / 2;
    line.replace(start, t.size(), t);
}

QString trimRight(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

// Draws dashes across the width of those cells whose style has the given bit. An empty result
// means that no cell asked for a rule, and TextSink::band then writes no line at all.
QString dashes(const Band &b, quint8 which, int columns)
{
    QString line(columns, QLatin1Char(' '));
    bool any = false;
    for (const Cell &c : b.cells) {
        if (!(c.style & which) || c.col >= columns)
            continue;
        const int w = std::min<int>(c.width, columns - c.col);
        line.replace(c.col, w, QString(w, QLatin1Char('-')));
        any = true;
    }
    return any ? trimRight(line) : QString();
}

// Writes through a buffer into a file that appears only when it is complete.
class Output {
public:
    // QSaveFile writes to a temporary file, and destroying it uncommitted discards that file and
    // leaves an existing report at the path as it was. An exception during the run therefore needs
    // no cleanup.
    explicit Output(const QString &path) : m_path(path), m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            throw ReportError(QStringLiteral("The report file '%1' cannot be written: %2.").arg(path, m_file.errorString()));
        m_buf.reserve(Chunk + 4096);
    }
    void write(const QString &s)
    {
        m_buf += s.toUtf8();
        if (m_buf.size() >= Chunk)
            flush();
    }
    void writeRaw(const QByteArray &b)
    {
        // Flushing first keeps earlier text ahead of this block, which then goes to the file
        // without being copied through the buffer.
        flush();
        if (m_file.write(b) != b.size())
            failed();
    }
    void commit()
    {
        flush();
        if (!m_file.commit())
            failed();
    }

private:
    static constexpr qsizetype Chunk = 1 << 16;
    void flush()
    {
        if (m_buf.isEmpty())
            return;
        if (m_file.write(m_buf) != m_buf.size())
            failed();
        m_buf.clear();
    }
    [[noreturn]] void failed()
    {
        // The reason is read first because cancelWriting sets an error text of its own.
        const QString why = m_file.errorString();
        m_file.cancelWriting();
        throw ReportError(QStringLiteral("The report file '%1' could not be written: %2.").arg(m_path, why));
    }
    QString m_path;
    QSaveFile m_file;
    QByteArray m_buf;
};

// Text format and tab-separated text: every line of the report.
class TextSink : public BandSink {
public:
    TextSink(Output &out, bool tabs) : m_out(out), m_tabs(tabs) {}
    void begin(const ReportMeta &meta) override { m_meta = meta; }
    void startDocument(const Band *) override
    {
        // Separates documents, so the first one gets nothing in front of it: a form feed in the
        // text format, an empty line in the tabbed one.
        if (m_docs++ > 0)
            m_out.write(m_tabs ? QStringLiteral("\n") : QStringLiteral("\f\n"));
        for (const Band &b : m_meta.header)
            band(b);
    }
    void heads(const Band *h) override
    {
        // Cleared before the captions are written, so that the caption band itself goes out one
        // cell to a field. With a null band the lines that follow are laid out in the same way.
        m_headCols.clear();
        if (!h)
            return;
        band(*h);
        for (const Cell &c : h->cells)
            m_headCols.push_back(c.col);
    }
    void band(const Band &b) override
    {
        if (m_tabs) {
            // Under column captions a cell goes to the field of the caption it
            // stands under, so totals and second lines keep their columns.
            QStringList fields;
            for (const Cell &c : b.cells) {
                QString t = c.text;
                t.replace(QLatin1Char('\t'), QLatin1Char(' '));
                t.replace(QLatin1Char('\n'), QLatin1Char(' '));
                t.replace(QLatin1Char('\r'), QLatin1Char(' '));
                qsizetype at = fields.size();
                if (!m_headCols.empty()) {
                    at = 0;
                    // The last caption starting at or before the cell wins, which relies on
                    // captions being in ascending column order. With captions at 0, 10 and 30, a
                    // cell at 12 goes to field 1; a cell left of them all stays in field 0.
                    for (size_t i = 0; i < m_headCols.size(); ++i)
                        if (m_headCols[i] <= c.col)
                            at = qsizetype(i);
                }
                while (fields.size() <= at)
                    fields << QString();
                // Two cells under the same caption share its field, parted by a space, instead of
                // pushing later cells one field on.
                if (!fields[at].isEmpty() && !t.isEmpty())
                    fields[at] += QLatin1Char(' ');
                fields[at] += t;
            }
            m_out.write(fields.join(QLatin1Char('\t')) + QLatin1Char('\n'));
            return;
        }
        const int W = m_meta.columns;
        if (b.flags & Band::RuleAbove)
            m_out.write(QString(W, QLatin1Char('-')) + QLatin1Char('\n'));
        const QString above = dashes(b, style::RuleAbove, W);
        if (!above.isEmpty())
            m_out.write(above + QLatin1Char('\n'));
        // A Blank band that has flags but no cells stands for its rules alone. Without flags it is
        // a spacer and prints an empty line.
        if (b.kind != Band::Blank || b.flags == 0 || !b.cells.empty())
            m_out.write(textLine(b, W) + QLatin1Char('\n'));
        const QString below = dashes(b, style::RuleBelow, W);
        if (!below.isEmpty())
            m_out.write(below + QLatin1Char('\n'));
        if (b.flags & Band::RuleBelow)
            m_out.write(QString(W, QLatin1Char('-')) + QLatin1Char('\n'));
    }
    void dataRow(const QVariantList &) override {}

private:
    Output &m_out;
    bool m_tabs;
    ReportMeta m_meta;
    int m_docs = 0;
    std::vector<int> m_headCols;
};

// Quotes only when a comma, quote or line break is present, and keeps line breaks inside the
// quotes. The text 5" pipe, steel becomes "5"" pipe, steel".
QString csvField(const QString &s)
{
    bool quote = false;
    for (QChar c : s)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            quote = true;
            break;
        }
    if (!quote)
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// There is no quoting in these layouts, so a tab or line break inside a value would split the row;
// each becomes one space, which also leaves the length unchanged for fixed-width records.
QString tsvField(QString s)
{
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

QString difString(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The data files: one line per data row.
class DataSink : public BandSink {
public:
    DataSink(Output &out, FileType type) : m_out(out), m_type(type) {}
    void begin(const ReportMeta &meta) override
    {
        m_meta = meta;
        QStringList caps;
        for (const ExportColumn &c : meta.exportColumns)
            caps << c.caption;
        // Captions go out as the first row, with the same line ending as the data rows. Record
        // format has no caption row and falls to the default.
        switch (m_type) {
        case FileType::CommaSeparated: {
            QStringList f;
            for (const QString &c : caps)
                f << csvField(c);
            m_out.write(f.join(QLatin1Char(',')) + QStringLiteral("\r\n"));
            break;
        }
        case FileType::TabSeparated: {
            QStringList f;
            for (const QString &c : caps)
                f << tsvField(c);
            m_out.write(f.join(QLatin1Char('\t')) + QLatin1Char('\n'));
            break;
        }
        case FileType::Dif:
            // The caption row is counted as a row, hence 1. The empty value list makes difRow
            // write each caption as text, even above a number column.
            m_difRows = 1;
            difRow(caps, {});
            break;
        default:
            break;
        }
    }
    bool wantsBands() const override { return false; }
    void startDocument(const Band *) override {}
    void heads(const Band *) override {}
    void band(const Band &) override {}
    void dataRow(const QVariantList &values) override
    {
        const auto &cols = m_meta.exportColumns;
        m_fields.clear();
        // QVariantList::value gives an invalid QVariant past the end of a short row, so there is
        // one field for each export column whatever the row holds.
        for (size_t i = 0; i < cols.size(); ++i)
            m_fields << plainText(values.value(int(i)), cols[i].type, cols[i].decimals, cols[i].minDecimals);
        switch (m_type) {
        case FileType::CommaSeparated: {
            QString line;
            for (qsizetype i = 0; i < m_fields.size(); ++i) {
                if (i)
                    line += QLatin1Char(',');
                line += csvField(m_fields[i]);
            }
            m_out.write(line + QStringLiteral("\r\n"));
            break;
        }
        case FileType::TabSeparated: {
            QString line;
            for (qsizetype i = 0; i < m_fields.size(); ++i) {
                if (i)
                    line += QLatin1Char('\t');
                line += tsvField(m_fields[i]);
            }
            m_out.write(line + QLatin1Char('\n'));
            break;
        }
        case FileType::RecordFormat: {
            QString line;
            for (size_t i = 0; i < cols.size(); ++i) {
                QString f = tsvField(m_fields[qsizetype(i)]);
                const int w = cols[i].width;
                // Cutting and padding to the column width keeps each column at a fixed offset.
                // With width 8 the number 12.5 gets four blanks in front, a text of four
                // characters four blanks behind.
                if (f.size() > w)
                    f.truncate(w);
                line += cols[i].type == FieldType::Number ? f.rightJustified(w, QLatin1Char(' '))
                                                          : f.leftJustified(w, QLatin1Char(' '));
            }
            m_out.write(line + QLatin1Char('\n'));
            break;
        }
        case FileType::Dif:
            ++m_difRows;
            difRow(m_fields, values);
            break;
        default:
            break;
        }
    }
    // With 3 columns and 10 data rows the header says 0,3 for VECTORS and 0,11 for TUPLES,
    // captions included. Unlike the other types, DIF holds its whole body in memory until this
    // point.
    void end() override
    {
        if (m_type != FileType::Dif)
            return;
        // The header counts the rows, so the body waits until they are all known.
        const QString head =
            QStringLiteral("TABLE\r\n0,1\r\n%1\r\nVECTORS\r\n0,%2\r\n\"\"\r\nTUPLES\r\n0,%3\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n")
                .arg(difString(m_meta.title))
                .arg(m_meta.exportColumns.size())
                .arg(m_difRows);
        m_out.write(head);
        m_difBody += QByteArrayLiteral("-1,0\r\nEOD\r\n");
        m_out.writeRaw(m_difBody);
    }

private:
    void difRow(const QStringList &fields, const QVariantList &values)
    {
        QString s = QStringLiteral("-1,0\r\nBOT\r\n");
        const auto &cols = m_meta.exportColumns;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // A numeric entry needs a real number, so a null or blank value in a number column is
            // written as quoted text instead.
            const bool number = !values.isEmpty() && cols[size_t(i)].type == FieldType::Number && !values.value(int(i)).isNull()
                                && !fields[i].isEmpty();
            if (number)
                s += QStringLiteral("0,%1\r\nV\r\n").arg(fields[i]);
            else
                s += QStringLiteral("1,0\r\n%1\r\n").arg(difString(fields[i]));
        }
        m_difBody += s.toUtf8();
    }

    Output &m_out;
    FileType m_type;
    ReportMeta m_meta;
    QStringList m_fields;
    QByteArray m_difBody;
    qint64 m_difRows = 0;
};

} // namespace

// Cells are placed in band order on a line of blanks, so where two overlap the later one
// overwrites the earlier.
QString textLine(const Band &b, int columns)
{
    QString line(columns, QLatin1Char(' '));
    for (const Cell &c : b.cells)
        place(line, c, columns);
    return trimRight(line);
}

void exportReport(ReportRunner &runner, FileType type, const QString &path)
{
    checkOutputPath(path);
    // Declared before the sinks, which keep a reference to it. If the run throws, commit is
    // skipped and nothing appears at the path.
    Output out(path);
    if (type == FileType::TextFormat || type == FileType::TabSeparatedText) {
        TextSink sink(out, type == FileType::TabSeparatedText);
        runner.run(sink);
    } else {
        DataSink sink(out, type);
        runner.run(sink);
    }
    out.commit();
}

} // namespace qm::report
