#pragma once
// orders.conn: a working folder that holds it works on the server database it
// names instead of orders.mdb. One libpq connection line; lines starting with
// "#" are comments. It never holds a password: that comes from libpq's own
// means (~/.pgpass, PGPASSWORD, the server's authentication).
#include <QString>

namespace qm::connectionfile {

constexpr const char *FileName = "orders.conn";

// The connection file's path in dir (empty: the current working directory).
QString pathIn(const QString &dir = {});
// True when dir holds a connection file.
bool existsIn(const QString &dir = {});
// The connection line of the file at path, checked. Throws DbError: the file
// cannot be read, holds no line or more than one, is not a connection
// string, or names a password.
QString read(const QString &path);
// The same checks on a file's text; path only names it in messages.
QString parse(const QString &text, const QString &path);
// Which database a program started in dir works on, for the main menu:
// empty for orders.mdb, else the server database the connection file names
// (or that the file is refused).
QString describeDatabaseIn(const QString &dir = {});

} // namespace qm::connectionfile
