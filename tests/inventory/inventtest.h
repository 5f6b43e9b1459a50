/*
 * Prepares the surroundings a form needs before it is constructed, and reads back what it left in
 * the database. InventFixture fills the lookup tables and makes its folder the current one, while
 * Messages answers every message box with Ok and keeps the request, so no test waits for a click.
 * Rows go in as an Item through add() and come back through item() as a map keyed by column name.
 * Both objects must outlive the form.
 */
#pragma once
// Fixtures for the inventory forms: a small database in a temporary working
// folder (the forms find orders.mdb in the cwd), recorded message boxes, and
// helpers to add and read items.
#include "fixture.h"
#include "messagebox.h"

#include <QApplication>
#include <QStringList>
#include <QTest>

namespace qmtest {

// The answerer captures this, so a Messages object must stay where it was built. Keep one at a
// time, as the destructor removes the installed answerer.
struct Messages {
    QStringList texts;
    QList<qm::MessageRequest> requests;
    Messages()
    {
        qm::setMessageAnswerer([this](const qm::MessageRequest &r) {
            texts << r.text;
            requests << r;
            return QMessageBox::Ok;
        });
    }
    ~Messages() { qm::setMessageAnswerer({}); }
    void clear()
    {
        texts.clear();
        requests.clear();
    }
};

// One item's stored values; a null QVariant is an empty field.
struct Item {
    QString code;
    // The order matters: items are built by position in braces. Fields on the next line have
    // defaults and may be left out.
    QVariant desc1, unitCost, markup, sellPrice, inventQty, inventValue;
    QVariant unitType = {}, desc2 = {}, catagory = {}, vendorCode = {};
};

struct InventFixture : Fixture {
    // Built after the Fixture base, whose folder it enters, and destroyed before it.
    InDir cwd;
    InventFixture() : cwd(dir.path())
    {
        const char *vendors[][2] = {{"V1", "Acme Supply"}, {"V2", "O'Neil Hardware"}};
        for (auto &v : vendors)
            exec(QStringLiteral("INSERT INTO VENDOR (VENDORCODE, VENDORNAME) VALUES (?, ?)"),
                 {QString::fromLatin1(v[0]), QString::fromLatin1(v[1])});
        for (const char *c : {"TOOLS", "PAINT"})
            exec(QStringLiteral("INSERT INTO Catagory (CatagoryDesc) VALUES (?)"), {QString::fromLatin1(c)});
    }
    void add(const Item &i)
    {
        // The values follow the column list by position. A null code is stored as NULL, not as
        // empty text.
        exec(QStringLiteral("INSERT INTO INVENT (ITEMCODE, ITEMDESC1, UNITCOST, MARKUP, SELLPRICE, INVENTQTY, "
                            "INVENTVALUE, UNITTYPE, ITEMDESC2, CATAGORY, VENDORCODE) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
             {i.code.isNull() ? QVariant() : QVariant(i.code), i.desc1, i.unitCost, i.markup, i.sellPrice, i.inventQty,
              i.inventValue, i.unitType, i.desc2, i.catagory, i.vendorCode});
    }
    // The named fields of one item, by its code.
    QVariantMap item(const QString &code)
    {
        // An unknown code gives an empty map, whose values all read as null. Upper-case keys free
        // callers from the column names' own letter case.
        qm::Statement q = db->exec(QStringLiteral("SELECT * FROM INVENT WHERE ITEMCODE = ?"), {code}, "test");
        QVariantMap out;
        if (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                out.insert(q.columnName(i).toUpper(), q.value(i));
        return out;
    }
    int count(const QString &table = QStringLiteral("INVENT"))
    {
        // A table name cannot be bound as a value, so it is joined into the SQL.
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    QStringList codes() // table order
    {
        QStringList out;
        qm::Statement q = db->exec(QStringLiteral("SELECT ITEMCODE FROM INVENT ORDER BY rowid"), {}, "test");
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

// Gives null after a warning if no child has that name and type, so callers check the result.
template <typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qWarning("no child %s", qPrintable(name));
    return c;
}

inline QString focusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

} // namespace qmtest
