#pragma once
// Shared pieces of the widget-layer tests: a small database in a temporary
// working folder, vendors to fill it with, and recorded message boxes.
#include "fixture.h"
#include "messagebox.h"

#include <QList>
#include <QStringList>
#include <QTest>

namespace qmtest {

// Every message box asked for, answered with `answer` instead of being shown.
struct Messages {
    QList<qm::MessageRequest> requests;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    Messages()
    {
        qm::setMessageAnswerer([this](const qm::MessageRequest &r) {
            requests << r;
            return answer;
        });
    }
    ~Messages() { qm::setMessageAnswerer({}); }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &r : requests)
            out << r.text;
        return out;
    }
    void clear() { requests.clear(); }
};

// A fresh database that is also the current working folder, so that
// Database::defaultPath() names it.
struct WidgetFixture : Fixture {
    InDir cwd{dir.path()};

    // Vendors V1..Vn named "Vendor 1".."Vendor n" (or the names given).
    void addVendors(int n)
    {
        for (int i = 1; i <= n; ++i)
            addVendor(QStringLiteral("V%1").arg(i), QStringLiteral("Vendor %1").arg(i));
    }
    void addVendor(const QString &code, const QVariant &name, const QVariant &city = {})
    {
        exec(QStringLiteral("INSERT INTO VENDOR (VENDORCODE, VENDORNAME, CITY) VALUES (?,?,?)"), {code, name, city});
    }
    QVariant vendorField(const QString &code, const QString &field)
    {
        return scalar(QStringLiteral("SELECT %1 FROM VENDOR WHERE VENDORCODE = ?").arg(field), {code});
    }
    int count(const QString &table) { return scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(); }
    QStringList vendorCodes()
    {
        QStringList out;
        qm::Statement q = db->exec(QStringLiteral("SELECT VENDORCODE FROM VENDOR ORDER BY rowid"), {}, "test");
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

} // namespace qmtest
