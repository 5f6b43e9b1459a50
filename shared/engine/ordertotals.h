#pragma once
// The totals of an order as its header stores and shows them, from the
// order's lines and the charges typed on the header; and the removal of an
// order's lines.
#include <QString>
#include <optional>

namespace qm {

class Database;
struct TableDef;

// What the header adds to its lines; a charge that is not a number is
// absent: no tax without a rate, nothing added for an absent amount.
struct OrderCharges {
    std::optional<double> taxRate;
    std::optional<double> misc;
    std::optional<double> shipping;
};

struct OrderTotals {
    double items = 0;      // the lines' extended amounts
    double taxable = 0;    // of those, the lines marked taxable ("T" or "t")
    double salesTax = 0;   // taxable x rate
    double grandTotal = 0; // items + tax + misc + shipping
};

// The header's arithmetic on sums already made; nothing is rounded.
OrderTotals orderTotals(double items, double taxable, const OrderCharges &charges);

// The totals of the order numbered orderNo from its own rows in the line
// table (what a grid happens to hold does not count); a line whose amount is
// not a number counts for nothing. Throws DbError.
OrderTotals orderTotals(const Database &db, const TableDef &lineTable, const QString &orderNo, const OrderCharges &charges);

// Deletes every line of the order numbered orderNo from the line table.
// Throws DbError.
void deleteOrderLines(Database &db, const TableDef &lineTable, const QString &orderNo);

} // namespace qm
