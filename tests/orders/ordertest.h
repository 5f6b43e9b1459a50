/*
 * Lets one test body run against either order program. A bool from the data table picks an
 * OrderSide, and the fixture takes its table and field names from that side when it writes or
 * reads rows, so tests need not name them. Messages stands in for the user at message boxes for as
 * long as it lives, recording what was asked and answering at once. It has to exist before a form
 * can raise a box, and the fixture before the form that reads its database.
 */
#pragma once
// Fixtures for the order forms: a small database in a temporary working
// folder, recorded message boxes, and both sides of the order programs.
#include "fixture.h"
#include "formats.h"
#include "messagebox.h"
#include "orderside.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

namespace qmtest {

// The answerer captures this object's address and is the one in force for the whole program. Keep
// one at a time and do not copy it: destroying any of them, a copy too, takes the answerer out.
struct Messages {
    QStringList texts;
    QList<qm::MessageRequest> requests;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    Messages()
    {
        qm::setMessageAnswerer([this](const qm::MessageRequest &r) {
            texts << r.text;
            requests << r;
            // Ok stands for agreeing: a box that offers Yes gets Yes, another gets Ok. Any other
            // value, such as No, is returned as it is, whatever buttons the box has.
            return answer == QMessageBox::Ok && (r.buttons & QMessageBox::Yes) ? QMessageBox::Yes : answer;
        });
    }
    ~Messages() { qm::setMessageAnswerer({}); }
    void clear()
    {
        texts.clear();
        requests.clear();
    }
};

// A data table of the two sides, for the cases that hold on both.
inline void sides()
{
    QTest::addColumn<bool>("sales");
    QTest::newRow("purchase") << false;
    QTest::newRow("sales") << true;
}

inline const qm::orders::OrderSide &sideOf(bool sales) { return sales ? qm::orders::salesSide() : qm::orders::purchaseSide(); }

// An order fixture for one side: parties, items, a company record.
struct OrderFixture : Fixture {
    const qm::orders::OrderSide &side;
    // Built from the base's folder, which exists by then, and destroyed before it, so the working
    // folder is let go before the folder is removed.
    InDir cwd;
    explicit OrderFixture(bool sales) : side(sideOf(sales)), cwd(dir.path())
    {
        exec(QStringLiteral("INSERT INTO Company (CompanyName, SalesTax) VALUES ('Test Co', 0.0825)"));
        // Both party tables get the same two rows, so P1 and P2 mean the same names on either
        // side. The second name has a quote in it, to catch values pasted into SQL text.
        for (const char *t : {"VENDOR", "CUSTOMER"}) {
            const QString table = QString::fromLatin1(t);
            exec(QStringLiteral("INSERT INTO %1 VALUES (?,?,NULL,NULL,NULL,NULL,NULL,NULL,NULL)").arg(table),
                 {QStringLiteral("P1"), QStringLiteral("Acme Supply")});
            exec(QStringLiteral("INSERT INTO %1 VALUES (?,?,NULL,NULL,NULL,NULL,NULL,NULL,NULL)").arg(table),
                 {QStringLiteral("P2"), QStringLiteral("O'Neil Hardware")});
        }
        // Cost and selling price are far apart, so a test can tell which of them a side put on the
        // line.
        exec(QStringLiteral(
                 "INSERT INTO INVENT (ITEMCODE, ITEMDESC1, ITEMDESC2, UNITTYPE, UNITCOST, SELLPRICE) VALUES (?,?,?,?,?,?)"),
             {QStringLiteral("HAM"), QStringLiteral("Claw Hammer"), QStringLiteral("16 oz"), QStringLiteral("EA"), 2.5, 20.0});
        exec(QStringLiteral(
                 "INSERT INTO INVENT (ITEMCODE, ITEMDESC1, ITEMDESC2, UNITTYPE, UNITCOST, SELLPRICE) VALUES (?,?,?,?,?,?)"),
             {QStringLiteral("Q'T"), QStringLiteral("Quote Item"), QVariant(), QStringLiteral("BOX"), 1.333, 4.0});
    }
    QString partyName() const { return side.partyNameField; }
    // The rate is 0.08 and not the company's 0.0825, so a test can see which one was used. Columns
    // not named here, the totals among them, stay null until a form stores them.
    void addHeader(const QString &no, const QString &type, const QVariant &partyName,
                   const QString &date = QStringLiteral("2026-01-15"))
    {
        exec(QStringLiteral("INSERT INTO %1 (ORDERNO, ORDERDATE, ORDERTYPE, %2, SHIPTONAME, TAXRATE) VALUES (?,?,?,?,?,0.08)")
                 .arg(side.headerTable, side.partyNameField),
             {no, date, type, partyName, QStringLiteral("Acme Supply")});
    }
    // What is left out is stored as null. No header is looked for, so lines can be added for an
    // order that has none.
    void addLine(const QString &no, double lineNo, const QVariant &amount, const QVariant &taxable = {}, const QVariant &qty = {},
                 const QVariant &price = {}, const QVariant &item = {})
    {
        exec(QStringLiteral(
                 "INSERT INTO %1 (ORDERNO, LINENO, ITEMCODE, ORDERQTY, ITEMPRICE, EXTENDAMT, TAXABLE) VALUES (?,?,?,?,?,?,?)")
                 .arg(side.lineTable),
             {no, lineNo, item, qty, price, amount, taxable});
    }
    QVariant header(const QString &no, const QString &field)
    {
        return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ORDERNO = ?").arg(field, side.headerTable), {no});
    }
};

template <typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qWarning("no child %s", qPrintable(name));
    return c;
}

} // namespace qmtest
