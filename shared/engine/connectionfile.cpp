/*
 * Finds, reads and checks the one-line libpq connection file of a working folder. read loads the
 * text and gives it to parse, which picks the single line that counts, lets libpq check its syntax
 * and refuses a password; neither connects to a server. describeDatabaseIn takes the same path for
 * display and turns a DbError into a short text.
 */
#include "connectionfile.h"
#include "dberror.h"
#include "pgconnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <libpq-fe.h>

namespace qm::connectionfile {

QString pathIn(const QString &dir)
{
    QString d = QDir::toNativeSeparators(dir.isEmpty() ? QDir::currentPath() : dir);
    // The separator is added only when it is missing, so /data and /data/ both give
    // /data/orders.conn.
    if (!d.endsWith(QDir::separator()))
        d += QDir::separator();
    return d + QString::fromLatin1(FileName);
}

bool existsIn(const QString &dir) { return QFileInfo::exists(pathIn(dir)); }

QString read(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        throw DbError(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(ErrIo, QStringLiteral("The connection file '%1' could not be read: %2.").arg(path, f.errorString()));
    // A connection line is short; anything far longer is not one.
    const QByteArray data = f.read(64 * 1024);
    return parse(QString::fromUtf8(data), path);
}

QString parse(const QString &text, const QString &path)
{
    QString line;
    int count = 0;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString l = raw.trimmed();
        if (l.isEmpty() || l.startsWith(QLatin1Char('#')))
            continue;
        // Later lines overwrite earlier ones, but only a count of 1 passes the tests below, and
        // then this is the only line.
        line = l;
        ++count;
    }
    if (count == 0)
        throw DbError(ErrNotADatabase, QStringLiteral("The connection file '%1' names no database: it needs one line such as "
                                                      "\"host=db.example dbname=orders user=clerk\".")
                                           .arg(path));
    if (count > 1)
        throw DbError(ErrNotADatabase, QStringLiteral("The connection file '%1' holds %2 connection lines; it must hold one "
                                                      "(comment lines start with #).")
                                           .arg(path)
                                           .arg(count));
    char *err = nullptr;
    PQconninfoOption *opts = PQconninfoParse(line.toUtf8().constData(), &err);
    if (!opts) {
        const QString why = err ? QString::fromUtf8(err).trimmed() : QStringLiteral("out of memory");
        // The message is copied into `why` before it is freed; PQfreemem accepts the null pointer
        // of the out-of-memory case.
        PQfreemem(err);
        throw DbError(ErrNotADatabase,
                      QStringLiteral("The connection file '%1' is not a valid connection line: %2").arg(path, why));
    }
    bool password = false;
    // The array lists the options libpq knows and ends at a null keyword, so a set val shows that
    // the line gave the option. Even an empty password= counts. PQconninfoParse fills in no
    // defaults, so PGPASSWORD in the environment does not trigger this.
    for (PQconninfoOption *o = opts; o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val)
            password = true;
    PQconninfoFree(opts);
    if (password)
        throw DbError(ErrNotADatabase,
                      QStringLiteral("The connection file '%1' holds a password, which it must never do; it was not used. "
                                     "Take the password out and give it through ~/.pgpass or PGPASSWORD.")
                          .arg(path));
    return line;
}

QString describeDatabaseIn(const QString &dir)
{
    if (!existsIn(dir))
        return {};
    try {
        return QStringLiteral("server database %1").arg(PgConnection::labelOf(read(pathIn(dir))));
    } catch (const DbError &) {
        return QStringLiteral("server database: orders.conn is refused");
    }
}

} // namespace qm::connectionfile
