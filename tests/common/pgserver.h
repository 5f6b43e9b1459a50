#pragma once
// A PostgreSQL server of the test run's own: initdb into a temporary folder,
// started with pg_ctl listening only on a Unix socket in that folder (no TCP
// port), stopped when the test program ends. The server refuses to run as
// root, so under root it runs as the unprivileged user "nobody", which then
// owns the folder. When it cannot be started, error() says why and the
// server cases fail on it: they are never skipped.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include "dberror.h"
#include "pgconnection.h"
#include "serveropen.h"

#include <cerrno>
#include <csignal>
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

namespace qmtest {

class PgServer {
public:
    // The one server of this test program, started on first use.
    static PgServer &instance()
    {
        static PgServer server;
        return server;
    }

    bool isUp() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString socketDir() const { return m_dir.path(); }
    // The role the tests connect as (trusted on the socket), and one that
    // must give a password (PasswordUser / Password).
    static QString user() { return QStringLiteral("qmtest"); }
    static QString passwordUser() { return QStringLiteral("qmclerk"); }
    static QString password() { return QStringLiteral("s3cret-word"); }

    // A connection line for one database of this server.
    QString conninfo(const QString &dbname, const QString &role = user()) const
    {
        return QStringLiteral("host=%1 dbname=%2 user=%3").arg(socketDir(), dbname, role);
    }

    // A new, empty database; its connection line. Fails the test (through
    // the caller's QVERIFY2) with an empty string when the server is down.
    QString createDatabase(QString *nameOut = nullptr)
    {
        if (!isUp())
            return {};
        const QString name = QStringLiteral("t%1_%2").arg(::getpid()).arg(++m_counter);
        QString err;
        if (!exec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1 STRATEGY FILE_COPY").arg(name), &err)) {
            m_error = err;
            return {};
        }
        exec(name, QStringLiteral("GRANT ALL ON SCHEMA public TO %1").arg(passwordUser()), &err);
        if (nameOut)
            *nameOut = name;
        return conninfo(name);
    }

    // A new database with the suite's nine tables, copied from a template
    // made once per test program by the suite's own code; its connection line.
    QString createSuiteDatabase()
    {
        if (!isUp())
            return {};
        if (m_template.isEmpty()) {
            QString name;
            const QString info = createDatabase(&name);
            if (info.isEmpty())
                return {};
            try {
                qm::PgConnection c(info);
                qm::serveropen::makeTables(c);
            } catch (const qm::DbError &e) {
                m_error = e.description();
                return {};
            }
            m_template = name;
        }
        return copyOfDatabase(m_template);
    }

    // A new database as a copy of an existing one (which must have no
    // session open); its connection line.
    QString copyOfDatabase(const QString &source, QString *nameOut = nullptr)
    {
        const QString name = QStringLiteral("t%1_%2").arg(::getpid()).arg(++m_counter);
        QString err;
        // The source's last session may still be ending on the server.
        for (int attempt = 0;; ++attempt) {
            if (exec(QStringLiteral("postgres"),
                     QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(name, source), &err))
                break;
            if (attempt >= 50 || !err.contains(QStringLiteral("being accessed"))) {
                m_error = err;
                return {};
            }
            QThread::msleep(50);
        }
        if (nameOut)
            *nameOut = name;
        return conninfo(name);
    }
    static QString databaseOf(const QString &conninfo)
    {
        return conninfo.section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0);
    }

    // Runs SQL on one database of the server as the test role.
    bool exec(const QString &dbname, const QString &sql, QString *err = nullptr) const
    {
        PGconn *c = PQconnectdb(conninfo(dbname).toUtf8().constData());
        bool ok = PQstatus(c) == CONNECTION_OK;
        if (ok) {
            PGresult *r = PQexec(c, sql.toUtf8().constData());
            ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
            PQclear(r);
        }
        if (!ok && err)
            *err = QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        return ok;
    }
    // The first value of a query's first row, as text (null: empty).
    QString scalar(const QString &dbname, const QString &sql) const
    {
        PGconn *c = PQconnectdb(conninfo(dbname).toUtf8().constData());
        QString out;
        if (PQstatus(c) == CONNECTION_OK) {
            PGresult *r = PQexec(c, sql.toUtf8().constData());
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
                out = QString::fromUtf8(PQgetvalue(r, 0, 0));
            PQclear(r);
        }
        PQfinish(c);
        return out;
    }

    ~PgServer() { stop(); }
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

private:
    PgServer() { start(); }

    static QString findBinDir()
    {
        QDir root(QStringLiteral("/usr/lib/postgresql"));
        QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
        for (const QString &v : versions) {
            const QString bin = root.filePath(v + QStringLiteral("/bin"));
            if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
                return bin;
        }
        return {};
    }

    // Runs a server tool, as "nobody" when we are root.
    bool run(const QString &tool, const QStringList &args, QString *out)
    {
        QProcess p;
        QString program = m_bin + QLatin1Char('/') + tool;
        QStringList a = args;
        if (::geteuid() == 0) {
            a.prepend(program);
            a.prepend(QStringLiteral("--"));
            a.prepend(m_runAs);
            a.prepend(QStringLiteral("-u"));
            program = QStringLiteral("runuser");
        }
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, a);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            *out = QStringLiteral("%1 did not finish: %2").arg(tool, p.errorString());
            return false;
        }
        *out = QString::fromLocal8Bit(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // A test program that crashed could not stop its server: any server of
    // a folder whose owning test program is gone is stopped and removed.
    void stopAbandoned()
    {
        QDir tmp(QDir::tempPath());
        const QStringList dirs = tmp.entryList({QStringLiteral("qmpg-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &name : dirs) {
            const QString dir = tmp.filePath(name);
            QFile owner(dir + QStringLiteral("/owner.pid"));
            if (!owner.open(QIODevice::ReadOnly))
                continue;
            const qint64 pid = owner.readAll().trimmed().toLongLong();
            if (pid <= 0 || pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
                continue;
            QString out;
            if (QFile::exists(dir + QStringLiteral("/data/postmaster.pid")))
                run(QStringLiteral("pg_ctl"),
                    {QStringLiteral("-D"), dir + QStringLiteral("/data"), QStringLiteral("-m"), QStringLiteral("immediate"),
                     QStringLiteral("-w"), QStringLiteral("stop")},
                    &out);
            QDir(dir).removeRecursively();
        }
    }

    void start()
    {
        m_bin = findBinDir();
        if (m_bin.isEmpty()) {
            m_error = QStringLiteral("No PostgreSQL server programs under /usr/lib/postgresql (package postgresql).");
            return;
        }
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("No temporary folder for the test server.");
            return;
        }
        m_runAs = QStringLiteral("nobody");
        stopAbandoned();
        {
            QFile owner(m_dir.filePath(QStringLiteral("owner.pid")));
            if (owner.open(QIODevice::WriteOnly))
                owner.write(QByteArray::number(qint64(::getpid())));
        }
        if (::geteuid() == 0) {
            const passwd *pw = ::getpwnam("nobody");
            if (!pw || ::chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
                m_error = QStringLiteral("Could not hand the test server's folder to the user nobody.");
                return;
            }
        }
        const QString data = m_dir.filePath(QStringLiteral("data"));
        QString out;
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), user(), QStringLiteral("--auth=trust"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("-N")},
                 &out)) {
            m_error = QStringLiteral("initdb failed: ") + out;
            return;
        }
        // The password role must give its password; everyone else is trusted
        // on the socket, which only this folder's owner and root can reach.
        {
            QFile hba(data + QStringLiteral("/pg_hba.conf"));
            if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                m_error = QStringLiteral("Could not write the test server's pg_hba.conf.");
                return;
            }
            hba.write(QStringLiteral("local all %1 scram-sha-256\nlocal all all trust\n").arg(passwordUser()).toUtf8());
        }
        const QString options = QStringLiteral("-k %1 -c listen_addresses= -c fsync=off -c synchronous_commit=off "
                                               "-c full_page_writes=off -c max_connections=60")
                                    .arg(m_dir.path());
        if (!run(QStringLiteral("pg_ctl"),
                 {QStringLiteral("-D"), data, QStringLiteral("-o"), options, QStringLiteral("-l"),
                  m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                  QStringLiteral("start")},
                 &out)) {
            QFile log(m_dir.filePath(QStringLiteral("server.log")));
            log.open(QIODevice::ReadOnly);
            m_error = QStringLiteral("pg_ctl start failed: ") + out + QString::fromLocal8Bit(log.readAll());
            return;
        }
        m_data = data;
        QString err;
        if (!exec(QStringLiteral("postgres"),
                  QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(passwordUser(), password()), &err))
            m_error = QStringLiteral("Could not make the test roles: ") + err;
    }

    void stop()
    {
        if (m_data.isEmpty())
            return;
        QString out;
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
             QStringLiteral("stop")},
            &out);
        m_data.clear();
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/qmpg-XXXXXX")};
    QString m_bin, m_data, m_runAs, m_error, m_template;
    int m_counter = 0;
};

// Fails the current test when the server is not up (where QTest is included).
#define QM_REQUIRE_SERVER() QVERIFY2(qmtest::PgServer::instance().isUp(), qPrintable(qmtest::PgServer::instance().error()))

} // namespace qmtest
