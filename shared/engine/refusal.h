#pragma once
// A value the database refused by one of its named checks or unique keys,
// told by its field in the suite's own words; both engines name their checks
// "TABLE.FIELD" (and a text field's width check "TABLE.FIELD:width").
#include "dberror.h"

namespace qm {

DbError refusedValue(const QString &constraintName, bool unique, const QString &engineText, const QString &where);

} // namespace qm
