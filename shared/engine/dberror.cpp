/*
 * Builds a DbError, handing std::runtime_error the description as its what() text.
 */
#include "dberror.h"

namespace qm {

DbError::DbError(int number, const QString &description, const QString &where)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description), m_where(where)
{}

} // namespace qm
