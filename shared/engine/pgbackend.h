#pragma once
// The server engine behind the seam: a PostgreSQL database named by a
// connection line (orders.conn).
#include "backend.h"

#include <QString>
#include <memory>

namespace qm::backend::server {

// Connects, refuses a database that is not the suite's (writing nothing),
// and takes the shared open-lock, waiting up to waitMs while a compaction
// holds it; `alone`: the exclusive lock instead, refused while any other
// desk holds the database open. Throws DbError.
std::unique_ptr<Connection> open(const QString &conninfo, bool alone, int waitMs);

} // namespace qm::backend::server
