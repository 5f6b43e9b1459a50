#pragma once
// Small order files written as a script, one row a line, for the tests of the
// inventory update and the jobs:
//   item CODE [QTY VALUE COST]        an item, with the figures it held before
//                                     (the script's defaults when not given)
//   po NO TYPE [DATE] / so NO TYPE [DATE]  a purchase / sales order header
//                                     (dated 1995-07-04 when not given)
//   pl NO CODE QTY AMOUNT [TAX]       a purchase order line
//   sl NO CODE QTY                    a sales order line (amount 1)
//   olderfile                         drops the unique index on the item code,
//                                     as in a file from before it
//   nounique                          drops the unique index on the purchase
//                                     order number, so two headers may share one
// "-" stands for an empty value.
#include "fixture.h"

#include <QStringList>
#include <QTest>
#include <initializer_list>

namespace qmtest {

inline QStringList L(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

inline QVariant scriptValue(const QString &token)
{
    if (token == QLatin1String("-"))
        return QVariant(); // an empty field
    bool isNumber = false;
    const double d = token.toDouble(&isNumber);
    return isNumber ? QVariant(d) : QVariant(token);
}

struct ItemFigures {
    double qty = 0, value = 0, cost = 0;
};

inline void buildOrders(Fixture &f, const QStringList &script, ItemFigures itemDefaults = {})
{
    int lineNo = 0;
    for (const QString &row : script) {
        const QStringList t = row.split(QLatin1Char(' '));
        const QString &kind = t[0];
        auto at = [&](int i, const QVariant &otherwise) { return t.size() > i ? scriptValue(t[i]) : otherwise; };
        if (kind == QLatin1String("item")) {
            f.exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, INVENTQTY, INVENTVALUE, INVENTCOST) VALUES (?, ?, ?, ?)"),
                   {scriptValue(t[1]), at(2, itemDefaults.qty), at(3, itemDefaults.value), at(4, itemDefaults.cost)});
        } else if (kind == QLatin1String("po") || kind == QLatin1String("so")) {
            f.exec(kind == QLatin1String("po")
                       ? QStringLiteral("INSERT INTO POHDR (ORDERNO, ORDERTYPE, ORDERDATE) VALUES (?, ?, ?)")
                       : QStringLiteral("INSERT INTO QTHDR (ORDERNO, ORDERTYPE, ORDERDATE) VALUES (?, ?, ?)"),
                   {t[1], t[2], at(3, QStringLiteral("1995-07-04"))});
        } else if (kind == QLatin1String("pl")) {
            f.exec(QStringLiteral("INSERT INTO PODET (ORDERNO, LINENO, ITEMCODE, ORDERQTY, EXTENDAMT, TAXABLE) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {t[1], lineNo += 10, scriptValue(t[2]), scriptValue(t[3]), scriptValue(t[4]), at(5, QVariant())});
        } else if (kind == QLatin1String("sl")) {
            f.exec(QStringLiteral("INSERT INTO QTDET (ORDERNO, LINENO, ITEMCODE, ORDERQTY, EXTENDAMT) VALUES (?, ?, ?, ?, 1)"),
                   {t[1], lineNo += 10, scriptValue(t[2]), scriptValue(t[3])});
        } else if (kind == QLatin1String("olderfile")) {
            // The unique index on the item code, as each engine names it.
            f.exec(f.onServer() ? QStringLiteral("DROP INDEX \"INVENT.ITEMCODE\"")
                                : QStringLiteral("DROP INDEX \"INVENT_ITEMCODE\""));
        } else if (kind == QLatin1String("nounique")) {
            f.exec(f.onServer() ? QStringLiteral("DROP INDEX \"POHDR.ORDERNO\"") : QStringLiteral("DROP INDEX \"POHDR_ORDERNO\""));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown fixture row: ") + row));
        }
    }
}

} // namespace qmtest
