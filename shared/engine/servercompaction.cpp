// "Compact Files" on a server database: with no other desk connected, the
// backup ordbkp.mdb is written as an ordinary suite file holding all nine
// tables (so a backup opens on any machine), checked, and only then are the
// server's tables compacted. No data is ever deleted.
#include "compaction.h"
#include "connectionfile.h"
#include "database.h"
#include "dbcopy.h"
#include "dberror.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qm {

namespace {

void removeWithSiblings(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
}

// VACUUM FULL passes over a table it may not compact with a mere warning;
// a compaction that did nothing must not be told as done.
void requireOwnership(Database &db)
{
    QStringList names;
    QVariantList values;
    for (const auto &t : schema::tables()) {
        names << QStringLiteral("?");
        values << t.name.toLower();
    }
    Statement st = db.exec(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                          "WHERE n.nspname = current_schema() AND c.relkind = 'r' AND c.relname IN (%1) "
                                          "AND NOT pg_has_role(c.relowner, 'USAGE')")
                               .arg(names.join(QStringLiteral(", "))),
                           values, "compact");
    if (st.next() && st.int64(0) > 0)
        throw DbError(ErrReadOnly, QStringLiteral("Only the user that owns the tables of %1 may compact them.").arg(db.path()),
                      QStringLiteral("compact"));
}

} // namespace

void compactServerOrders(const QString &dir)
{
    const QString conn = connectionfile::pathIn(dir);
    const QString backup = backupPathIn(dir);
    // Refused while any other desk has the database open; keeps new desks
    // out until it is done.
    auto server = Database::openAlone(conn);
    requireOwnership(*server);

    const QStringList old =
        QDir(dir.isEmpty() ? QDir::currentPath() : dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : old)
        if (name.compare(QFileInfo(backup).fileName(), Qt::CaseInsensitive) == 0)
            removeWithSiblings(Database::pathIn(dir, name));
    if (QFileInfo::exists(backup))
        throw DbError(ErrIo, QStringLiteral("Could not delete '%1'.").arg(backup), QStringLiteral("compact"));

    const QString partial = backup + QStringLiteral(".partial");
    removeWithSiblings(partial);
    try {
        Database::create(partial);
        {
            auto file = Database::open(partial);
            copyDatabase(*server, *file);
        }
        checkWholeFile(partial);
        if (!replaceByRename(partial, backup))
            throw DbError(ErrIo, QStringLiteral("Could not put the backup in place as '%1'.").arg(backup),
                          QStringLiteral("compact"));
    } catch (...) {
        removeWithSiblings(partial);
        throw;
    }
    for (const auto &t : schema::tables())
        server->exec(QStringLiteral("VACUUM (FULL, ANALYZE) %1").arg(schema::quoteIdent(t.name)), {}, "compact");
}

} // namespace qm
