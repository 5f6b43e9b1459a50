/*
 * Works out what an order comes to and removes an order's lines. One overload sums the stored
 * lines of an order and hands both sums to the other, which adds tax and charges without touching
 * the database. A caller that already has the sums can therefore use the arithmetic alone.
 */
#include "ordertotals.h"
#include "database.h"
#include "formats.h"
#include "schema.h"

namespace qm {

// The rate is a fraction, not a percentage: items 100, taxable 60, rate 0.08, misc 5 and no
// shipping give tax 4.80 and a grand total of 109.80.
OrderTotals orderTotals(double items, double taxable, const OrderCharges &charges)
{
    OrderTotals t;
    t.items = items;
    t.taxable = taxable;
    t.salesTax = charges.taxRate ? taxable * *charges.taxRate : 0.0;
    t.grandTotal = items + t.salesTax;
    if (charges.misc)
        t.grandTotal += *charges.misc;
    if (charges.shipping)
        t.grandTotal += *charges.shipping;
    return t;
}

OrderTotals orderTotals(const Database &db, const TableDef &lineTable, const QString &orderNo, const OrderCharges &charges)
{
    double items = 0, taxable = 0;
    namespace l = fields::line;
    // Names cannot be bound, so they are quoted into the text; the order number is bound as a
    // value.
    Statement q = db.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                              .arg(schema::quoteIdent(l::ExtendAmt), schema::quoteIdent(l::Taxable),
                                   schema::quoteIdent(lineTable.name), schema::quoteIdent(l::OrderNo)),
                          {orderNo}, "order totals");
    while (q.next()) {
        const QVariant amount = q.value(0);
        if (!fmt::isNumeric(amount))
            continue;
        items += fmt::numberOrZero(amount);
        const QString flag = q.text(1);
        if (flag == QStringLiteral("t") || flag == QStringLiteral("T"))
            taxable += fmt::numberOrZero(amount);
    }
    return orderTotals(items, taxable, charges);
}

void deleteOrderLines(Database &db, const TableDef &lineTable, const QString &orderNo)
{
    Statement st = db.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                  .arg(schema::quoteIdent(lineTable.name), schema::quoteIdent(fields::line::OrderNo)),
                              "delete order lines");
    st.bind(1, orderNo);
    st.run();
}

} // namespace qm
