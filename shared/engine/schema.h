#pragma once
// The nine tables of orders.mdb as the suite describes them. Table and field
// names used in SQL come only from here, quoted by quoteIdent().
#include "names.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qm {

enum class FieldType { Text, Number, Date };

struct FieldDef {
    QString name;
    FieldType type;
    int width = 0; // Text only; 0 = no width of its own
};

struct TableDef {
    QString name;
    std::vector<FieldDef> fields;
    QString uniqueField; // empty when none
    QStringList indexed; // fields with a plain index
    // Fields a list of the table can be sorted on: each has an index of its
    // own in the field's collation, so that a sorted list reads its rows in
    // index order, a screen at a time (the unique field has one already).
    QStringList sorted;

    const FieldDef *field(const QString &name) const; // case-insensitive
    int fieldIndex(const QString &name) const;        // -1 when unknown
};

namespace schema {
constexpr int ApplicationId = 0x51554C4D; // marks a database of this suite
constexpr int Version = 1;

const std::vector<TableDef> &tables();
const TableDef *findTable(const QString &name); // case-insensitive
const TableDef &table(const QString &name);     // throws DbError when unknown
QString quoteIdent(const QString &name);
// The field behind an engine message's "TABLE.FIELD" (a check or a unique
// key) or "TABLE.FIELD:width" (the width check of a text field); null when
// the name is not one of ours.
const FieldDef *fieldOfConstraint(const QString &constraint, const TableDef **table = nullptr, bool *isWidth = nullptr);
QStringList createStatements();
// The index a sorted list reads the field's rows by: its name and the
// statement that makes it when missing (an older file has none yet). Empty
// when the field has no such index of its own: the unique field, or a field
// no list sorts on.
QString sortIndexName(const TableDef &t, const QString &field);
QString sortIndexStatement(const TableDef &t, const QString &field);
} // namespace schema

} // namespace qm
