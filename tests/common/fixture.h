#pragma once
// A fresh small database per test, made by the same code that makes orders.mdb.
#include "database.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace qmtest {

struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<qm::Database> db;

    Fixture()
    {
        path = qm::Database::pathIn(dir.path());
        qm::Database::create(path);
        db = qm::Database::open(path);
    }
    // Runs one statement with bound values; fails the test on an engine error.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        try {
            db->exec(sql, values, "fixture");
        } catch (const qm::DbError &e) {
            QFAIL(qPrintable(e.description()));
        }
    }
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        qm::Statement q = db->exec(sql, values, "fixture");
        return q.next() ? q.value(0) : QVariant();
    }
};

// Makes the fixture's folder the current working directory for a scope.
struct InDir {
    QString old;
    explicit InDir(const QString &dir) : old(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~InDir() { QDir::setCurrent(old); }
};

} // namespace qmtest
