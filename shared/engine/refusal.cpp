/*
 * Turns the name of a failed check or unique key into an error worded for the user. The schema
 * looks the name up; a duplicate key is answered first, then the field's type and the width flag
 * choose the message, and a name that leads to no field falls back to the engine's own text.
 */
#include "refusal.h"
#include "schema.h"

namespace qm {

DbError refusedValue(const QString &constraintName, bool unique, const QString &engineText, const QString &where)
{
    const TableDef *t = nullptr;
    bool width = false;
    const FieldDef *f = schema::fieldOfConstraint(constraintName, &t, &width);
    // Comes before the type switch, as a duplicate can be of the right type; for an unknown name
    // the raw constraint name stands in.
    if (unique) {
        const QString field = f ? f->name : constraintName;
        return DbError(ErrDuplicateKey,
                       QStringLiteral("Another record already has this %1; each record needs its own.").arg(field), where);
    }
    if (f) {
        switch (f->type) {
        case FieldType::Text:
            if (width)
                return DbError(ErrTooLong,
                               QStringLiteral("The text given for %1 is too long; the field holds at most %2 characters.")
                                   .arg(f->name)
                                   .arg(f->width),
                               where);
            return DbError(ErrConversion, QStringLiteral("The value given for %1 is not text.").arg(f->name), where);
        case FieldType::Number:
            return DbError(ErrConversion,
                           QStringLiteral("The value given for %1 is not a number; the field takes numbers only.").arg(f->name),
                           where);
        case FieldType::Date:
            return DbError(ErrConversion, QStringLiteral("The value given for %1 is not a valid date.").arg(f->name), where);
        }
    }
    return DbError(ErrConversion, QStringLiteral("The database refused a value (%1).").arg(engineText), where);
}

} // namespace qm
