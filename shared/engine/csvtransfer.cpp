/*
 * Moves tables between the database and CSV text. exportTable writes a header of field names and
 * one line per row. CsvImport parses a file, maps its columns to fields by header name, and sorts
 * the records into rows to store and lines refused with a reason. A change to the mapping or to
 * the treatment of existing keys repeats that sorting from the parsed records, so run only writes
 * the accepted rows, in one transaction, and refuses to do so again after it succeeded. The
 * database's keys are read once, in the constructor, and later checks rely on that set.
 */
#include "csvtransfer.h"

#include "dberror.h"

#include <QHash>
#include <QLocale>
#include <charconv>
#include <cmath>

namespace qm {

namespace csv {

QChar detectSeparator(QStringView text)
{
    int comma = 0, semicolon = 0, tab = 0;
    bool inQuotes = false;
    for (QChar c : text) {
        // A doubled quote inside a quoted field flips the state twice and so needs no case of its
        // own.
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (inQuotes)
            continue;
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            break;
        else if (c == QLatin1Char(','))
            ++comma;
        else if (c == QLatin1Char(';'))
            ++semicolon;
        else if (c == QLatin1Char('\t'))
            ++tab;
    }
    // A semicolon must beat the comma but may tie with the tab; a tab must beat both. The line
    // a;b;c,d has two semicolons to one comma and gives the semicolon, while a,b;c is a tie and
    // stays with the comma, as does a line without separators.
    if (semicolon > comma && semicolon >= tab)
        return QLatin1Char(';');
    if (tab > comma && tab > semicolon)
        return QLatin1Char('\t');
    return QLatin1Char(',');
}

QList<Record> parse(const QByteArray &bytes, QChar *separatorOut)
{
    QString text = QString::fromUtf8(bytes);
    // A byte order mark left in the text would become part of the first header name and keep it
    // from matching its field.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QChar sep = detectSeparator(text);
    if (separatorOut)
        *separatorOut = sep;

    const QChar *p = text.constData();
    const qsizetype n = text.size();
    const auto endsField = [&](qsizetype at) {
        const QChar c = p[at];
        return c == sep || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    };
    QList<Record> out;
    qsizetype i = 0;
    int line = 1;
    // Each pass reads one record. `line` counts the breaks inside quoted fields too, so r.line is
    // the line in the file on which the record begins.
    while (i < n) {
        Record r;
        r.line = line;
        bool any = false; // the record holds something besides a line break
        for (;;) {
            if (i < n && p[i] == QLatin1Char('"')) {
                any = true;
                ++i;
                QString field;
                bool closed = false;
                // `from` marks the start of the run not yet copied into the field, so that text is
                // appended in pieces rather than by character.
                qsizetype from = i;
                while (i < n) {
                    const QChar c = p[i];
                    if (c == QLatin1Char('"')) {
                        field.append(p + from, i - from);
                        // A doubled quote stands for one: the run before it is already copied, one
                        // quote is added, and copying resumes behind the pair. "a""b" is read as
                        // a"b.
                        if (i + 1 < n && p[i + 1] == QLatin1Char('"')) {
                            field += c;
                            i += 2;
                            from = i;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // A CR followed by LF is passed over here and counted at the LF, so the pair
                    // makes one line.
                    if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && !(i + 1 < n && p[i + 1] == QLatin1Char('\n'))))
                        ++line;
                    ++i;
                }
                // Without a closing quote the field has run to the end of the text, so the rest of
                // the file belongs to this one faulty record.
                if (!closed) {
                    field.append(p + from, i - from);
                    r.error = QStringLiteral("a quoted field is not closed before the end of the file");
                }
                // Text between a closing quote and the next separator.
                const qsizetype rest = i;
                while (i < n && !endsField(i))
                    ++i;
                // The stray text stays in the field and reading goes on at the next separator, so
                // the fault spoils this record and not those after it.
                if (i > rest) {
                    if (r.error.isEmpty())
                        r.error = QStringLiteral("a quoted field is followed by other text before its separator");
                    field.append(p + rest, i - rest);
                }
                r.fields << field;
            } else {
                const qsizetype from = i;
                while (i < n && !endsField(i)) {
                    if (p[i] == QLatin1Char('"') && r.error.isEmpty())
                        r.error = QStringLiteral("a field holds a quote but does not begin with one");
                    ++i;
                }
                any = any || i > from;
                r.fields << QString(p + from, i - from);
            }
            if (i < n && p[i] == sep) {
                // A separator counts as content and always leads to another field: "a," gives two
                // fields, the second empty, even at the end of the text. A blank line has none and
                // is dropped, though its line is counted.
                any = true;
                ++i;
                continue;
            }
            break;
        }
        // The line break that ends the record.
        if (i < n && p[i] == QLatin1Char('\r'))
            ++i;
        // The two tests run in turn, so CR, LF and CR LF each end the record as one break.
        if (i < n && p[i] == QLatin1Char('\n'))
            ++i;
        ++line;
        if (any)
            out << r;
    }
    return out;
}

// Spaces at either end also call for quotes, so that a reader that trims bare fields still gets
// them. The field 5" pipe becomes "5"" pipe".
QString quoted(const QString &field, QChar separator)
{
    const bool needs = field.contains(separator) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\n'))
                       || field.contains(QLatin1Char('\r'))
                       || (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!needs)
        return field;
    QString q = field;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Reduces a header or field name to what is compared: Item_Code, item code and ITEMCODE all give
// ITEMCODE.
QString comparable(const QString &name)
{
    QString s;
    for (QChar c : name)
        if (!c.isSpace() && c != QLatin1Char('_'))
            s += c.toUpper();
    return s;
}

} // namespace csv

namespace {

// Keys from the database and from the file both pass through this before they are compared, so "
// ab1" and "AB1" count as one key.
QString foldKey(const QString &k) { return k.trimmed().toUpper(); }

// Characters as the engine counts them: a pair of surrogates is one.
int characters(const QString &s)
{
    // A character outside the basic plane takes two code units, so its high surrogate is counted
    // off: 2 - 1 = 1.
    int n = int(s.size());
    for (QChar c : s)
        if (c.isHighSurrogate())
            --n;
    return n;
}

// A number in the C locale's form (no group separators); a plain one is read
// without the locale machinery, anything else by Qt.
bool readNumber(const QString &t, double *out)
{
    char buf[64];
    const qsizetype n = t.size();
    // An empty text, or one of 64 characters and more, skips the buffer and is left to Qt, which
    // refuses the empty one.
    if (n > 0 && n < qsizetype(sizeof buf)) {
        bool plain = true;
        for (qsizetype i = 0; i < n && plain; ++i) {
            const char16_t c = t[i].unicode();
            // A leading plus, which from_chars does not take, is not plain and goes to Qt. Once
            // `plain` is false the buffer is no longer used, so the narrowed character does not
            // matter.
            plain = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'e' || c == u'E';
            buf[i] = char(c);
        }
        if (plain) {
            // The whole text must be used up, or 12-3 would pass as 12; a value out of range such
            // as 1e999 fails through r.ec.
            const auto r = std::from_chars(buf, buf + n, *out);
            return r.ec == std::errc() && r.ptr == buf + n && std::isfinite(*out);
        }
    }
    bool ok = false;
    *out = t.toDouble(&ok);
    return ok && std::isfinite(*out);
}

// Writes the fewest digits that read back as the same double, so 0.1 stays 0.1.
QString numberText(double d) { return QString::number(d, 'g', QLocale::FloatingPointShortest); }

} // namespace

const QList<TransferTable> &transferTables()
{
    static const QList<TransferTable> t = {
        {QStringLiteral("INVENT"), QStringLiteral("Items"), QStringLiteral("ITEMCODE"), QStringLiteral("item code")},
        {QStringLiteral("CUSTOMER"), QStringLiteral("Customers"), QStringLiteral("CUSTOMERCODE"), QStringLiteral("customer id")},
        {QStringLiteral("VENDOR"), QStringLiteral("Vendors"), QStringLiteral("VENDORCODE"), QStringLiteral("vendor id")},
        {QStringLiteral("Catagory"), QStringLiteral("Categories"), QStringLiteral("CatagoryDesc"),
         QStringLiteral("category description")},
    };
    return t;
}

// The pointer leads into the static list of transferTables(), so it stays valid after the call; it
// is null for a table that list does not hold.
const TransferTable *transferTable(const QString &table)
{
    for (const TransferTable &t : transferTables())
        if (t.table.compare(table, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QByteArray exportTable(Database &db, const TransferTable &t)
{
    const TableDef &def = schema::table(t.table);
    QStringList names;
    QStringList columns;
    for (const FieldDef &f : def.fields) {
        names << f.name;
        columns << schema::quoteIdent(f.name);
    }
    QByteArray out = "\xEF\xBB\xBF"; // spreadsheets read UTF-8 by it
    out += names.join(QLatin1Char(',')).toUtf8() + "\r\n";
    // rowid settles the order of rows whose keys compare equal, so repeated exports of the same
    // data list them alike.
    Statement q = db.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3, rowid")
                              .arg(columns.join(QStringLiteral(", ")), schema::quoteIdent(def.name), schema::quoteIdent(t.key)),
                          {}, "export");
    const int n = int(def.fields.size());
    QStringList row;
    while (q.next()) {
        row.clear();
        // Null and empty text both become an empty field, which an import reads as null. A value
        // in a number field that is not stored as a number is written as text, as it stands.
        for (int i = 0; i < n; ++i) {
            if (q.isNull(i))
                row << QString();
            else if (def.fields[size_t(i)].type == FieldType::Number
                     && (q.kind(i) == backend::ColumnKind::Real || q.kind(i) == backend::ColumnKind::Integer))
                row << numberText(q.number(i));
            else
                row << csv::quoted(q.text(i));
        }
        out += row.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    return out;
}

CsvImport::CsvImport(std::shared_ptr<Database> db, const TransferTable &table, const QByteArray &bytes)
    : m_db(std::move(db)), m_target(table), m_table(&schema::table(table.table))
{
    m_keyField = m_table->fieldIndex(table.key);
    m_records = csv::parse(bytes, &m_separator);
    if (m_records.isEmpty())
        throw DbError(ErrConversion, QStringLiteral("The file is empty: it has no header line naming the fields."),
                      QStringLiteral("import"));
    // The header leaves the list here, so m_records holds only data lines from now on.
    m_header = m_records.takeFirst().fields;
    // -1 marks a column that is not imported.
    m_mapping.fill(-1, m_header.size());
    for (int c = 0; c < m_header.size(); ++c) {
        const QString name = csv::comparable(m_header[c]);
        // The first column that names a field gets it; a later column with the same name stays at
        // -1.
        for (int f = 0; f < int(m_table->fields.size()); ++f)
            if (csv::comparable(m_table->fields[size_t(f)].name) == name && !m_mapping.contains(f))
                m_mapping[c] = f;
    }
    // Only keys that are not null are collected, in folded form, so that check() can tell new rows
    // from existing ones without a query for each line.
    Statement q = m_db->exec(
        QStringLiteral("SELECT %1 FROM %2").arg(schema::quoteIdent(table.key), schema::quoteIdent(m_table->name)), {}, "import");
    while (q.next())
        if (!q.isNull(0))
            m_inDatabase.insert(foldKey(q.text(0)));
    check();
}

void CsvImport::setMapping(int column, int field)
{
    if (column < 0 || column >= m_mapping.size())
        return;
    // A field takes its value from one column at most, so the column that held it is released
    // first. If the key's own column is given another field, problem() reports it and nothing is
    // accepted until a key column is chosen.
    if (field >= 0)
        for (int &m : m_mapping)
            if (m == field)
                m = -1;
    m_mapping[column] = field >= 0 && field < int(m_table->fields.size()) ? field : -1;
    check();
}

void CsvImport::setExisting(Existing e)
{
    m_existing = e;
    check();
}

QString CsvImport::problem() const
{
    if (!m_mapping.contains(m_keyField))
        return QStringLiteral("No column of the file holds the %1 (%2); choose the column that does.")
            .arg(m_target.keyWords, m_target.key);
    return {};
}

// Builds the accepted and refused lists anew from m_records; while no column holds the key, both
// stay empty.
void CsvImport::check()
{
    m_good.clear();
    m_updates.clear();
    m_refused.clear();
    m_skipped = 0;
    if (!problem().isEmpty())
        return;
    const int nFields = int(m_table->fields.size());
    // problem() was empty, so the key field is mapped and this index is valid.
    const int keyColumn = int(m_mapping.indexOf(m_keyField));
    QHash<QString, int> seen; // key -> line it was first given on
    seen.reserve(m_records.size());
    m_good.reserve(m_records.size());
    m_updates.reserve(m_records.size());
    for (const csv::Record &r : std::as_const(m_records)) {
        const auto refuse = [&](const QString &reason) { m_refused.append({r.line, reason}); };
        if (!r.error.isEmpty()) {
            refuse(QStringLiteral("The line cannot be read: %1.").arg(r.error));
            continue;
        }
        // Only surplus fields are refused, since no header names them; a line with too few is
        // accepted.
        if (r.fields.size() > m_header.size()) {
            refuse(
                QStringLiteral("The line has %1 fields; the header line names only %2.").arg(r.fields.size()).arg(m_header.size()));
            continue;
        }
        QVector<QVariant> row(nFields);
        QString reason;
        // The loop ends at the first fault, so a refused line carries one reason.
        for (int col = 0; col < m_mapping.size() && reason.isEmpty(); ++col) {
            const int f = m_mapping[col];
            if (f < 0)
                continue;
            const FieldDef &def = m_table->fields[size_t(f)];
            // value() gives an empty string for a column the line does not reach, which is stored
            // as null below.
            const QString raw = r.fields.value(col);
            switch (def.type) {
            case FieldType::Number: {
                const QString t = raw.trimmed();
                if (t.isEmpty()) {
                    row[f] = QVariant();
                    break;
                }
                double d = 0;
                if (!readNumber(t, &d))
                    reason = QStringLiteral("The value given for %1 is not a number; the field takes numbers only.").arg(def.name);
                else
                    row[f] = d;
                break;
            }
            case FieldType::Text:
            case FieldType::Date: {
                // Only the key loses its outer spaces; other text keeps them, and they count
                // towards the width.
                const QString t = f == m_keyField ? raw.trimmed() : raw;
                if (def.width > 0 && characters(t) > def.width)
                    reason = QStringLiteral("The text given for %1 is too long; the field holds at most %2 characters.")
                                 .arg(def.name)
                                 .arg(def.width);
                else
                    row[f] = t.isEmpty() ? QVariant() : QVariant(t);
                break;
            }
            }
        }
        if (!reason.isEmpty()) {
            refuse(reason);
            continue;
        }
        const QString key = r.fields.value(keyColumn).trimmed();
        if (key.isEmpty()) {
            refuse(QStringLiteral("The %1 is missing.").arg(m_target.keyWords));
            continue;
        }
        const QString folded = foldKey(key);
        const auto first = seen.constFind(folded);
        if (first != seen.constEnd()) {
            refuse(QStringLiteral("The %1 %2 is given twice in the file; it was given first on line %3.")
                       .arg(m_target.keyWords, key)
                       .arg(*first));
            continue;
        }
        // The key is noted before the test for existing rows, so the second line with a skipped
        // key is reported as a duplicate. A line refused above for a bad value has not noted its
        // key, so a later line may still bring it.
        seen.insert(folded, r.line);
        const bool exists = m_inDatabase.contains(folded);
        if (exists && m_existing == Existing::Skip) {
            refuse(QStringLiteral("The %1 %2 is in the database already; the row is skipped.").arg(m_target.keyWords, key));
            // A skipped row is also in m_refused; run() subtracts this count to report the two
            // apart.
            ++m_skipped;
            continue;
        }
        // m_good and m_updates grow together: the same index is the same row in both.
        m_good.append(row);
        m_updates.append(exists);
    }
}

CsvImport::Result CsvImport::run()
{
    if (!problem().isEmpty())
        throw DbError(ErrConversion, problem(), QStringLiteral("import"));
    if (m_spent)
        throw DbError(ErrConversion, QStringLiteral("These rows were imported already."), QStringLiteral("import"));
    // This one order serves the column names, the markers and the binding below; they must agree,
    // or values land in the wrong fields.
    QVector<int> fields; // the mapped fields in table order
    for (int f = 0; f < int(m_table->fields.size()); ++f)
        if (m_mapping.contains(f))
            fields << f;
    QStringList names, marks, sets;
    for (int f : std::as_const(fields)) {
        const QString q = schema::quoteIdent(m_table->fields[size_t(f)].name);
        names << q;
        marks << QStringLiteral("?");
        if (f != m_keyField)
            sets << q + QStringLiteral(" = ?");
    }
    const QString table = schema::quoteIdent(m_table->name);
    const QByteArray insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                                     .toUtf8();
    // With only the key mapped there is nothing to set, so no UPDATE is built, and existing rows
    // are counted as skipped in the loop.
    const QByteArray updateSql = sets.isEmpty() ? QByteArray()
                                                : QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                                      .arg(table, sets.join(QStringLiteral(", ")),
                                                           schema::quoteIdent(m_table->fields[size_t(m_keyField)].name))
                                                      .toUtf8();

    const auto bind = [](Statement &st, int at, const QVariant &v) {
        if (v.isNull())
            st.bindNull(at);
        else if (v.typeId() == QMetaType::Double)
            st.bind(at, v.toDouble());
        else if (v.typeId() == QMetaType::QString)
            st.bind(at, *static_cast<const QString *>(v.constData()));
        else
            st.bind(at, v.toString());
    };

    Result res;
    res.skipped = m_skipped;
    // With five entries in m_refused, two of them skipped for an existing key, this gives 3
    // refused and 2 skipped.
    res.refused = int(m_refused.size()) - m_skipped;
    Database::Transaction tx(*m_db);
    Statement &insert = m_db->cached(insertSql, "import");
    Statement *update = updateSql.isEmpty() ? nullptr : &m_db->cached(updateSql, "import");
    for (int i = 0; i < m_good.size(); ++i) {
        const QVector<QVariant> &row = m_good[i];
        if (m_updates[i]) {
            if (!update) {
                ++res.skipped; // nothing but the key to store
                continue;
            }
            const Database::Reuse reuse(*update);
            int at = 1;
            // Every mapped field is set, so an empty cell overwrites the stored value with null.
            // The key is bound last, for the WHERE: with the key and two other fields mapped,
            // those two take positions 1 and 2 and the key takes 3.
            for (int f : std::as_const(fields))
                if (f != m_keyField)
                    bind(*update, at++, row[f]);
            bind(*update, at, row[m_keyField]);
            update->run();
            ++res.updated;
        } else {
            const Database::Reuse reuse(insert);
            int at = 1;
            for (int f : std::as_const(fields))
                bind(insert, at++, row[f]);
            insert.run();
            ++res.added;
        }
    }
    tx.commit();
    // Set only after the commit, so an exception on the way does not mark the rows as imported.
    m_spent = true;
    return res;
}

} // namespace qm
