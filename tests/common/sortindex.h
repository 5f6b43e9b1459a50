#pragma once
// Whether a list's columns can be sorted straight from an index: for each
// field, an index of the table that begins with it, in the field's own
// collation (the one ORDER BY sorts it in).
#include "database.h"
#include "schema.h"

#include <QStringList>

namespace qmtest {

// The fields among those given that have no such index; empty when all have.
inline QStringList fieldsWithoutSortIndex(const qm::Database &db, const QString &table, const QStringList &fields)
{
    const qm::TableDef &t = qm::schema::table(table);
    QStringList missing;
    for (const QString &name : fields) {
        const qm::FieldDef *f = t.field(name);
        const QString collation = f && f->type == qm::FieldType::Text ? QStringLiteral("NOCASE") : QStringLiteral("BINARY");
        // On the server every text field compares as its citext type does,
        // so any index led by the field serves its sort.
        qm::Statement q =
            db.isServer()
                ? db.exec(QStringLiteral("SELECT count(*) FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid "
                                         "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = i.indkey[0] "
                                         "WHERE c.relname = lower(?1) AND a.attname = lower(?2)"),
                          {t.name, name}, "look up indexes")
                : db.exec(QStringLiteral("SELECT count(*) FROM pragma_index_list(?1) AS il, pragma_index_xinfo(il.name) AS ix "
                                         "WHERE ix.seqno = 0 AND ix.name = ?2 COLLATE NOCASE AND ix.coll = ?3 COLLATE NOCASE"),
                          {t.name, name, collation}, "look up indexes");
        if (!f || !q.next() || q.int64(0) == 0)
            missing << name;
    }
    return missing;
}

} // namespace qmtest
