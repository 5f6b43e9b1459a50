#pragma once
// Record sources as structured queries: one table, an optional condition (a
// field equal to a value, or matching a name pattern), an optional ascending
// order on one field. They become SQL with bound values only; text() gives the
// form the programs show, with single quotes doubled.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

namespace qm {

struct Condition {
    enum Op { None, Equal, Like };
    Op op = None;
    QString field;
    QVariant value;

    static Condition equal(const QString &field, const QVariant &value) { return {Equal, field, value}; }
    static Condition like(const QString &field, const QString &pattern) { return {Like, field, pattern}; }
    bool isNull() const { return op == None; }
    // e.g. vendorname like 'o''neil*'  or  orderno = '100'
    QString text() const;
    // The other way round, for a condition kept as text: a field name, "=" or
    // "like" (any case), and a single-quoted literal with doubled quotes, a
    // number, or Null. Nothing else is accepted.
    static std::optional<Condition> parse(const QString &text);
    // SQL for one table: appends its bound values. Field names are checked
    // against the table's description.
    QString sql(const QString &table, QVariantList &values) const;
    bool operator==(const Condition &o) const
    {
        return op == o.op && field.compare(o.field, Qt::CaseInsensitive) == 0 && value == o.value;
    }
};

QString quoteLiteral(const QString &text); // 'o''neil'

struct RecordSource {
    QString table; // empty: no record source (an empty set)
    Condition where;
    QString orderBy; // empty: table order

    static RecordSource ofTable(const QString &t) { return {t, {}, {}}; }
    static RecordSource filtered(const QString &t, const Condition &c, const QString &order = {}) { return {t, c, order}; }
    bool isEmpty() const { return table.isEmpty(); }
    QString text() const; // Select * from POHDR where vendorname like '*' order by VENDORNAME
};

} // namespace qm
