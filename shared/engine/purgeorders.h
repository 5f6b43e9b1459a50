#pragma once
// The order purge: deletes every purchase order ("PO") and invoiced sale
// ("IV") dated on or before a cut-off, each order's lines and header together.
#include "jobprogress.h"

#include <QString>

namespace qm {

class Database;

// Whether text is a cut-off the purge takes: empty (it selects nothing) or a
// day that exists, typed YYYY,MM,DD. Otherwise the message to show.
QString cutOffProblem(const QString &cutOff);

// Both passes, purchases first. The cut-off is compared with each header's
// date as text YYYY,MM,DD, character by character; an empty cut-off purges
// nothing; any cut-off cutOffProblem() refuses is refused with ErrConversion
// before anything is deleted. Throws DbError; every order is then either
// whole or gone.
void purgeOrders(Database &db, const QString &cutOff, const ProgressCallback &progress = {});

} // namespace qm
