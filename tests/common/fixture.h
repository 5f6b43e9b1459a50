#pragma once
// A fresh small database per test, made by the same code that makes orders.mdb:
// the file, or a database of the test server named by the folder's
// orders.conn (then path, the folder's orders.mdb, stands for the server
// database, as it does for the programs).
#include "connectionfile.h"
#include "database.h"
#include "dbcopy.h"
#include "pgserver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

namespace qmtest {

enum class Engine { File, Server };

// The engine the fixtures of the running test use.
inline Engine &currentEngine()
{
    static Engine e = Engine::File;
    return e;
}

} // namespace qmtest

Q_DECLARE_METATYPE(qmtest::Engine)

namespace qmtest {

// In a test class's initTestCase_data(): every test function runs once on
// the file and once on the server. Its init() calls takeEngineOfRow().
inline void bothEngines()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("file") << Engine::File;
    QTest::newRow("server") << Engine::Server;
}
inline void takeEngineOfRow()
{
    QFETCH_GLOBAL(Engine, engine);
    currentEngine() = engine;
}

// Writes dir/orders.conn naming a new, empty database of the test server
// with the suite's tables. Throws when the server is not up, so the test
// fails (it is never skipped).
inline QString serverDatabaseIn(const QString &dir)
{
    PgServer &server = PgServer::instance();
    if (!server.isUp())
        throw std::runtime_error("the test server is not up: " + server.error().toStdString());
    const QString info = server.createSuiteDatabase();
    if (info.isEmpty())
        throw std::runtime_error("the test server made no database: " + server.error().toStdString());
    QFile conn(dir + QStringLiteral("/orders.conn"));
    if (!conn.open(QIODevice::WriteOnly))
        throw std::runtime_error("could not write orders.conn");
    conn.write(info.toUtf8() + "\n");
    return conn.fileName();
}

// toDir's orders.mdb as a copy of the database file at source, on the
// current engine: the file copied as it is, or a server database holding
// its rows (made once and kept in serverCache, then copied on the server).
inline QString copyOnEngine(const QString &source, const QString &toDir, QString &serverCache)
{
    const QString path = qm::Database::pathIn(toDir);
    if (currentEngine() == Engine::File) {
        auto db = qm::Database::open(source);
        db->exec(QStringLiteral("VACUUM INTO ?"), {path}, "test copy");
        return path;
    }
    if (serverCache.isEmpty()) {
        QTemporaryDir made;
        const QString conn = serverDatabaseIn(made.path());
        {
            auto from = qm::Database::open(source);
            auto to = qm::Database::open(conn);
            qm::copyDatabase(*from, *to);
        }
        serverCache = PgServer::databaseOf(qm::connectionfile::read(conn));
    }
    const QString info = PgServer::instance().copyOfDatabase(serverCache);
    if (info.isEmpty())
        throw std::runtime_error("the test server made no copy: " + PgServer::instance().error().toStdString());
    QFile conn(toDir + QStringLiteral("/orders.conn"));
    if (!conn.open(QIODevice::WriteOnly))
        throw std::runtime_error("could not write orders.conn");
    conn.write(info.toUtf8() + "\n");
    return path;
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<qm::Database> db;
    Engine engine;

    explicit Fixture(Engine e = currentEngine()) : engine(e)
    {
        path = qm::Database::pathIn(dir.path());
        if (engine == Engine::Server)
            serverDatabaseIn(dir.path());
        else
            qm::Database::create(path);
        db = qm::Database::open(path);
        if (db->isServer() != (engine == Engine::Server))
            throw std::runtime_error("the fixture opened the other engine");
    }
    bool onServer() const { return engine == Engine::Server; }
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
