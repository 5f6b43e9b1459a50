/*
 * Describes a choice of rows by table, one condition and a sort field, and renders it in two ways.
 * The text() methods build a readable statement with the values written in, while Condition::sql()
 * checks the field against the schema and passes values separately, appending them in the order of
 * its placeholders.
 */
#include "recordsource.h"
#include "dberror.h"
#include "schema.h"

namespace qm {

QString quoteLiteral(const QString &text)
{
    QString s = text;
    // Doubling keeps a quote from ending the literal: it's becomes 'it''s'.
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString Condition::text() const
{
    switch (op) {
    case None:
        return {};
    case Equal:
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
    if (!f)
        throw DbError(ErrUnknownField, QStringLiteral("Table %1 has no field named '%2'.").arg(t.name, field));
    const QString col = schema::quoteIdent(f->name);
    if (op == Equal) {
        // In SQL a comparison with NULL by '=' is not true for any row, so null needs IS NULL and
        // adds no value.
        if (value.isNull()) 
            return col + QStringLiteral(" IS NULL");
        values << value;
        return col + QStringLiteral(" = ?");
    }
    values << value.toString();
    return QStringLiteral("qm_like(?, %1)").arg(col);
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
