/*
 * Converts filter conditions between three forms: the readable text, the parsed Condition, and an
 * SQL fragment with bound values. Condition::parse accepts what Condition::text writes for nulls,
 * plain numbers and quoted strings, so quoteLiteral and the unescaping in parse must stay exact
 * inverses. Condition::sql looks the field up in the schema and never puts the value into the SQL
 * itself. RecordSource::text builds on Condition::text to describe a whole source.
 */
#include "recordsource.h"
#include "dberror.h"
#include "formats.h"
#include "schema.h"

#include <QLocale>
#include <QRegularExpression>

namespace qm {

QString quoteLiteral(const QString &text)
{
    // Doubling each quote keeps it inside the literal: O'Brien becomes 'O''Brien'.
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString Condition::text() const
{
    switch (op) {
    case None:
        return {};
    case Equal:
        if (!value.isValid() || value.isNull())
            return field + QStringLiteral(" is null");
        // Numbers stay unquoted so that parse returns them as a double; a quoted 5 would come back
        // as a string.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            return field + QStringLiteral(" = ") + value.toString();
        return field + QStringLiteral(" = ") + quoteLiteral(value.toString());
    case Like:
        return field + QStringLiteral(" like ") + quoteLiteral(value.toString());
    }
    return {};
}

QString Condition::sql(const QString &tableName, QVariantList &values) const
{
    if (op == None)
        return {};
    const TableDef &t = schema::table(tableName);
    const FieldDef *f = t.field(field);
    // An unknown field throws before anything is appended to values.
    if (!f)
        throw DbError(ErrUnknownField, QStringLiteral("Table %1 has no field named '%2'.").arg(t.name, field));
    const QString col = schema::quoteIdent(f->name);
    if (op == Equal) {
        if (!value.isValid() || value.isNull())
            return col + QStringLiteral(" IS NULL");
        // The value as the field holds it: a date as ISO text, a number as a
        // number; text as given (the field compares it without case).
        QVariant v = value;
        if (f->type == FieldType::Date) {
            // Text that does not convert to a date is bound as given.
            if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
                v = v.toDate().toString(Qt::ISODate);
            else if (auto iso = fmt::toIsoDate(v.toString()))
                v = *iso;
        } else if (f->type == FieldType::Number) {
            if (auto n = fmt::toNumber(v))
                v = *n;
        } else if (v.typeId() != QMetaType::QString) {
            v = v.toString();
        }
        // Appended in step with the one placeholder returned, so fragments must be joined in the
        // order they were built.
        values << v;
        return col + QStringLiteral(" = ?");
    }
    // The pattern is bound as the first argument of qm_like, the column is the second.
    values << value.toString();
    return QStringLiteral("qm_like(?, %1)").arg(col);
}

std::optional<Condition> Condition::parse(const QString &input)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*(=|[Ll][Ii][Kk][Ee](?=[\\s']))\\s*"
                       "(?:'((?:[^']|'')*)'|([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)|([Nn][Uu][Ll][Ll]))\\s*$"));
    static const QRegularExpression isNull(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s+[Ii][Ss]\\s+[Nn][Uu][Ll][Ll]\\s*$"));
    if (const auto n = isNull.match(input); n.hasMatch())
        return Condition::equal(n.captured(1), QVariant());
    const auto m = re.match(input);
    if (!m.hasMatch())
        return std::nullopt;
    const QString field = m.captured(1);
    const bool like = m.captured(2) != QStringLiteral("=");
    // Tests the position, not the text, because '' is a valid empty literal whose capture is also
    // empty.
    if (m.capturedStart(3) >= 0) {
        QString literal = m.captured(3);
        literal.replace(QStringLiteral("''"), QStringLiteral("'"));
        return like ? Condition::like(field, literal) : Condition::equal(field, literal);
    }
    if (like)
        return std::nullopt; // a pattern is always a quoted literal
    // The C locale matches the pattern, which allows only a point as decimal separator.
    if (m.capturedStart(4) >= 0)
        return Condition::equal(field, QLocale::c().toDouble(m.captured(4)));
    // Only the null keyword is left, so "Field = null" gives the same condition as "Field is
    // null".
    return Condition::equal(field, QVariant());
}

QString RecordSource::text() const
{
    if (table.isEmpty())
        return {};
    if (where.isNull() && orderBy.isEmpty())
        return table;
    QString s = QStringLiteral("Select * from ") + table;
    if (!where.isNull())
        s += QStringLiteral(" where ") + where.text();
    if (!orderBy.isEmpty())
        s += QStringLiteral(" order by ") + orderBy;
    return s;
}

} // namespace qm
