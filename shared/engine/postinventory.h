#pragma once
// The inventory update: rebuilds every item's quantity on hand, stock value
// and average cost from all purchase orders ("PO") and invoiced sales ("IV").
#include "jobprogress.h"

namespace qm {

class Database;

// A full recomputation, written in one transaction: a run that stops
// part-way leaves every item as it was. Throws DbError.
void postInventory(Database &db, const ProgressCallback &progress = {});

} // namespace qm
