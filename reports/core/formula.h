#pragma once
// Record-selection formulas of the print programs, parsed into a tree and
// turned into SQL with bound values. The language is deliberately small:
//   {table.field}                 a field of the report's own table
//   'text'                        text between single quotes ('' is one quote)
//   {f} in 'X' to 'Y'             range test, both ends included
//   {f} >= value, {f} <= value    comparisons
//   a and b                       both conditions
//   date(year, month, day)        a date
// Text fields are compared as text (with the column's own NOCASE collation),
// date fields with date(...). Everything else is rejected with its position.
#include "schema.h"

#include <QString>
#include <QVariantList>
#include <memory>

namespace qm::report {

class FormulaError {
public:
    FormulaError(int position, QString reason) : m_position(position), m_reason(std::move(reason)) {}
    int position() const { return m_position; } // 1-based character position in the formula
    QString reason() const { return m_reason; }

private:
    int m_position;
    QString m_reason;
};

struct FormulaNode {
    enum class Kind { And, InRange, AtLeast, AtMost };
    Kind kind = Kind::And;
    std::unique_ptr<FormulaNode> left, right; // And only
    const FieldDef *field = nullptr;          // comparisons
    QString low, high;                        // text, or ISO date for date fields
    int position = 0;
};

class SelectionFormula {
public:
    SelectionFormula() = default;
    // Throws FormulaError. Only fields of mainTable may be named.
    static SelectionFormula parse(const QString &text, const TableDef &mainTable);

    bool isEmpty() const { return !m_root; }
    const FormulaNode *root() const { return m_root.get(); }
    QString text() const { return m_text; }

    // The condition as SQL over the columns of `alias` (fixed text chosen by
    // the caller); the values go to `values` in the order of the placeholders.
    QString toSql(const QString &alias, QVariantList &values) const;
    // The selection in words for a report heading, e.g. "order date 03/15/1996 to 03/31/1996".
    QString describe() const;

private:
    QString m_text;
    std::shared_ptr<const FormulaNode> m_root;
};

// The text shown for a formula the engine rejects.
QString formulaErrorText(const QString &formula, const FormulaError &e);

} // namespace qm::report
